/*
 * Maps the scale setting's state to a list of choices and rebuilds that list whenever the setting
 * reports a change. chooseScale writes to the setting only; the marked choice moves through the
 * changed connection, not through the tap.
 */
#include "pos/presentation/screens/register/display_preferences_controller.h"

#include "core/platform/haptic_feedback.h"
#include "pos/providers/ui_scale_notifier.h"

#include <QtMath>

DisplayPreferencesController::DisplayPreferencesController(UiScaleNotifier& setting, QObject* parent)
    : Notifier(_stateFor(setting.state()), parent)
    , _setting(setting)
{
    // The setting is held by reference and must outlive this controller.
    connect(&_setting, &NotifierBase::changed, this, [this] { setState(_stateFor(_setting.state())); });
}

QString DisplayPreferencesController::percentText(double factor)
{
    // Rounded: 1.15 × 100 is 114.999… in binary, which truncation would show as 114.
    return QString::number(qRound(factor * 100)) + QStringLiteral("%");
}

QCoro::Task<> DisplayPreferencesController::chooseScale(UiScale scale)
{
    HapticFeedback::perform(HapticKind::selectionClick);
    co_await _setting.setScale(scale);
}

DisplayPreferencesState DisplayPreferencesController::_stateFor(UiScale current)
{
    DisplayPreferencesState state;
    // The order of UiScale::values() matters: the sheet pairs its cards with these choices by
    // index.
    for (const UiScale scale : UiScale::values()) {
        state.choices.append(ScaleChoice{
            .scale = scale,
            .label = scale.label(),
            .description = scale.description(),
            .percentText = percentText(scale.factor()),
            .isCurrent = scale == current,
        });
    }
    return state;
}
