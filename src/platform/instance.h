#pragma once
// Single-instance guard: at most one Corvane runs per user. Holds an advisory lock (flock)
// on "Corvane.lock" in the per-user runtime folder (XDG_RUNTIME_DIR, else /tmp as
// "corvane-<uid>.lock"); the lock goes with the process, however it ends.
#include <filesystem>

namespace platform {

class InstanceLock {
public:
    // Tries to take the lock; never waits for another process.
    InstanceLock();
    // As above with an explicit lock file (tests).
    explicit InstanceLock(const std::filesystem::path& lockFile);
    // As above; when `lockFile` cannot be opened at all (its folder is missing or not ours),
    // `fallbackFile` is used instead, so a broken runtime folder never looks like another
    // running instance.
    InstanceLock(const std::filesystem::path& lockFile, const std::filesystem::path& fallbackFile);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process holds the lock; false when another instance holds it (or the
    // lock file cannot be opened, which is reported the same way: do not start).
    bool acquired() const { return m_fd >= 0; }
    // True when the lock is refused because another process holds it (not when no lock
    // file could be opened).
    bool heldByAnother() const { return m_heldByAnother; }

    // The lock file used when none is given.
    static std::filesystem::path defaultLockFile();
    // Its stand-in in /tmp, named with the user id.
    static std::filesystem::path tmpLockFile();

private:
    // Opens and locks the file; false when it cannot be opened.
    bool tryLock(const std::filesystem::path& lockFile);

    int m_fd = -1;
    bool m_heldByAnother = false;
};

} // namespace platform
