#pragma once

#include "core/models/menu_item.h"
#include "core/models/selected_option.h"
#include "core/state/notifier.h"

#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Clock;
class ClockTimer;

// One choice inside one group: a value id may appear in two groups of an item
// and is then two choices.
using OptionChoiceKey = std::pair<qint64, qint64>; // menuOptionId, optionValueId

struct ModifierSelectionState {
    QMap<OptionChoiceKey, qint64> counts; // only counts of 1 or more are kept
    qint64 quantity = 1;
    qint64 activeGroupId = 0;
    bool isRightHanded = false;
    bool isAutoAdvance = true;
    bool isConfirmPending = false;
    bool isConfirmed = false;

    bool operator==(const ModifierSelectionState&) const = default;
};

// What the cashier confirmed in the picker.
struct ModifierChoice {
    QList<SelectedOption> options;
    std::optional<QString> note;
    qint64 quantity = 1;
};

// The option picker without a window: the group rules, the selection, the
// single pending timer of the automatic move and confirmation, and one
// confirmation at most.
class ModifierSelection : public Notifier<ModifierSelectionState> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds advanceDelay{350};
    static constexpr std::chrono::milliseconds confirmDelay{400};

    // `onConfirm` runs once, when the cashier (or the automatic confirmation)
    // confirms a valid selection; the sheet closes then.
    ModifierSelection(MenuItem item, const Clock& clock, std::function<void(const ModifierChoice&)> onConfirm,
                      QObject* parent = nullptr);
    ~ModifierSelection() override;

    const MenuItem& item() const { return _item; }

    static qint64 minimumOf(const MenuOption& group);
    // None: no maximum.
    static std::optional<qint64> maximumOf(const MenuOption& group);

    qint64 countOf(const MenuOption& group, const MenuOptionValue& value) const;
    qint64 groupCount(const MenuOption& group) const;
    bool isGroupFulfilled(const MenuOption& group) const;
    bool isFormValid() const;
    const MenuOption* activeGroup() const;
    const MenuOption* nextGroup() const;
    QString previewText(const MenuOption& group) const;
    double unitPrice() const;
    double totalPrice() const;
    QList<SelectedOption> selectedOptions() const;

    void select(const MenuOption& group, const MenuOptionValue& value);
    void changeCount(const MenuOption& group, const MenuOptionValue& value, int change);
    // A sidebar row, a tab or the "Next" button.
    void showGroup(qint64 menuOptionId);
    void showNextGroup();
    void changeQuantity(int change);
    void setRightHanded(bool isRightHanded);
    void toggleAutoAdvance();
    void setNote(const QString& note);
    void confirm();
    // Every dismissal: nothing pending survives it.
    void cancelTimers();

private:
    void _applyDefaults();
    void _setCount(ModifierSelectionState& next, const MenuOption& group, const MenuOptionValue& value, qint64 count);
    void _scheduleAutoAdvance();
    void _schedule(std::chrono::milliseconds delay, bool isConfirm);
    void _onTimer();

    MenuItem _item;
    const Clock& _clock;
    std::function<void(const ModifierChoice&)> _onConfirm;
    std::unique_ptr<ClockTimer> _pending;
    bool _pendingIsConfirm = false;
    QString _note;
};
