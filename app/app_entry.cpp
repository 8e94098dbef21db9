#include "app_main.h"

#include "engine/app_entry_point.h"

#include <type_traits>

// The library's one exported symbol; everything else of App is hidden.
extern "C" __attribute__((visibility("default"))) void kestro_app_main(Messenger* messenger, QWidget* rootView)
{
    AppMain::start(*messenger, *rootView);
}

static_assert(std::is_same_v<decltype(&kestro_app_main), AppEntryPoint>);
