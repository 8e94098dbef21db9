#pragma once

#include "core/theme/app_theme.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AppVersionService;
class Clock;
class UrlOpenerClient;
class UiScaleNotifier;

// What the drawn screens are built with: collaborators that answer without a
// platform, a back end or a database.
struct SheetCollaborators {
    UrlOpenerClient& opener;
    AppVersionService& versions;
    UiScaleNotifier& scale;
    const Clock& clock;
};

// The windows of the counter screens every screen is drawn for.
inline const QList<QSize> counterWindows{QSize(1280, 800), QSize(1024, 768)};

// One picture of the sheet: `build` makes the widget to draw in a theme, the
// screen as it shows in a window of `window`'s size.
struct SheetPage {
    QString name;
    std::function<std::unique_ptr<QWidget>(const AppTheme& theme, QSize window)> build;
    // Drawn once, at the size `build` gives it whatever the window: a set of
    // parts, or a layout for a window narrower than a counter's.
    bool hasOwnSize = false;
};

namespace SheetPages {

// The whole control kit, each control in its states: buttons, chips, choices,
// steppers, cards, the dialog frame, spinners, badges, fields, the numeric
// keypad and the staff strip.
SheetPage controls();
// The update prompts, the display preferences sheet and the damaged-data
// warning, each over a screen.
QList<SheetPage> prompts(SheetCollaborators& collaborators);
// Pairing (empty, every error, busy) and the PIN pad (no staff, a manager's
// six dots, a refused PIN, a lockout, the notice of a register that found its
// till closed), each from a sign-in state of its own that `sessions` keeps
// until it goes; notices are shown on `clock`.
QList<SheetPage> signIn(QObject& sessions, const Clock& clock);
// The customer hub in each view (regulars in debt, over the limit and without
// a tab; a cash settlement also of the largest sum a cashier meets), its
// create and edit dialogs and the customer's approval of a charge.
QList<SheetPage> customers(QObject& sessions);
// The checkout stage in each tender and house-credit state (card and house
// credit also as chosen after it opened on cash), its discounts, the manager
// dialog's three views (also with the longest description a register writes)
// and both success stages, each from a ticket of its own that `sessions` keeps
// until it goes.
QList<SheetPage> checkout(QObject& sessions, const Clock& clock);

} // namespace SheetPages
