#pragma once

#include "core/theme/ui_scale.h"

#include <qcoro/qcorotask.h>

class NotifierBase;

// The terminal's display scale as the screens that change it see it: the
// current scale, a way to choose one (applied at once, then stored), and the
// state holder whose changed() tells that the current scale moved.
class UiScaleSetting {
public:
    virtual ~UiScaleSetting() = default;

    virtual UiScale currentScale() const = 0;
    // Makes `scale` current at once; completes once it is stored.
    virtual QCoro::Task<> setScale(UiScale scale) = 0;
    virtual NotifierBase& notifier() = 0;
};
