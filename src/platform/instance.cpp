#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

std::filesystem::path InstanceLock::defaultLockFile()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/') return std::filesystem::path(runtime) / "Corvane.lock";
    // /tmp is shared by every user: the name carries the user id.
    return std::filesystem::path("/tmp") / ("corvane-" + std::to_string(::getuid()) + ".lock");
}

InstanceLock::InstanceLock() : InstanceLock(defaultLockFile()) {}

InstanceLock::InstanceLock(const std::filesystem::path& lockFile)
{
    // O_NOFOLLOW: a link planted in /tmp must not make us create or open another file.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0) ::close(m_fd);   // closing releases the lock
}

} // namespace platform
