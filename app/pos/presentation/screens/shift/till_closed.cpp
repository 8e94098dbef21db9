/*
 * Answers from the settled shift state; before the first check it reports false, not closed.
 */
#include "pos/presentation/screens/shift/till_closed.h"

#include "pos/providers/shift_notifier.h"

namespace TillClosed {

bool holds(const ShiftState& shift)
{
    return shift.hasChecked && !shift.isLoading && !shift.hasActiveShift && !shift.activeShift.has_value();
}

} // namespace TillClosed
