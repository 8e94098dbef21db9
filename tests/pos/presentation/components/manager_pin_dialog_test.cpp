/*
 * Exercises the manager PIN dialog as a widget: it opens on a navigator above a register page,
 * gets key events and taps, and is judged by its answer, its visible views and its geometry. Each
 * entry point returns a task that opens the dialog straight away and completes when the dialog is
 * gone, so a test starts the task, acts on the dialog and awaits the answer last. The
 * parameterised fixture repeats the layout checks at two window sizes, with two managers so that
 * the supervisor choice appears as well.
 */
#include "pos/presentation/components/manager_pin_dialog.h"

#include "core/controls/elided_label.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_numeric_pad.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>

#include <gtest/gtest.h>

namespace {

// Gives position and size as "10,20 300x40", so that a failed check prints a rectangle that can be
// read.
std::string rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

// Shows a navigator with a register page at the bottom. Its depth is therefore 1 without a dialog
// and 2 with one open.
class ManagerPinDialogTest : public test::SessionFixture {
protected:
    ManagerPinDialogTest()
    {
        AuthNotifier& auth = read(authProvider);
        EXPECT_TRUE(
            test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().availableStaff.isEmpty(); }));
        _navigator.resize(1024, 760);
        _navigator.push(new PageRoute(new QLabel(QStringLiteral("register"))));
        _navigator.show();
    }

    // Gathered afresh for each dialog from the session's own providers, with the fixture's clock,
    // so that advancing the clock drives the dialog's countdown and polls.
    ManagerPinDialogServices services()
    {
        return {read(authRepositoryProvider), read(authProvider), read(posSettingsProvider),
                read(connectivityStatusProvider), _clock};
    }

    // The open dialog, laid out as on screen.
    ManagerPinDialog* dialog() const
    {
        // Layout and deferred changes arrive as posted events, so they have to run before anything
        // is looked up or measured. The result is null when the top route holds no PIN dialog.
        test::runPostedEvents();
        return _navigator.topRoute()->findChild<ManagerPinDialog*>(QStringLiteral("managerPinDialog"));
    }

    // Sends the key straight to the dialog, so the outcome does not depend on the window having
    // focus. A dialog has to be open.
    void press(int key, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(dialog(), &event);
    }

    void typeDigits(const QString& digits)
    {
        for (const QChar digit : digits) {
            // Qt numbers its digit keys consecutively, so '4' becomes Key_0 + 4, which is Key_4.
            press(Qt::Key_0 + digit.digitValue(), QString(digit));
        }
    }

    // Where `widget` lies in the window.
    QRect inWindow(const QWidget* widget) const { return {widget->mapTo(&_navigator, QPoint(0, 0)), widget->size()}; }

    // As a member of the derived fixture it is destroyed before the session underneath, so an open
    // dialog goes before the providers it was given.
    Navigator _navigator;
};

// A window size to test at. The name becomes the suffix of the test's name and so may hold only
// letters, digits and underscores.
struct CounterWindow {
    const char* name;
    QSize size;
};

class ManagerPinDialogFit : public ManagerPinDialogTest, public ::testing::WithParamInterface<CounterWindow> {
protected:
    ManagerPinDialogFit()
    {
        // Replaces the size set by the base fixture, before any dialog is laid out.
        _navigator.resize(GetParam().size);
        addSecondManager();
    }

    // A second manager, so that the request button leads to the supervisor choice.
    void addSecondManager()
    {
        AuthNotifier& auth = read(authProvider);
        // The bootstrap data is dereferenced next, so the live one has to have arrived first.
        ASSERT_TRUE(test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return auth.state().isLiveBootstrap; }));
        // Works on a copy: the new manager reaches the notifier only through the changed reply and
        // the reload below, on the same way as real staff data.
        Json bootstrap = *auth.state().bootstrapData;
        bootstrap["staff"].push_back(Json{{"id", 4}, {"name", "Usman Ali"}, {"role", "Owner"}});
        _backend.setReply(QStringLiteral("GET"), QStringLiteral("/bootstrap"), {.body = {{"data", bootstrap}}});
        test::await(auth.loadStaff());
    }

    // Every widget named in `names` within `view` lies whole inside the card,
    // in view without scrolling, and the card inside the window.
    void expectWholeInView(const char* view, const QStringList& names)
    {
        ManagerPinDialog* shown = dialog();
        const QRect card = inWindow(shown);
        EXPECT_LE(card.width(), ManagerPinDialog::maxWidth);
        EXPECT_TRUE(_navigator.rect().contains(card)) << rectText(card);
        // A widget scrolled out of sight still counts as visible to Qt. Cutting the card down to
        // the scroll area's viewport is what makes such a widget fail.
        const QRect inView = card.intersected(inWindow(shown->findChild<QScrollArea*>()->viewport()));
        auto* current = shown->findChild<QWidget*>(QString::fromLatin1(view));
        ASSERT_TRUE(current->isVisible()) << view;
        for (const QString& name : names) {
            const QList<QWidget*> found = current->findChildren<QWidget*>(name);
            // An empty list would pass the loop below without checking anything, so a misspelt or
            // missing name has to fail here.
            ASSERT_FALSE(found.isEmpty()) << name.toStdString();
            for (const QWidget* widget : found) {
                EXPECT_TRUE(widget->isVisible()) << name.toStdString();
                EXPECT_TRUE(inView.contains(inWindow(widget)))
                    << name.toStdString() << " at " << rectText(inWindow(widget)) << " in " << rectText(inView);
            }
        }
    }

    // The description reads whole, or as much as `maxLines` lines of the card
    // hold ending in an ellipsis.
    void expectDescriptionCut(const char* name, const QString& description, qsizetype maxLines)
    {
        const QStringList lines = dialog()->findChild<ElidedLabel*>(QString::fromLatin1(name))->visibleLines();
        ASSERT_FALSE(lines.isEmpty()) << name;
        EXPECT_LE(lines.size(), maxLines) << name;
        // Wrapped lines are joined with a space again before the comparison, so a description that
        // fits on two lines counts as whole.
        EXPECT_TRUE(lines.join(u' ') == description || lines.last().endsWith(u'…'))
            << name << ": " << lines.join(u'|').toStdString();
    }
};

// The longest descriptions the register's callers write, with the largest
// sums a cashier meets and a long customer name.
const char* const longDescriptions[] = {
    "Authorize 10% discount (Rs. 664 exceeds cashier threshold of Rs. 500)",
    "Authorize Rs. 2999.00 discount (Rs. 2999 exceeds cashier threshold of Rs. 500)",
    "Authorize 30% discount (30.0% exceeds cashier threshold of 10%)",
    "Override Credit Limit (Rs. 4,999.99) for Muhammad Abdullah Khan Niazi",
    "Offline Khata Charge (Rs. 148,650.00) for Muhammad Abdullah Khan Niazi",
    "Supervisor Override: Khata charge for Muhammad Abdullah Khan Niazi",
    "Override 24 open order(s) totaling Rs. 148,650.00 to close shift",
    "Void 24 order(s) as Waste totaling Rs. 148,650.00",
    "Refund 12 items (Rs. 148,650.00)",
};

// Object names looked up inside the PIN entry view, so renaming one of these widgets means
// changing this list too.
const QStringList pinViewShows{QStringLiteral("managerPinDescription"), QStringLiteral("numericPadKey1"),
                               QStringLiteral("numericPadKey2"),        QStringLiteral("numericPadKey3"),
                               QStringLiteral("numericPadKey4"),        QStringLiteral("numericPadKey5"),
                               QStringLiteral("numericPadKey6"),        QStringLiteral("numericPadKey7"),
                               QStringLiteral("numericPadKey8"),        QStringLiteral("numericPadKey9"),
                               QStringLiteral("numericPadBackspace"),   QStringLiteral("numericPadKey0"),
                               QStringLiteral("numericPadSubmit"),      QStringLiteral("requestWhatsAppApprovalButton"),
                               QStringLiteral("managerPinCancelButton")};
// Both managers' tiles carry the name "managerTile", and the lookup takes in each widget of that
// name.
const QStringList selectViewShows{QStringLiteral("managerSelectDescription"), QStringLiteral("managerTile"),
                                  QStringLiteral("backToPinEntryButton")};
const QStringList waitingViewShows{QStringLiteral("managerWaitingDetails"),
                                   QStringLiteral("cancelRemoteApprovalButton")};

} // namespace

TEST_F(ManagerPinDialogTest, ATapBesideItNeverClosesItAndTheSixthKeyedDigitAnswersThePin)
{
    // The dialog is open as soon as this call returns, because the task runs up to its first wait
    // before anyone awaits it.
    QCoro::Task<std::optional<QString>> answer = ManagerPinDialog::showForPin(
        &_navigator, services(), QStringLiteral("Offline Khata Charge (Rs. 900.00) for Ayesha"),
        QStringLiteral("khata_override"), 900);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_LE(dialog()->width(), ManagerPinDialog::maxWidth);
    test::tap(_navigator.topRoute()); // the barrier, beside the card
    test::runPostedEvents();
    // Depth 2 means that the dialog still lies above the register page.
    ASSERT_EQ(_navigator.depth(), 2);

    typeDigits(managerPin);
    EXPECT_EQ(test::await(std::move(answer)), managerPin);
    // The answer can arrive before the route has been taken down, so the posted events run before
    // the depth is read.
    test::runPostedEvents();
    EXPECT_EQ(_navigator.depth(), 1);
}

// Closing without approval reads as false from show and as an empty optional from showForAuth.
// Escape and the Cancel button lead to the same outcome.
TEST_F(ManagerPinDialogTest, EscapeAndCancelAnswerNoFromEachEntryPoint)
{
    QCoro::Task<bool> approved =
        ManagerPinDialog::show(&_navigator, services(), QStringLiteral("Void #1042"), QStringLiteral("void_order"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(test::await(std::move(approved)));

    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorised =
        ManagerPinDialog::showForAuth(&_navigator, services(), QStringLiteral("Authorize 15% discount"), 300);
    test::tap(dialog()->findChild<KestroAsyncButton*>(QStringLiteral("managerPinCancelButton")));
    EXPECT_EQ(test::await(std::move(authorised)), std::nullopt);
}

TEST_F(ManagerPinDialogTest, TheRequestButtonLeadsToTheWaitingViewAndBackWithEscape)
{
    QCoro::Task<std::optional<QString>> answer = ManagerPinDialog::showForPin(
        &_navigator, services(), QStringLiteral("Refund Rs. 450.00"), QStringLiteral("refund"), 450);
    auto* request = dialog()->findChild<KestroAsyncButton*>(QStringLiteral("requestWhatsAppApprovalButton"));
    ASSERT_TRUE(request->isVisible());
    test::tap(request);
    // The view changes only when the backend has answered the request, so the test waits for the
    // state before it looks at the widgets.
    ASSERT_TRUE(test::waitUntil(&dialog()->controller(), &NotifierBase::changed, [this] {
        return dialog()->controller().state().viewMode == ManagerPinViewMode::waitingRemoteApproval;
    }));
    auto* waiting = dialog()->findChild<QWidget*>(QStringLiteral("managerWaitingView"));
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("managerWaitingDeliveredTo"))->text(),
              QStringLiteral("Delivered to Sana Raza via WhatsApp"));
    // The action type is shown in capitals, and the description appears as the context.
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("managerWaitingDetails"))->text(),
              QStringLiteral("Action: REFUND\nContext: Refund Rs. 450.00"));
    // One second on the fixture's clock takes the countdown from 120 to 119.
    _clock.advanceMs(1000);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("managerWaitingExpiresIn"))->text(),
              QStringLiteral("Expires in 119s"));

    // The first Escape only leaves the waiting view and cancels the request on the server. The
    // second one, on the PIN, closes the dialog.
    press(Qt::Key_Escape);
    EXPECT_TRUE(dialog()->findChild<QWidget*>(QStringLiteral("managerPinEntryView"))->isVisible());
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("DELETE"), QStringLiteral("/approvals/*"), 1));
    press(Qt::Key_Escape);
    EXPECT_EQ(test::await(std::move(answer)), std::nullopt);
}

// The dialog is removed from outside while its check is unanswered. The caller still gets an
// answer, false, and the late reply finds nothing to act on.
TEST_F(ManagerPinDialogTest, ClearingEveryRouteDuringTheCheckSendsNothingMore)
{
    const auto hold = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"));
    QCoro::Task<bool> approved =
        ManagerPinDialog::show(&_navigator, services(), QStringLiteral("Void #1042"), QStringLiteral("void_order"));
    typeDigits(managerPin);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"), 1));
    // Counts requests to any path, so a poll, a cancel or a repeated check after the dialog has
    // gone would show.
    const qsizetype sentBefore = _backend.requests().size();

    // The register locks itself: the PIN pad becomes the only route.
    _navigator.pushAndRemoveAll(new PageRoute(new QLabel(QStringLiteral("PIN pad"))));
    EXPECT_FALSE(test::await(std::move(approved)));
    hold->release();
    // Ten seconds are enough for a timer that outlived the dialog to tick and send something.
    _clock.advanceMs(10'000);
    test::runPostedEvents();
    EXPECT_EQ(_navigator.depth(), 1);
    EXPECT_EQ(_backend.requests().size(), sentBefore);
}

// However long the description, each view keeps it to the card: the whole
// keypad, every button and every tile lie inside the card and the window,
// in view, and the description is cut short rather than widening the card.
TEST_P(ManagerPinDialogFit, EveryViewKeepsItsKeysAndButtonsInsideTheCardWhateverTheDescription)
{
    // The backend keeps its requests over the whole test, so the count to wait for grows by one
    // per description: the third round waits for three cancellations.
    qsizetype cancelled = 0;
    for (const char* text : longDescriptions) {
        const QString description = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        QCoro::Task<bool> approved = ManagerPinDialog::show(&_navigator, services(), description,
                                                            QStringLiteral("discount_tier1_override"), 664);
        expectWholeInView("managerPinEntryView", pinViewShows);
        // The PIN view gives the description two lines, the supervisor choice below only one.
        expectDescriptionCut("managerPinDescription", description, 2);

        // With two managers the button opens the supervisor choice without sending anything yet.
        // The tap on a tile is what dispatches the request.
        test::tap(dialog()->findChild<KestroAsyncButton*>(QStringLiteral("requestWhatsAppApprovalButton")));
        expectWholeInView("managerSelectView", selectViewShows);
        expectDescriptionCut("managerSelectDescription", description, 1);

        test::tap(dialog()->findChild<KestroAsyncButton*>(QStringLiteral("managerTile")));
        ASSERT_TRUE(test::waitUntil(&dialog()->controller(), &NotifierBase::changed, [this] {
            return dialog()->controller().state().viewMode == ManagerPinViewMode::waitingRemoteApproval;
        }));
        expectWholeInView("managerWaitingView", waitingViewShows);

        press(Qt::Key_Escape);
        // Waiting for the DELETE here keeps each round's cancellation from running into the next
        // round.
        ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("DELETE"), QStringLiteral("/approvals/*"), ++cancelled));
        press(Qt::Key_Escape);
        EXPECT_FALSE(test::await(std::move(approved)));
    }
}

// The last argument names the instances, so the results read "wide" and "narrow" instead of 0 and
// 1.
INSTANTIATE_TEST_SUITE_P(CounterWindows, ManagerPinDialogFit,
                         ::testing::Values(CounterWindow{"wide", QSize(1280, 800)},
                                           CounterWindow{"narrow", QSize(1024, 768)}),
                         [](const auto& window) { return std::string(window.param.name); });

// The link drops while the manager types: the offline note takes the request
// button's room, and no key moves under the finger.
TEST_F(ManagerPinDialogTest, GoingOfflineMovesNoKey)
{
    QCoro::Task<bool> approved =
        ManagerPinDialog::show(&_navigator, services(), QStringLiteral("Void #1042"), QStringLiteral("void_order"));
    // Looks the key up again on each call, and dialog() runs the posted events first, so the
    // second reading shows the layout after the note has appeared.
    const auto keyAt = [this] { return inWindow(dialog()->findChild<QWidget*>(QStringLiteral("numericPadKey5"))); };
    const QRect online = keyAt();

    _monitor.setLinkTypes({QStringLiteral("none")});
    ASSERT_TRUE(test::waitUntil(&dialog()->controller(), &NotifierBase::changed,
                                [this] { return !dialog()->controller().state().isOnline; }));
    EXPECT_TRUE(dialog()->findChild<QWidget*>(QStringLiteral("managerPinOfflineNote"))->isVisible());
    // Compared as text so that a failure prints both rectangles.
    EXPECT_EQ(rectText(keyAt()), rectText(online));

    press(Qt::Key_Escape);
    EXPECT_FALSE(test::await(std::move(approved)));
}
