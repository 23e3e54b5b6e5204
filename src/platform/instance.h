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
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process holds the lock; false when another instance holds it (or the
    // lock file cannot be opened, which is reported the same way: do not start).
    bool acquired() const { return m_fd >= 0; }

    // The lock file used when none is given.
    static std::filesystem::path defaultLockFile();

private:
    int m_fd = -1;
};

} // namespace platform
