#pragma once

#include "core/state/notifier.h"
#include "core/theme/ui_scale.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class UiScaleNotifier;

// One card of the display preferences sheet.
struct ScaleChoice {
    UiScale scale = UiScale::normal;
    QString label;
    QString description;
    QString percentText; // the factor as a whole percentage: "115%"
    bool isCurrent = false;

    bool operator==(const ScaleChoice&) const = default;
};

struct DisplayPreferencesState {
    // compact, normal, spacious
    QList<ScaleChoice> choices;

    bool operator==(const DisplayPreferencesState&) const = default;
};

// What the display preferences sheet shows and does, without a window: one
// choice per display scale, the current one marked, following the scale while
// the sheet is open. Choosing applies and stores at once; closing the sheet
// reverts nothing.
class DisplayPreferencesController : public Notifier<DisplayPreferencesState> {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Display & Density Preferences");
    static inline const QString subtitle = QStringLiteral("Adjust layout scaling to fit your terminal display size");
    static inline const QString printersLabel = QStringLiteral("Hardware & Thermal Printers");
    static inline const QString applyLabel = QStringLiteral("Apply & Close");

    explicit DisplayPreferencesController(UiScaleNotifier& setting, QObject* parent = nullptr);

    // The factor × 100, rounded to a whole number, and "%": 1.15 gives "115%".
    static QString percentText(double factor);

    // A card tap: a selection click, then the scale is made current and stored,
    // also when it already is current.
    QCoro::Task<> chooseScale(UiScale scale);

private:
    static DisplayPreferencesState _stateFor(UiScale current);

    UiScaleNotifier& _setting;
};
