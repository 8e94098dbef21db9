#pragma once

// The touch feedback screens ask for, from lightest to strongest.
enum class HapticKind { selectionClick, lightImpact, mediumImpact, heavyImpact, vibrate };

// The platform's haptic feedback. The counter terminals this runs on (desktops
// and touch monitors) have no haptic engine, so a request does nothing; screens
// still ask at the moments a handheld would buzz, and this is the one place that
// would reach an engine.
namespace HapticFeedback {

inline void perform(HapticKind kind)
{
    static_cast<void>(kind);
}

} // namespace HapticFeedback
