#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

std::filesystem::path InstanceLock::defaultLockFile()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/') return std::filesystem::path(runtime) / "Corvane.lock";
    return tmpLockFile();
}

std::filesystem::path InstanceLock::tmpLockFile()
{
    // /tmp is shared by every user: the name carries the user id.
    return std::filesystem::path("/tmp") / ("corvane-" + std::to_string(::getuid()) + ".lock");
}

InstanceLock::InstanceLock() : InstanceLock(defaultLockFile(), tmpLockFile()) {}

InstanceLock::InstanceLock(const std::filesystem::path& lockFile)
{
    tryLock(lockFile);
}

InstanceLock::InstanceLock(const std::filesystem::path& lockFile, const std::filesystem::path& fallbackFile)
{
    if (!tryLock(lockFile) && fallbackFile != lockFile) tryLock(fallbackFile);
}

bool InstanceLock::tryLock(const std::filesystem::path& lockFile)
{
    // O_NOFOLLOW: a link planted in /tmp must not make us create or open another file.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_heldByAnother = errno == EWOULDBLOCK;
        ::close(fd);
        return true;
    }
    m_fd = fd;
    return true;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0) ::close(m_fd);   // closing releases the lock
}

} // namespace platform
