#pragma once

#include "core/state/notifier.h"
#include "pos/presentation/screens/register/ui_scale_setting.h"

#include <QList>

namespace test {

// The display scale state as the sheet sees it: every scale set is recorded,
// and the test may move the scale from outside as a new bootstrap would.
class FakeUiScale : public Notifier<UiScale>, public UiScaleSetting {
    Q_OBJECT

public:
    explicit FakeUiScale(UiScale initial = UiScale::normal)
        : Notifier(initial)
    {
    }

    UiScale currentScale() const override { return state(); }
    QCoro::Task<> setScale(UiScale scale) override
    {
        stored.append(scale);
        setState(scale);
        co_return;
    }
    NotifierBase& notifier() override { return *this; }

    void changeFromOutside(UiScale scale) { setState(scale); }

    QList<UiScale> stored;
};

} // namespace test
