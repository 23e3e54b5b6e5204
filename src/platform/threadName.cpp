#include "platform/threadName.h"

#include <pthread.h>

#include <cstring>

namespace platform {

void gf_setThreadName(const char* name)
{
    char cut[16] = {};
    std::strncpy(cut, name, sizeof cut - 1);
    pthread_setname_np(pthread_self(), cut);  // a name is a help only: a failure changes nothing
}

} // namespace platform
