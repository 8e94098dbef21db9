/*
 * Keeps what is chosen for one menu item and decides when it may be confirmed. Changes are made on
 * a copy of the state and published with setState, while counts, validity and prices are worked
 * out from that state on demand. A pick in a single-select group can start one timer that moves to
 * the next group or, on the last, confirms. Methods that stop this timer do so before copying the
 * state, because cancelTimers itself changes it.
 */
#include "pos/presentation/screens/register/modifier_selection.h"

#include "core/utils/clock.h"

ModifierSelection::ModifierSelection(MenuItem item, const Clock& clock,
                                     std::function<void(const ModifierChoice&)> onConfirm, QObject* parent)
    : Notifier<ModifierSelectionState>({}, parent)
    , _item(std::move(item))
    , _clock(clock)
    , _onConfirm(std::move(onConfirm))
{
    _applyDefaults();
}

ModifierSelection::~ModifierSelection() = default;

// An explicit minimum wins over the required flag: minSelected 2 gives 2 even for an optional
// group, while 0 gives 1 when required and 0 otherwise.
qint64 ModifierSelection::minimumOf(const MenuOption& group)
{
    if (group.minSelected >= 1) {
        return group.minSelected;
    }
    return group.isRequired ? 1 : 0;
}

// Zero or less means no upper limit, given as nullopt so that callers cannot mistake it for a
// maximum of zero.
std::optional<qint64> ModifierSelection::maximumOf(const MenuOption& group)
{
    return group.maxSelected >= 1 ? std::optional<qint64>(group.maxSelected) : std::nullopt;
}

// A missing key reads as zero, which matches _setCount removing entries instead of storing zeros.
qint64 ModifierSelection::countOf(const MenuOption& group, const MenuOptionValue& value) const
{
    return state().counts.value({group.menuOptionId, value.optionValueId}, 0);
}

// Adds up pieces, not distinct values: two of one and one of another make 3.
qint64 ModifierSelection::groupCount(const MenuOption& group) const
{
    qint64 count = 0;
    for (const MenuOptionValue& value : group.values) {
        count += countOf(group, value);
    }
    return count;
}

// With a minimum of 1 and a maximum of 3, counts 1 to 3 pass while 0 and 4 fail.
bool ModifierSelection::isGroupFulfilled(const MenuOption& group) const
{
    const qint64 count = groupCount(group);
    const std::optional<qint64> maximum = maximumOf(group);
    return count >= minimumOf(group) && (!maximum || count <= *maximum);
}

bool ModifierSelection::isFormValid() const
{
    // True for an item without groups, which can therefore be confirmed at once.
    return std::all_of(_item.options.cbegin(), _item.options.cend(),
                       [this](const MenuOption& group) { return isGroupFulfilled(group); });
}

// Falls back to the first group when the stored id matches none; null means that the item has no
// groups. The pointer leads into _item.options.
const MenuOption* ModifierSelection::activeGroup() const
{
    for (const MenuOption& group : _item.options) {
        if (group.menuOptionId == state().activeGroupId) {
            return &group;
        }
    }
    return _item.options.isEmpty() ? nullptr : &_item.options.first();
}

const MenuOption* ModifierSelection::nextGroup() const
{
    // Stops one short of the end, so the last group has no successor. An id that matches none also
    // gives null.
    for (qsizetype index = 0; index + 1 < _item.options.size(); ++index) {
        if (_item.options[index].menuOptionId == state().activeGroupId) {
            return &_item.options[index + 1];
        }
    }
    return nullptr;
}

QString ModifierSelection::previewText(const MenuOption& group) const
{
    QStringList pieces;
    for (const MenuOptionValue& value : group.values) {
        const qint64 count = countOf(group, value);
        if (count >= 1) {
            // The count shows from two pieces up and in quantity groups only, as in "Cheese x2,
            // Bacon".
            pieces << (group.isQuantity() && count > 1 ? QStringLiteral("%1 x%2").arg(value.name).arg(count)
                                                       : value.name);
        }
    }
    return pieces.isEmpty() ? QStringLiteral("No Selection") : pieces.join(QStringLiteral(", "));
}

// Never rounded here: the ticket line rounds its own amounts.
double ModifierSelection::unitPrice() const
{
    // A base of 8.00 with two extras at 1.50 and one at 0.50 gives 11.50; totalPrice for a
    // quantity of 3 is then 34.50.
    double price = _item.price;
    for (const MenuOption& group : _item.options) {
        for (const MenuOptionValue& value : group.values) {
            price += value.price * static_cast<double>(countOf(group, value));
        }
    }
    return price;
}

double ModifierSelection::totalPrice() const
{
    return unitPrice() * static_cast<double>(state().quantity);
}

// Walks the menu rather than the stored counts, so the options come out in menu order, not in the
// order of the taps.
QList<SelectedOption> ModifierSelection::selectedOptions() const
{
    QList<SelectedOption> options;
    for (const MenuOption& group : _item.options) {
        for (const MenuOptionValue& value : group.values) {
            const qint64 count = countOf(group, value);
            if (count >= 1) {
                options.append({value.optionValueId, group.optionName, value.name, value.price, count});
            }
        }
    }
    return options;
}

void ModifierSelection::select(const MenuOption& group, const MenuOptionValue& value)
{
    if (state().isConfirmed) {
        return;
    }
    // Must come before the copy below: a copy taken earlier would bring isConfirmPending back when
    // it is published.
    cancelTimers();
    ModifierSelectionState next = state();
    if (group.isSingleSelect()) {
        // Clearing the whole group first leaves exactly one value chosen, also when the tapped one
        // was chosen already.
        for (const MenuOptionValue& other : group.values) {
            _setCount(next, group, other, 0);
        }
        _setCount(next, group, value, 1);
    } else if (group.isCheckbox()) {
        const std::optional<qint64> maximum = maximumOf(group);
        if (countOf(group, value) >= 1) {
            // At the maximum a further tap is ignored; no earlier choice gives way to it.
            _setCount(next, group, value, 0);
        } else if (!maximum || groupCount(group) < *maximum) {
            _setCount(next, group, value, 1);
        }
    }
    setState(next);
    // Scheduled after the state is published, because the check for a valid form has to count the
    // new choice.
    if (group.isSingleSelect() && state().isAutoAdvance) {
        _scheduleAutoAdvance();
    }
}

void ModifierSelection::changeCount(const MenuOption& group, const MenuOptionValue& value, int change)
{
    if (state().isConfirmed) {
        return;
    }
    cancelTimers();
    const qint64 count = countOf(group, value) + change;
    const std::optional<qint64> maximum = maximumOf(group);
    // Only increases are held back. With a maximum of 3 and three pieces in the group, +1 is
    // dropped while -1 still goes through.
    if (count >= 1 && change > 0 && maximum && groupCount(group) >= *maximum) {
        return;
    }
    ModifierSelectionState next = state();
    _setCount(next, group, value, std::max<qint64>(count, 0));
    setState(next);
}

void ModifierSelection::showGroup(qint64 menuOptionId)
{
    cancelTimers();
    ModifierSelectionState next = state();
    next.activeGroupId = menuOptionId;
    setState(next);
}

void ModifierSelection::showNextGroup()
{
    if (const MenuOption* next = nextGroup()) {
        showGroup(next->menuOptionId);
    }
}

void ModifierSelection::changeQuantity(int change)
{
    ModifierSelectionState next = state();
    next.quantity = std::max<qint64>(1, next.quantity + change);
    setState(next);
}

void ModifierSelection::setRightHanded(bool isRightHanded)
{
    ModifierSelectionState next = state();
    next.isRightHanded = isRightHanded;
    setState(next);
}

void ModifierSelection::toggleAutoAdvance()
{
    ModifierSelectionState next = state();
    next.isAutoAdvance = !next.isAutoAdvance;
    setState(next);
}

void ModifierSelection::setNote(const QString& note)
{
    // Kept out of the state, so no change is announced; confirm() reads it at the end.
    _note = note;
}

void ModifierSelection::confirm()
{
    if (state().isConfirmed || !isFormValid()) {
        return;
    }
    cancelTimers();
    ModifierSelectionState next = state();
    // Set before the callback runs, so a second tap or a call from within the callback stops at
    // the guard above.
    next.isConfirmed = true;
    setState(next);
    const QString note = _note.trimmed();
    // A note of nothing but spaces is passed on as no note.
    const ModifierChoice choice{selectedOptions(), note.isEmpty() ? std::nullopt : std::optional<QString>(note),
                                state().quantity};
    if (_onConfirm) {
        _onConfirm(choice);
    }
}

// Safe to call with nothing pending: the state is published again only if a confirmation was
// waiting.
void ModifierSelection::cancelTimers()
{
    _pending.reset();
    if (state().isConfirmPending) {
        ModifierSelectionState next = state();
        next.isConfirmPending = false;
        setState(next);
    }
}

void ModifierSelection::_applyDefaults()
{
    ModifierSelectionState next;
    for (const MenuOption& group : _item.options) {
        for (const MenuOptionValue& value : group.values) {
            if (value.isDefault) {
                _setCount(next, group, value, 1);
                // In a single-select group the first default wins, even if the menu marks several.
                if (group.isSingleSelect()) {
                    break;
                }
            }
        }
    }
    next.activeGroupId = _item.options.isEmpty() ? 0 : _item.options.first().menuOptionId;
    setState(next);
}

void ModifierSelection::_setCount(ModifierSelectionState& next, const MenuOption& group, const MenuOptionValue& value,
                                  qint64 count)
{
    // Zero removes the entry, so the counts hold nothing below one.
    const OptionChoiceKey key{group.menuOptionId, value.optionValueId};
    if (count >= 1) {
        next.counts.insert(key, count);
    } else {
        next.counts.remove(key);
    }
}

// Moves on from any group but the last. On the last it confirms if the whole form is valid; with a
// required group still open, nothing is scheduled.
void ModifierSelection::_scheduleAutoAdvance()
{
    if (nextGroup()) {
        _schedule(advanceDelay, false);
    } else if (isFormValid()) {
        ModifierSelectionState next = state();
        next.isConfirmPending = true;
        setState(next);
        _schedule(confirmDelay, true);
    }
}

void ModifierSelection::_schedule(std::chrono::milliseconds delay, bool isConfirm)
{
    // Replacing _pending destroys an earlier timer, so at most one is waiting, and
    // _pendingIsConfirm describes that one.
    _pending = _clock.makeTimer(delay, TimerKind::singleShot);
    _pendingIsConfirm = isConfirm;
    connect(_pending.get(), &ClockTimer::timeout, this, &ModifierSelection::_onTimer);
    _pending->start();
}

void ModifierSelection::_onTimer()
{
    // The timer may not be destroyed inside its own signal.
    _pending.release()->deleteLater();
    // _pending is already empty here, so the cancelTimers inside confirm() and showNextGroup()
    // cannot destroy the timer that is still emitting.
    if (_pendingIsConfirm) {
        if (state().isConfirmPending) {
            confirm();
        }
        return;
    }
    showNextGroup();
}
