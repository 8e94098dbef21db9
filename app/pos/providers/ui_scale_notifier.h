#pragma once

#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/theme/ui_scale.h"

#include <QString>

#include <qcoro/qcorotask.h>

class PosSettingsNotifier;
class PreferencesStore;

// This terminal's display density. A scale chosen here is kept in the
// preferences and wins over the branch's `ui_scale`; until one is chosen, every
// new settings model sets the scale afresh from its `ui_scale`.
class UiScaleNotifier : public Notifier<UiScale> {
public:
    static inline const QString preferenceKey = QStringLiteral("kestro_pos_ui_scale");

    // Either may be absent (nullptr): without preferences nothing is stored,
    // without settings the branch's scale reads as normal. Both must outlive
    // the notifier or end the subscription by dying.
    UiScaleNotifier(PreferencesStore* preferences, PosSettingsNotifier* settings, QObject* parent = nullptr);

    // Publishes at once, then stores the choice (when there are preferences).
    QCoro::Task<> setScale(UiScale scale);

private:
    UiScale _computedScale() const;

    PreferencesStore* _preferences;
    PosSettingsNotifier* _settings;
};

extern const Provider<UiScaleNotifier> uiScaleProvider;
