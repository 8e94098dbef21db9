/*
 * Awaits a save and shows the text it yields as a success message; with the optional form, an
 * empty result shows nothing.
 */
#include "pos/presentation/screens/printers/success_notice.h"

#include "ui/route.h"
#include "ui/snack_bar.h"

namespace SuccessNotice {

QCoro::Task<> showAfter(QPointer<QWidget> context, const Clock* clock, QCoro::Task<std::optional<QString>> work)
{
    const std::optional<QString> notice = co_await std::move(work);
    // The widget may be destroyed during the wait; its QPointer then reads null, so the check has
    // to follow the await.
    if (notice && Route::isMounted(context)) {
        SnackBar::showMessage(context, *clock, *notice, SnackBarKind::success);
    }
}

QCoro::Task<> showAfter(QPointer<QWidget> context, const Clock* clock, QCoro::Task<QString> work)
{
    const QString notice = co_await std::move(work);
    if (Route::isMounted(context)) {
        SnackBar::showMessage(context, *clock, notice, SnackBarKind::success);
    }
}

} // namespace SuccessNotice
