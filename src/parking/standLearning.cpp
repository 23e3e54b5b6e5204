#include "parking/standLearning.h"

std::atomic<int32_t> g_apfUpdates{0};
std::atomic<bool> g_softLearningAllowed{false};
