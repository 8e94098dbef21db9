/*
 * Takes a void from the cashier's choices to its effects on the local books, the outbox, the cart
 * and the back end. The draft cases check only the payload built from reason, notes, restock flag
 * and PIN. The other tests sell an order, read it back with detailOf, confirm the void and compare
 * what changed. Order matters in them: the connection is switched before confirmVoid, because it
 * decides whether the void is sent or queued, and the drawer is read just before, so that the
 * difference belongs to the void alone.
 */
#include "pos/presentation/screens/orders/void_order_controller.h"

#include "core/models/order_void_payload.h"
#include "pos/presentation/screens/orders/orders_fixture.h"
#include "pos/presentation/screens/orders/refund_order_controller.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

class VoidOrderControllerTest : public test::OrdersFixture {
protected:
    // Takes the order by value, so the test's own copy stays as it was before the void and can
    // supply the expected totals and texts.
    std::unique_ptr<VoidOrderController> controllerFor(OrderDetail order)
    {
        return std::make_unique<VoidOrderController>(std::move(order), read(ordersProvider), authoriser());
    }

    // Refunds `plates` plates of the first line through the refund dialog's logic.
    void refund(const OrderDetail& order, int plates)
    {
        keepClockRunning(); // the refund's receipt goes through the print queue
        RefundOrderController refund(order, read(ordersProvider), read(orderRepositoryProvider),
                                     read(printerOrderDispatcherProvider), read(posSettingsProvider), authoriser());
        for (int plate = 0; plate < plates; ++plate) {
            refund.increase(0);
        }
        // The refund is awaited to its end because its controller is a local of this helper. A
        // failed assertion here leaves only the helper, so the caller still has to check that the
        // refund took place.
        ASSERT_TRUE(test::await(refund.confirmRefund())->isDone);
    }
};

struct DraftCase {
    const char* name;
    const char* reason; // empty: untouched
    const char* notes;
    bool isRestocked;
    const char* pin;
    // In order: order id, reason text, reason code, restock flag, PIN. The text is the trimmed
    // notes, or the label of the reason when the notes are blank.
    OrderVoidPayload expected;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const DraftCase& value, std::ostream* out)
{
    *out << value.name;
}

class VoidDrafts : public VoidOrderControllerTest, public ::testing::WithParamInterface<DraftCase> { };

TEST_P(VoidDrafts, BuildThePayloadFromTheChoices)
{
    const DraftCase& draft = GetParam();
    OrderDetail order;
    order.orderId = 152;
    auto voiding = controllerFor(order);
    // An empty reason skips the call, so that row pins the controller's initial choice, "walkout"
    // with the label "Customer Walkout".
    if (*draft.reason) {
        voiding->selectReason(QString::fromLatin1(draft.reason));
    }
    voiding->setNotes(QString::fromUtf8(draft.notes));
    voiding->setRestocked(draft.isRestocked);

    // The PIN is handed straight to payload(), so no manager is asked and nothing is sent.
    EXPECT_EQ(voiding->payload(QString::fromLatin1(draft.pin)), draft.expected);
}

// No name generator is passed, so the rows are numbered from 0; their names contain spaces, which
// GoogleTest does not accept in test names, and show up through PrintTo instead.
INSTANTIATE_TEST_SUITE_P(
    Choices, VoidDrafts,
    ::testing::Values(
        DraftCase{"untouched", "", "", true, "482913", {152, "Customer Walkout", "walkout", true, "482913"}},
        DraftCase{"blank notes take the label",
                  "duplicate",
                  "   ",
                  false,
                  "482913",
                  {152, "Duplicate Ticket", "duplicate", false, "482913"}},
        DraftCase{"notes trimmed",
                  "other",
                  "  Guest left before serving  ",
                  true,
                  "482913",
                  {152, "Guest left before serving", "other", true, "482913"}},
        DraftCase{"remote approval",
                  "cashier_error",
                  "",
                  true,
                  "REMOTE_314",
                  {152, "Cashier Error", "cashier_error", true, "REMOTE_314"}}));

TEST_F(VoidOrderControllerTest, AnOfflineVoidIsDoneLocallyAndQueuedWithoutThePinInClear)
{
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"), 2);
    // A positive id means the back end took the sale, so only the void that follows is made
    // offline.
    ASSERT_GT(sold.orderId, 0);
    const OrderDetail order = detailOf(sold);
    goOffline();
    const double drawerBefore = drawer();
    auto voiding = controllerFor(order);

    const std::optional<OrderChangeOutcome> outcome = test::await(voiding->confirmVoid());

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->notice,
              (OrderChangeNotice{QStringLiteral("Order %1 voided successfully").arg(order.displayOrderNumber()),
                                 Tone::danger}));
    EXPECT_EQ(_manager.descriptions(), QStringList{QStringLiteral("Void Order ") + order.displayOrderNumber()});
    EXPECT_EQ(_manager.actionTypes(), QStringList{QStringLiteral("void_order")});
    EXPECT_TRUE(detailOf(sold).isVoided());
    // Nothing was refunded before, so the whole total leaves the drawer.
    EXPECT_DOUBLE_EQ(drawer(), drawerBefore - order.total);
    const QList<SqlRow> queued =
        rows(QStringLiteral("SELECT payload_json FROM pos_outbox WHERE action_type = 'order_void'"));
    ASSERT_EQ(queued.size(), 1);
    const Json stored = Json::parse(queued.first().value(QStringLiteral("payload_json")).toString().toStdString());
    ASSERT_TRUE(stored.contains("pin"));
    // Only the prefix is compared, which is enough to tell a sealed value from the bare digits.
    EXPECT_TRUE(QString::fromStdString(stored["pin"].get<std::string>()).startsWith(QStringLiteral("sealed:v1:")));
    // Nowhere in the database, its journal included, is the PIN a JSON string.
    const QByteArray quotedPin = '"' + managerPin.toUtf8() + '"';
    const QString database = _folder.appDataPath() + QStringLiteral("/databases/kestro_pos_local.db");
    // With SQLite's write-ahead log, fresh pages can sit in the -wal file before they reach the
    // main one, so the main file alone would prove little. A file that does not exist is skipped.
    // The search includes the quotes, so the same digits inside a longer number do not count.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile file(database + suffix);
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(quotedPin)) << qPrintable(file.fileName());
        }
    }
}

TEST_F(VoidOrderControllerTest, VoidingAPartlyRefundedCashOrderTakesOnlyWhatIsLeftFromTheDrawer)
{
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"), 3);
    ASSERT_GT(sold.orderId, 0);
    loadedHub();
    refund(detailOf(sold), 1);
    // Read again after the refund: a detail fetched earlier would know nothing of the refunded
    // plate.
    const OrderDetail partly = detailOf(sold);
    ASSERT_TRUE(partly.isPartiallyRefunded());
    // Taken after the refund, whose cash has already left the drawer. Of three plates one is paid
    // back, so the void may take only the other two; taking the full total would pay the first
    // plate out twice.
    const double drawerBefore = drawer();
    goOffline();

    ASSERT_TRUE(test::await(controllerFor(partly)->confirmVoid())->isDone);

    EXPECT_DOUBLE_EQ(drawer(), drawerBefore - (partly.total - partly.refundedAmount()));
}

TEST_F(VoidOrderControllerTest, ARefusedVoidKeepsTheDialogAndChangesNothing)
{
    const CheckoutResult sold = sell(QStringLiteral("pos_1741500000000_1"), 2);
    loadedHub();
    const double drawerBefore = drawer();
    CartNotifier& cart = read(cartProvider);
    cart.loadFromOrderDetail(detailOf(sold));
    _backend.setReply(
        QStringLiteral("POST"), QStringLiteral("/orders/*/void"),
        {403, Json{{"success", false}, {"code", "INVALID_PIN"}, {"message", "Manager PIN is not valid."}}});
    auto voiding = controllerFor(detailOf(sold));
    voiding->selectReason(QStringLiteral("duplicate"));
    // Together with the reason above, this moves the state off its defaults, so the later
    // comparison shows that the choices survived the refusal.
    voiding->setRestocked(false);

    const std::optional<OrderChangeOutcome> outcome = test::await(voiding->confirmVoid());

    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->isDone);
    EXPECT_EQ(outcome->notice->text,
              QStringLiteral("Void failed: ApiException [INVALID_PIN] (Status: 403): Manager PIN is not valid."));
    EXPECT_EQ(voiding->state(), (VoidOrderState{QStringLiteral("duplicate"), QString(), false, false}));
    EXPECT_EQ(detailOf(sold).paymentStatus, QStringLiteral("paid"));
    EXPECT_DOUBLE_EQ(drawer(), drawerBefore);
    // A refusal is an answer, not a lost connection, so nothing may be left in the outbox to be
    // sent later.
    EXPECT_EQ(outboxRows(QStringLiteral("order_void")), 0);
    EXPECT_EQ(cart.state().activeOrderId, sold.orderId);
    EXPECT_EQ(cart.takeNotice(), std::nullopt);

    // The manager now declines: a missing PIN makes confirmVoid return no outcome at all, unlike
    // the refusal above, which returns one that is not done.
    _manager.script({std::nullopt});
    EXPECT_EQ(test::await(voiding->confirmVoid()), std::nullopt); // a new try asks a new PIN
    EXPECT_EQ(_manager.descriptions().size(), 2);
    // Still the single request of the first try: without a PIN the second one ends before anything
    // is sent.
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/void")).size(), 1);
}

struct RecalledTabCase {
    const char* name;
    bool isCreatedOffline; // the back end never saw the tab before its void
    bool isVoidedOffline;  // the void waits in the outbox for the drain
    // The tab's ticket is set aside and another order is started in its place.
    bool isParked;
};

void PrintTo(const RecalledTabCase& value, std::ostream* out)
{
    *out << value.name;
}

class VoidsOfARecalledTab : public VoidOrderControllerTest, public ::testing::WithParamInterface<RecalledTabCase> { };

// Left on the register, the tab's ticket could still be settled: the voided
// order would end paid, on the back end too once the queue drained.
TEST_P(VoidsOfARecalledTab, ClearItsTicketAndTellTheRegisterWhy)
{
    const RecalledTabCase& tab = GetParam();
    if (tab.isCreatedOffline) {
        goOffline();
    }
    const CheckoutResult sold = sell(QStringLiteral("ord_1741500000000_1"), 2, QStringLiteral("paylater"));
    // A tab made offline has no positive id until the queue drains.
    ASSERT_EQ(sold.orderId > 0, !tab.isCreatedOffline);
    const OrderDetail order = detailOf(sold);
    CartNotifier& cart = read(cartProvider);
    cart.loadFromOrderDetail(order);
    if (tab.isParked) {
        cart.parkTicket();
        // An item of another order, which must outlive the void of the parked one.
        cart.addItem(test::seedMenuItem(302, "Roti", 40));
    }
    if (tab.isVoidedOffline) {
        goOffline();
    } else {
        goOnline();
    }

    ASSERT_TRUE(test::await(controllerFor(order)->confirmVoid())->isDone);

    EXPECT_FALSE(cart.parkedTicket().has_value());
    // Asked with both the order id and the client UUID, so a ticket held under either one would be
    // noticed.
    EXPECT_FALSE(cart.state().holdsOrder({order.orderId, sold.clientUuid.value_or(QString())}));
    EXPECT_EQ(cart.state().items.size(), tab.isParked ? 1 : 0) << "a ticket of another order stays";
    EXPECT_EQ(cart.takeNotice(),
              QStringLiteral("Order %1 was voided, so its ticket was cleared.").arg(order.displayOrderNumber()));
    // Taking the notice empties it, so the register tells the cashier once.
    EXPECT_EQ(cart.takeNotice(), std::nullopt);
    EXPECT_TRUE(detailOf(sold).isVoided());
    if (tab.isVoidedOffline) {
        drainOutbox();
    }
    // Read again because for the tab made offline the drain has only now brought a positive id,
    // which the back end lookup below needs.
    const OrderDetail synced = detailOf(sold);
    EXPECT_TRUE(synced.isVoided());
    ASSERT_GT(synced.orderId, 0);
    EXPECT_EQ(backendPaymentStatus(synced.orderId), QStringLiteral("voided"));
    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/settle")).isEmpty());
}

// These names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tabs, VoidsOfARecalledTab,
                         ::testing::Values(RecalledTabCase{"voided_online_on_the_register", false, false, false},
                                           RecalledTabCase{"voided_offline_while_parked", false, true, true},
                                           RecalledTabCase{"created_and_voided_offline", true, true, false}),
                         test::paramCaseName<RecalledTabCase>);

} // namespace
