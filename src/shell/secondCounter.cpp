/*
 * Defines the one counter that the main loop and window share.
 */
#include "shell/secondCounter.h"

std::atomic<int32_t> g_secondCounter{0};
