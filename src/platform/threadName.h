#pragma once
// Names the calling thread, so that top -H, perf and /proc/PID/task/*/comm tell the program's
// threads apart. Linux keeps at most 15 characters; a longer name is cut there.

namespace platform {

void gf_setThreadName(const char* name);

} // namespace platform
