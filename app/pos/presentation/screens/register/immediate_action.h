#pragma once

#include "core/controls/kestro_async_button.h"

#include <functional>

// A button action that does its work at once, for buttons whose tap does not wait.
KestroAsyncButton::Action immediateAction(std::function<void()> action);
