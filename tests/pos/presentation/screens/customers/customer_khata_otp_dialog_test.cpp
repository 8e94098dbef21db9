/*
 * Drives the khata approval dialog from its opening over a checkout page to the result it closes
 * with. The fixture pushes the page, open() shows the dialog and keeps its pending task in
 * _result, and the test then acts on the dialog before result() awaits that task. So open() has to
 * run before result(), and before a test reads the approval id.
 */
#include "pos/presentation/screens/customers/customer_khata_otp_dialog.h"

#include "core/theme/app_theme.h"
#include "pos/presentation/screens/customers/customer_khata_otp_controller.h"
#include "pos/presentation/screens/customers/customers_fixture.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using test::CustomersFixture;

class CustomerKhataOtpDialogTest : public CustomersFixture {
protected:
    CustomerKhataOtpDialogTest()
    {
        AppTheme::dark().apply(_navigator);
        _navigator.resize(1024, 768);
        _navigator.push(new PageRoute(_screen));
        _navigator.show();
    }

    ~CustomerKhataOtpDialogTest() override
    {
        // Routes are removed in the destructor body, while the members and the base fixture still
        // exist, so events posted by the removal run against live objects.
        _navigator.removeAll();
        test::runPostedEvents();
    }

    // Opens the dialog as checkout does, through its entry, and waits for the
    // request to be answered.
    CustomerKhataOtpDialog* open()
    {
        const CustomerKhataOtpRequest charge{
            501, QStringLiteral("Imran Qureshi"), QStringLiteral("0300 1234567"), 1500, 5000, 1250};
        // The task is stored instead of awaited because it finishes when the dialog closes, which
        // the test has yet to bring about.
        _result.emplace(read(customerCreditApprovalEntry).show(_screen, charge));
        test::runPostedEvents();
        auto* dialog = _navigator.topRoute()->findChild<CustomerKhataOtpDialog*>();
        EXPECT_NE(dialog, nullptr);
        CustomerKhataOtpController& controller = dialog->controller();
        // Tests dereference approvalId right after open() returns, so the waiting phase has to be
        // reached here.
        EXPECT_TRUE(test::waitUntil(&controller, &CustomerKhataOtpController::changed,
                                    [&] { return controller.state().phase == KhataOtpPhase::waiting; }));
        return dialog;
    }

    // Moves the task out of _result, so it can be called once per open().
    std::optional<CustomerKhataOtpResult> result() { return test::await(std::move(*_result)); }

    Navigator _navigator;
    QLabel* _screen = new QLabel(QStringLiteral("checkout"));
    std::optional<QCoro::Task<std::optional<CustomerKhataOtpResult>>> _result;
};

TEST_F(CustomerKhataOtpDialogTest, PendingThenApprovedClosesWithTheApproval)
{
    CustomerKhataOtpDialog* dialog = open();
    const qint64 approvalId = *dialog->controller().state().approvalId;
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("otpCountdown"))->text(), QStringLiteral("Expires in 60s"));
    // Of the eleven digits the first four and the last three stay readable, and the four between
    // them become bullets.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("otpCustomer"))->text(),
              QStringLiteral("Imran Qureshi (0300 \u2022\u2022\u2022\u2022 567)"));

    CustomerKhataOtpController& controller = dialog->controller();
    // The request count is cumulative, hence 1, 2, 3. Each round also waits until the poll's
    // answer has been handled, so the clock does not move on while a poll is in flight.
    for (int poll = 1; poll <= 3; ++poll) {
        _clock.advance(CustomerKhataOtpController::pollInterval);
        waitForRequests(QStringLiteral("GET"), QStringLiteral("/approvals/%1").arg(approvalId), poll);
        ASSERT_TRUE(test::waitUntil(&controller, &CustomerKhataOtpController::changed,
                                    [&] { return !controller.state().isPollInFlight; }));
    }

    EXPECT_EQ(result(), (CustomerKhataOtpResult{true, approvalId, std::nullopt, false}));
}

TEST_F(CustomerKhataOtpDialogTest, CancelAfterTheRequestWithdrawsIt)
{
    CustomerKhataOtpDialog* dialog = open();
    const qint64 approvalId = *dialog->controller().state().approvalId;
    test::tap(dialog->findChild<QAbstractButton*>(QStringLiteral("otpCancelButton")));

    EXPECT_EQ(result(), CustomerKhataOtpResult{});
    // Waiting for the DELETE lets it arrive before or after the dialog has closed.
    waitForRequests(QStringLiteral("DELETE"), QStringLiteral("/approvals/%1").arg(approvalId));
}

TEST_F(CustomerKhataOtpDialogTest, SupervisorOverrideWithTheManagerPinGivesTheOverride)
{
    CustomerKhataOtpDialog* dialog = open();
    test::tap(dialog->findChild<QAbstractButton*>(QStringLiteral("supervisorOverrideButton")));
    typeManagerPin(_navigator, QStringLiteral("khata_override"));

    // An override carries the PIN and no approval id, the reverse of an approval by polling.
    EXPECT_EQ(result(), (CustomerKhataOtpResult{true, std::nullopt, managerPin, true}));
}

} // namespace
