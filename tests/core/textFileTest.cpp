/*
 * Writes exact bytes into a temporary folder and checks how they become lines and how lines become
 * bytes again. Writers turn each LF into CR LF and readers take both away, so callers see plain
 * lines. The other tests cover failed opens, the replacement of a file once its new content is
 * complete, and the counting and removal of files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <stdexcept>

#include "core/textFile.h"
#include "support/tempDir.h"

using Lines = std::vector<std::string>;

TEST(TextFile, ReadersStripOneTrailingCr)
{
    struct Row { const char* name; std::string bytes; Lines lines; };
    // Of "a\r\r\n" the LF and one CR go, which leaves "a\r"; a CR elsewhere in the line is
    // content.
    const Row rows[] = {
        {"CR LF line ends", "a\r\nb\r\n", {"a", "b"}},
        {"LF line ends", "a\nb\n", {"a", "b"}},
        {"last line without a line end", "a\r\nb", {"a", "b"}},
        {"empty lines stay", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"only one CR removed", "a\r\r\n", {"a\r"}},
        {"CR inside a line kept", "a\rb\n", {"a\rb"}},
        {"empty file", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir / "f.txt", row.bytes);
        InputFile file;
        ASSERT_TRUE(file.open(dir / "f.txt"));
        // readLines appends, so what the container held before must stay in front.
        Lines lines{"kept"};
        file.readLines(lines);
        Lines expected{"kept"};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(lines, expected);

        TextFile text{dir / "f.txt", {}};
        const auto read = text.readLines(4);
        // TextFile gives no value for an empty file, whereas InputFile opens it and appends
        // nothing.
        EXPECT_EQ(read.has_value(), !row.lines.empty());
        if (read) { EXPECT_EQ(*read, row.lines); }
    }
}

TEST(TextFile, OpenFailures)
{
    TempDir dir;
    InputFile file;
    EXPECT_FALSE(file.open(dir / "missing.txt"));
    writeFile(dir / "there.txt", "x\n");
    EXPECT_TRUE(file.open(dir / "there.txt"));  // the object opens again after a failure
    std::list<std::string> lines;
    file.readLines(lines);
    EXPECT_EQ(lines, (std::list<std::string>{"x"}));

    TextFile missing{dir / "missing.txt", {}};
    // The same result as for an empty file, so a caller cannot tell the two apart by it.
    EXPECT_FALSE(missing.readLines(10).has_value());
    TextFile there{dir / "there.txt", {}};
    // A negative argument throws even though the file exists and could be read.
    EXPECT_THROW(there.readLines(-1), std::length_error);

    OutFile out;
    // The parent folder is not created on demand: each writer reports its absence by returning
    // false.
    EXPECT_FALSE(out.open(dir / "no" / "folder.txt"));
    EXPECT_FALSE(gf_writeTextFile("x", dir / "no" / "folder.txt", true));
    EXPECT_FALSE(gf_writeLines({"x"}, dir / "no" / "folder.txt"));
}

TEST(TextFile, WritersUseCrLf)
{
    TempDir dir;
    const auto path = dir / "out.txt";
    struct Row { const char* name; std::function<bool()> write; std::string bytes; };
    // The writes are stored as lambdas and run in the loop, after the path has been filled with
    // old content. The flag of gf_writeTextFile adds a final line end: true turns "a\nb" into
    // "a\r\nb\r\n", false leaves "abc" bare.
    const Row rows[] = {
        {"text with a line end", [&] { return gf_writeTextFile("a\nb", path, true); }, "a\r\nb\r\n"},
        {"text alone", [&] { return gf_writeTextFile("abc", path, false); }, "abc"},
        {"lines", [&] { return gf_writeLines({"x", "", "y"}, path); }, "x\r\n\r\ny\r\n"},
        {"no lines", [&] { return gf_writeLines({}, path); }, ""},
        {"out file",
         [&] {
             OutFile file;
             if (!file.open(path)) return false;
             file.stream() << "L1\nL2\n" << std::flush;
             return file.close();
         },
         "L1\r\nL2\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Longer than any expected result, so bytes left over from the old file would be noticed.
        writeFile(path, "previous content\r\n");
        EXPECT_TRUE(row.write());
        EXPECT_EQ(readFile(path), row.bytes);
        Lines back;
        InputFile in;
        ASSERT_TRUE(in.open(path));
        in.readLines(back);
        EXPECT_EQ(back.empty(), row.bytes.empty());
    }
}

TEST(TextFile, OutFileCompletesOnlyWithoutAnException)
{
    TempDir dir;
    const auto path = dir / "Callsign2ObjectId.txt";
    writeFile(path, "old\r\n");
    {
        OutFile file;
        ASSERT_TRUE(file.open(path));
        file.stream() << "new\n";
        EXPECT_EQ(readFile(path), "old\r\n");  // replaced only when complete
    }
    // close() was not called: leaving the block completes the file.
    EXPECT_EQ(readFile(path), "new\r\n");
    try {
        OutFile file;
        ASSERT_TRUE(file.open(path));
        file.stream() << "half";
        // The destructor also runs while the exception unwinds, but must then leave the old file
        // as it was, without "half".
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFile(path), "new\r\n");
}

TEST(TextFile, FoldersAndRemoval)
{
    TempDir dir;
    // A missing folder counts as empty and does not throw.
    EXPECT_EQ(gf_countSubfolders(dir / "missing"), 0);
    EXPECT_EQ(gf_countFiles(dir / "missing"), 0);
    // The nested folder would make the count 3 if subfolders were searched too.
    std::filesystem::create_directories(dir / "a" / "deep");
    std::filesystem::create_directories(dir / "b");
    writeFile(dir / "f1", "");
    writeFile(dir / "f2", "");
    EXPECT_EQ(gf_countSubfolders(dir.path()), 2);  // not recursive
    EXPECT_EQ(gf_countFiles(dir.path()), 2);

    // True means that the file is not there afterwards, whether or not it existed.
    EXPECT_TRUE(gf_removeIfExists(dir / "missing"));
    EXPECT_TRUE(gf_removeIfExists(dir / "f1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "f1"));
    EXPECT_THROW(gf_removeIfExists(dir / "a"), std::filesystem::filesystem_error);  // not empty
}
