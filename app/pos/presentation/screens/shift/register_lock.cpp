/*
 * Signs out first, then swaps in the PIN pad and shows any notice.
 */
#include "pos/presentation/screens/shift/register_lock.h"

#include "pos/providers/auth_notifier.h"
#include "ui/navigator.h"

QCoro::Task<> lockRegisterToPinPad(TillCollaborators till, QPointer<Navigator> navigator, std::optional<QString> notice,
                                   SnackBarKind kind)
{
    co_await till.auth.logout();
    // The navigator may be gone once the logout ends; the sign-out then stands without a screen
    // change.
    if (!navigator) {
        co_return;
    }
    till.showPinPadOnly(*navigator);
    if (notice) {
        SnackBar::showMessage(navigator, till.clock, *notice, kind);
    }
}
