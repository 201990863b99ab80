#pragma once
// The clipboard viewer lives with the window list.
#include "app/ui/mainwin/FormWindows.h"
