/*
 * Describes one page per kind of notice, each shown over the register backdrop. Nothing is drawn
 * until a page's `build` runs, and `clock` is held by reference until then, so it must outlive the
 * pages.
 */
#include "snack_bar_pages.h"

#include "sheet_backdrop.h"

#include "ui/snack_bar.h"

#include <chrono>

namespace {

// Longer than any picture takes to draw, so the notice is still there.
constexpr std::chrono::hours shownFor{1};

SheetPage snackBarPage(const Clock& clock, const char* name, SnackBarKind kind, const QString& message)
{
    return {QString::fromLatin1(name),
            [&clock, kind, message](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
                // The inner lambda can borrow `message` because screenWith calls it before
                // returning; the outer one keeps a copy, since it runs long after snackBarPage has
                // ended.
                return screenWith(theme, window, [&clock, kind, &message](Navigator& navigator) {
                    SnackBar::showMessage(navigator.topRoute(), clock, message, kind, shownFor);
                });
            }};
}

} // namespace

QList<SheetPage> SheetPages::snackBars(const Clock& clock)
{
    // None sets a size of its own, so each page gives 2 themes * 2 windows = 4 pictures.
    return {
        snackBarPage(clock, "snack_bar_success", SnackBarKind::success,
                     QStringLiteral("Terminal printer roles configured and saved!")),
        snackBarPage(clock, "snack_bar_failure", SnackBarKind::danger,
                     QStringLiteral("Kitchen firing failed: Exception: No unsent items to fire to kitchen.")),
        snackBarPage(clock, "snack_bar_plain", SnackBarKind::neutral,
                     QStringLiteral("Settings, menu catalog, and tax rates updated from server.")),
    };
}
