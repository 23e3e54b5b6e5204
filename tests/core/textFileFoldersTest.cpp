/*
 * Points APPDATA and LOCALAPPDATA at two different temporary paths, one with a non-ASCII letter,
 * and checks that each folder id is answered from its own variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/textFile.h"
#include "support/tempDir.h"

TEST(TextFile, SpecialFolders)
{
    TempDir dir;
    const std::string roaming = (dir / "Roaming Zoë").string();
    const std::string local = (dir / "Local").string();
    ::setenv("APPDATA", roaming.c_str(), 1);
    ::setenv("LOCALAPPDATA", local.c_str(), 1);
    EXPECT_EQ(gf_specialFolderPath(CSIDL_APPDATA), roaming);
    EXPECT_EQ(gf_specialFolderPath(CSIDL_LOCAL_APPDATA), local);
    // An id that is neither of the two above gives an empty path.
    EXPECT_EQ(gf_specialFolderPath(0x0005), std::filesystem::path());
    ::unsetenv("APPDATA");
    ::unsetenv("LOCALAPPDATA");
}
