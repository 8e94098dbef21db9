/*
 * Sets up the register that the customer tests share and gives them ways to change and inspect it.
 * The constructor replaces the connectivity client and opens a shift; after that, helpers publish
 * settings, cut the connection, read the local database, build a hub controller and work the
 * manager PIN dialog. They go through the fixture's one provider container, so what a helper
 * changes is what the code under test sees.
 */
#include "pos/presentation/screens/customers/customers_fixture.h"

#include "pos/presentation/components/manager_pin_dialog.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/local_shift_repository.h"
#include "support/await.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/route.h"

#include <QTimer>

namespace test {

CustomersFixture::CustomersFixture()
{
    // The override comes before the first read(), so that no provider is built on another
    // connectivity client.
    container().overrideWithValue(connectivityClientProvider, _connectivity);
    await(read(localShiftRepositoryProvider)
              .openShiftLocally(QStringLiteral("2025-03-09T09:00:00.000"), QStringLiteral("shift_customers"), 7,
                                QStringLiteral("Bilal Ahmed"), 5000));
}

void CustomersFixture::applySettings(const Json& settings, const Json& tax)
{
    // Once the sign-in state's own load has brought the back end's bootstrap,
    // which would otherwise publish the seed's settings over these.
    AuthNotifier& auth = read(authProvider);
    EXPECT_TRUE(waitUntil(&auth, &NotifierBase::changed, [&auth] { return auth.state().isLiveBootstrap; }));
    read(posSettingsProvider)
        .updateFromBootstrap(Json{{"settings", settings}, {"tax", tax}, {"location", {{"name", "Gulberg Branch"}}}});
}

void CustomersFixture::goOffline()
{
    disconnectBackend();
    _links.setLinkTypes({QStringLiteral("none")});
}

// Reads the stored shift and not the notifier's state, so it shows what was really written. If no
// shift is open, value(0) gives a default row instead of failing on the index.
double CustomersFixture::drawerCash()
{
    return rows(QStringLiteral("SELECT current_cash FROM local_shifts WHERE status = 'open'"))
        .value(0)
        .value(QStringLiteral("current_cash"))
        .toDouble();
}

QList<SqlRow> CustomersFixture::outboxRows()
{
    return rows(QStringLiteral("SELECT * FROM pos_outbox ORDER BY id"));
}

// The collaborators are given by position, so their order must match the struct's fields. The
// caller owns the hub, which works on the same notifiers that the test reads.
std::unique_ptr<CustomerHubController> CustomersFixture::makeHub()
{
    return std::make_unique<CustomerHubController>(CustomerHubController::Collaborators{
        read(customerProvider), read(cartProvider), read(posSettingsProvider), read(customerRepositoryProvider),
        read(terminalConfigServiceProvider), read(printerOrderDispatcherProvider), read(clockProvider),
        read(shiftProvider)});
}

void CustomersFixture::waitForRequests(const QString& method, const QString& path, int count)
{
    // ASSERT_TRUE needs a function returning void, and on failure it leaves just this helper: the
    // calling test carries on.
    ASSERT_TRUE(_backend.waitForRequests(method, path, count)) << method.toStdString() << ' ' << path.toStdString();
}

void CustomersFixture::typeManagerPin(const Navigator& navigator, const QString& actionType)
{
    // Gives null while there is no route, no dialog in the top route, or a dialog that is not yet
    // visible, so it can be called at any point of the opening.
    const auto shownDialog = [&navigator]() -> ManagerPinDialog* {
        Route* top = navigator.topRoute();
        auto* dialog = top == nullptr ? nullptr : top->findChild<ManagerPinDialog*>(QStringLiteral("managerPinDialog"));
        return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
    };
    // waitUntil() checks its condition on a signal. The timer supplies one every 10 ms, so the
    // wait does not depend on the navigator announcing the dialog.
    QTimer turn;
    turn.start(10);
    ASSERT_TRUE(waitUntil(&turn, &QTimer::timeout, [&] { return shownDialog() != nullptr; })) << "no manager dialog";
    ManagerPinDialog* dialog = shownDialog();
    // A wrong action type is recorded without stopping, so the PIN is still typed.
    EXPECT_EQ(dialog->controller().request().actionType, actionType);
    tapDigits(dialog->findChild<QWidget*>(QStringLiteral("managerPinPad")), managerPin);
}

ScriptedReply CustomersFixture::replyWith(int status, Json body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Static, like ayesha(), so that case tables can use it without a fixture object. It has no email,
// which is why the bodies expected for this customer lack that key.
CustomerModel CustomersFixture::imran()
{
    CustomerModel customer;
    customer.id = 501;
    customer.firstName = QStringLiteral("Imran");
    customer.lastName = QStringLiteral("Qureshi");
    customer.name = QStringLiteral("Imran Qureshi");
    customer.telephone = QStringLiteral("03001234567");
    customer.formattedTelephone = QStringLiteral("0300-1234567");
    customer.tabEnabled = true;
    customer.creditLimit = 5000;
    customer.currentTabBalance = 1250;
    customer.address = QStringLiteral("House 12, Street 4, Gulberg III, Lahore");
    return customer;
}

// Tab, limit and balance stay at the model's defaults. The email is set, so an edit of this
// customer must send it along.
CustomerModel CustomersFixture::ayesha()
{
    CustomerModel customer;
    customer.id = 502;
    customer.firstName = QStringLiteral("Ayesha");
    customer.lastName = QStringLiteral("Malik");
    customer.name = QStringLiteral("Ayesha Malik");
    customer.telephone = QStringLiteral("03214567890");
    customer.email = QStringLiteral("ayesha@example.com");
    return customer;
}

} // namespace test
