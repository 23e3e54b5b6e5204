/*
 * Checks who gets a lock file when several InstanceLock objects ask for it within one process, and
 * what they report when it cannot be had. A lock lasts as long as its object, so the tests steer
 * it through scopes and the order of declarations. A refusal has two forms: another holder has the
 * file, or the file cannot be opened, and in the second case a fallback path, if given, is tried.
 */
#include "platform/instance.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/tempDir.h"

namespace {

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstGoes)
{
    TempDir dir;
    const auto file = dir / "Corvane.lock";
    {
        platform::InstanceLock first(file);
        ASSERT_TRUE(first.acquired());
        platform::InstanceLock second(file);
        EXPECT_FALSE(second.acquired());
    }
    platform::InstanceLock again(file);
    EXPECT_TRUE(again.acquired());
}

TEST(InstanceLock, UnopenableFileCountsAsNotAcquired)
{
    TempDir dir;
    platform::InstanceLock lock(dir / "missing" / "Corvane.lock");
    EXPECT_FALSE(lock.acquired());
    EXPECT_FALSE(lock.heldByAnother());
}

TEST(InstanceLock, UnusableRuntimeFolderFallsBackInsteadOfLookingLikeASecondInstance)
{
    TempDir dir;
    const auto missing = dir / "missing" / "Corvane.lock";
    const auto fallback = dir / "corvane-tmp.lock";
    platform::InstanceLock first(missing, fallback);
    ASSERT_TRUE(first.acquired()) << "the program still starts";
    platform::InstanceLock second(missing, fallback);
    EXPECT_FALSE(second.acquired());
    EXPECT_TRUE(second.heldByAnother()) << "the second one meets the first";

    // A runtime folder that works is used, and a holder there is a second instance.
    platform::InstanceLock inRuntime(dir / "Corvane.lock", fallback);
    // The fallback is still held by `first` here, so success shows that the first path was tried
    // and taken.
    EXPECT_TRUE(inRuntime.acquired());
    platform::InstanceLock againInRuntime(dir / "Corvane.lock", fallback);
    EXPECT_FALSE(againInRuntime.acquired());
    EXPECT_TRUE(againInRuntime.heldByAnother());
}

TEST(InstanceLock, DefaultFileIsPerUser)
{
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the setenv below may overwrite the text; afterwards `old` only tells set from
    // unset.
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(platform::InstanceLock::defaultLockFile(), std::filesystem::path("/run/user/1000/Corvane.lock"));
    ::unsetenv("XDG_RUNTIME_DIR");
    const auto fallback = platform::InstanceLock::defaultLockFile().string();
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    EXPECT_EQ(fallback.rfind("/tmp/corvane-", 0), 0u);
    if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

} // namespace
