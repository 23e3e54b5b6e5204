// Emptying a folder by one level, and removing a whole tree.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/exceptions.h"
#include "core/files.h"
#include "support/tempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(RemoveFilesInFolder, RemovesTheDirectEntriesAndKeepsTheFolder)
{
    TempDir dir;
    writeFile(dir / "f/a.xml", "a");
    writeFile(dir / "f/b.txt", "b");
    // An empty sub-folder counts as a direct entry and goes too; one with content is refused, as a
    // later test shows.
    fs::create_directories(dir / "f/empty");
    gf_removeFilesInFolder(dir / "f");
    EXPECT_TRUE(fs::is_directory(dir / "f"));
    EXPECT_TRUE(fs::is_empty(dir / "f"));
}

TEST(RemoveFilesInFolder, MissingFolderOrAFileIsNoError)
{
    TempDir dir;
    EXPECT_NO_THROW(gf_removeFilesInFolder(dir / "none"));
    writeFile(dir / "file", "x");
    EXPECT_NO_THROW(gf_removeFilesInFolder(dir / "file"));
    EXPECT_TRUE(fs::exists(dir / "file"));
}

TEST(RemoveFilesInFolder, ASubFolderThatIsNotEmptyIsError5)
{
    TempDir dir;
    writeFile(dir / "f/sub/deep.xml", "x");
    // Caught by hand instead of with EXPECT_THROW, because the text of the error is looked at as
    // well. FAIL() leaves the test at once, so the last check runs only after an error.
    try {
        gf_removeFilesInFolder(dir / "f");
        FAIL() << "no error";
    } catch (const qel::UserErrorException& error) {
        // Position 0 lets rfind match at the very start only, so the text must begin with the
        // error number.
        EXPECT_EQ(std::string(error.what()).rfind("5: ", 0), 0u) << error.what();
    }
    EXPECT_TRUE(fs::exists(dir / "f/sub/deep.xml"));
}

TEST(RemoveFolderTree, RemovesEveryLevelFilesFirst)
{
    TempDir dir;
    writeFile(dir / "t/a/b/c/d.xml", "x");
    writeFile(dir / "t/a/b.xml", "x");
    writeFile(dir / "t/z.txt", "x");
    fs::create_directories(dir / "t/empty/also");
    // The link is made before its target exists, which the system allows. A removal that followed
    // it would delete keep.txt outside the tree.
    fs::create_directory_symlink(dir / "outside", dir / "t/link");
    writeFile(dir / "outside/keep.txt", "kept");
    gf_removeFolderTree(dir / "t");
    EXPECT_FALSE(fs::exists(dir / "t"));
    EXPECT_EQ(readFile(dir / "outside/keep.txt"), "kept") << "a link is removed, not followed";
    EXPECT_NO_THROW(gf_removeFolderTree(dir / "t")) << "missing: nothing to do";
}

} // namespace
