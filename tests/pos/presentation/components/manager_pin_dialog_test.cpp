#include "pos/presentation/components/manager_pin_dialog.h"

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
#include <QStackedLayout>

#include <gtest/gtest.h>

namespace {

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

    ManagerPinDialogServices services()
    {
        return {read(authRepositoryProvider), read(authProvider), read(posSettingsProvider),
                read(connectivityStatusProvider), _clock};
    }

    // The open dialog, laid out as on screen.
    ManagerPinDialog* dialog() const
    {
        test::runPostedEvents();
        return _navigator.topRoute()->findChild<ManagerPinDialog*>(QStringLiteral("managerPinDialog"));
    }

    void press(int key, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(dialog(), &event);
    }

    void typeDigits(const QString& digits)
    {
        for (const QChar digit : digits) {
            press(Qt::Key_0 + digit.digitValue(), QString(digit));
        }
    }

    Navigator _navigator;
};

} // namespace

TEST_F(ManagerPinDialogTest, ATapBesideItNeverClosesItAndTheSixthKeyedDigitAnswersThePin)
{
    QCoro::Task<std::optional<QString>> answer = ManagerPinDialog::showForPin(
        &_navigator, services(), QStringLiteral("Offline Khata Charge (Rs. 900.00) for Ayesha"),
        QStringLiteral("khata_override"), 900);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_LE(dialog()->width(), ManagerPinDialog::maxWidth);
    test::tap(_navigator.topRoute()); // the barrier, beside the card
    test::runPostedEvents();
    ASSERT_EQ(_navigator.depth(), 2);

    typeDigits(managerPin);
    EXPECT_EQ(test::await(std::move(answer)), managerPin);
    test::runPostedEvents();
    EXPECT_EQ(_navigator.depth(), 1);
}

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
    ASSERT_TRUE(test::waitUntil(&dialog()->controller(), &NotifierBase::changed, [this] {
        return dialog()->controller().state().viewMode == ManagerPinViewMode::waitingRemoteApproval;
    }));
    auto* waiting = dialog()->findChild<QWidget*>(QStringLiteral("managerWaitingView"));
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("managerWaitingDeliveredTo"))->text(),
              QStringLiteral("Delivered to Sana Raza via WhatsApp"));
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("managerWaitingDetails"))->text(),
              QStringLiteral("Action: REFUND\nContext: Refund Rs. 450.00"));
    _clock.advanceMs(1000);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("managerWaitingExpiresIn"))->text(),
              QStringLiteral("Expires in 119s"));

    press(Qt::Key_Escape);
    EXPECT_TRUE(dialog()->findChild<QWidget*>(QStringLiteral("managerPinEntryView"))->isVisible());
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("DELETE"), QStringLiteral("/approvals/*"), 1));
    press(Qt::Key_Escape);
    EXPECT_EQ(test::await(std::move(answer)), std::nullopt);
}

TEST_F(ManagerPinDialogTest, ClearingEveryRouteDuringTheCheckSendsNothingMore)
{
    const auto hold = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"));
    QCoro::Task<bool> approved =
        ManagerPinDialog::show(&_navigator, services(), QStringLiteral("Void #1042"), QStringLiteral("void_order"));
    typeDigits(managerPin);
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/auth/manager-pin"), 1));
    const qsizetype sentBefore = _backend.requests().size();

    // The register locks itself: the PIN pad becomes the only route.
    _navigator.pushAndRemoveAll(new PageRoute(new QLabel(QStringLiteral("PIN pad"))));
    EXPECT_FALSE(test::await(std::move(approved)));
    hold->release();
    _clock.advanceMs(10'000);
    test::runPostedEvents();
    EXPECT_EQ(_navigator.depth(), 1);
    EXPECT_EQ(_backend.requests().size(), sentBefore);
}
