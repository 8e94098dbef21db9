#include "pos/presentation/screens/shift/register_lock.h"

#include "pos/providers/auth_notifier.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

QCoro::Task<> lockRegisterToPinPad(TillCollaborators till, QPointer<Navigator> navigator, std::optional<QString> notice)
{
    co_await till.auth.logout();
    if (!navigator) {
        co_return;
    }
    till.showPinPadOnly(*navigator);
    if (notice) {
        SnackBar::showMessage(navigator, till.clock, *notice, SnackBarKind::success);
    }
}
