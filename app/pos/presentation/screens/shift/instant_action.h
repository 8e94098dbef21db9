#pragma once

#include "core/controls/kestro_async_button.h"

#include <functional>

// A button action done at once (closing a dialog, leaving a page): the task
// has finished by the time the button receives it.
KestroAsyncButton::Action instantAction(std::function<void()> work);
