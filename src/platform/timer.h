#pragma once
// The system timer resolution that the main loop raises to 1 ms while it runs. The Linux
// scheduler's sleeps are already fine-grained, so both are no-ops; they stay as calls so the
// main loop reads as it does on Windows.

namespace platform {

inline void gf_beginTimerPeriod(unsigned /*milliseconds*/) {}
inline void gf_endTimerPeriod(unsigned /*milliseconds*/) {}

} // namespace platform
