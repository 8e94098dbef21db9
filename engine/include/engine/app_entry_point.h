#pragma once

class Messenger;
class QWidget;

// The one symbol App exports. The engine calls it once, on the event loop, after
// the host has registered its plug-ins. App reaches the platform only through the
// messenger and puts its screens into the root view (which has a layout); both
// outlive everything App parents to the root view. The call returns once App has
// started; App keeps running on the loop.
using AppEntryPoint = void (*)(Messenger* messenger, QWidget* rootView);

inline constexpr char appEntrySymbol[] = "kestro_app_main";
