#pragma once
// The WM_PAINT body of the main window.
#include "platform/window.h"

void paintWindow(platform::Hdc hdc);
