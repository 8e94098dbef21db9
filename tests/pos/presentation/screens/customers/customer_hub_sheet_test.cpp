/*
 * Drives the customer hub as a cashier does, through its real widgets on a navigator, down to the
 * bytes that reach a capturing printer. A test opens the sheet over a register page, types into
 * fields and taps buttons found by object name, then checks labels, requests, the outbox, the
 * drawer and the printed slips. Time is manual: searches and print jobs proceed when the clock is
 * moved, while replies are awaited through change signals. Settings and special replies have to be
 * in place before the step that uses them, and the link is cut only once the needed data has
 * loaded.
 */
#include "pos/presentation/screens/customers/customer_hub_sheet.h"

#include "capture_printers/escpos_reader.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_theme.h"
#include "pos/presentation/screens/customers/case_name_printer.h"
#include "pos/presentation/screens/customers/customer_ledger_view.h"
#include "pos/presentation/screens/customers/customer_tile.h"
#include "pos/presentation/screens/customers/customer_tile_list.h"
#include "pos/presentation/screens/customers/customers_fixture.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::CustomersFixture;
using test::PrintTo;

// Used both for the listed printer and as the terminal's cashier printer, which is what directs
// the slips to the capturing printer.
constexpr qint64 counterPrinterId = 11;

// Whether the window and every widget around `widget` leave all of it in view.
bool isWhollyInView(const QWidget* widget)
{
    const QWidget* window = widget->window();
    // All rectangles are in window coordinates, so they can be compared across parents.
    const QRect whole(widget->mapTo(window, QPoint(0, 0)), widget->size());
    QRect shown = whole;
    for (const QWidget* holder = widget->parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
        // Each holder, the window included, cuts away what lies outside it. A button 40 pixels
        // high at y = 740 in a window 768 high keeps only 28 of them, so the result differs from
        // the whole and the answer is false.
        shown &= QRect(holder->mapTo(window, QPoint(0, 0)), holder->size());
    }
    return shown == whole;
}

// The seed's Imran Qureshi with a name that would command the printer.
Json imranWithEscape()
{
    CustomerModel customer = CustomersFixture::imran();
    // The bytes ESC @ are the ESC/POS command that resets the printer.
    customer.name = QStringLiteral("Imran \x1b@Qureshi");
    return customer.toJson();
}

class CustomerHubSheetTest : public CustomersFixture {
protected:
    // The topology names a network printer at the local port on which `_cashierPrinter` listens;
    // that member exists before this body runs, so its port is known. The register page is the
    // first route, and the hub opens above it.
    CustomerHubSheetTest()
    {
        _backend.setReply(QStringLiteral("GET"), QStringLiteral("/printers/topology"),
                          replyWith(200,
                                    {{"success", true},
                                     {"data",
                                      {{"available_printers",
                                        Json::array({{{"id", counterPrinterId},
                                                      {"server_id", counterPrinterId},
                                                      {"name", "Counter Receipt"},
                                                      {"transport", "network"},
                                                      {"ip_address", "127.0.0.1"},
                                                      {"port", _cashierPrinter.port()},
                                                      {"paper_width_cols", 48}}})},
                                       {"prep_stations", Json::array()},
                                       {"terminal_config", {{"cashier_printer_id", counterPrinterId}}}}}}));
        AppTheme::light().apply(_navigator);
        _navigator.resize(1024, 768);
        _navigator.push(new PageRoute(_screen));
        _navigator.show();
    }

    // Takes the routes down and lets posted events run while the members and the fixture base are
    // still alive. Widgets deleted later than that could reach for state that is already gone.
    ~CustomerHubSheetTest() override
    {
        _navigator.removeAll();
        test::runPostedEvents();
    }

    // Opens the hub as the cart's customer chip does, through its entry.
    CustomerHubSheet* open()
    {
        // The task is kept in the fixture because `open()` returns without awaiting it.
        _closed.emplace(read(customerHubSheetEntry).show(_screen));
        // The sheet is looked up after the posted events have run, when it is on the top route.
        test::runPostedEvents();
        return _navigator.topRoute()->findChild<CustomerHubSheet*>(QStringLiteral("customerHubSheet"));
    }

    // A depth of 1 means that the register page is alone again.
    bool isClosed() const { return _navigator.depth() == 1; }

    // A missing child is reported by name and returned as null. The check is an `EXPECT` because
    // `ASSERT` can't be used in a function that returns a value.
    template <typename T = QAbstractButton> T* child(QWidget* parent, const QString& name)
    {
        T* found = parent->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Types the text and lets the full 300 ms of rest pass, so the search is sent before this
    // returns.
    void search(CustomerHubSheet* sheet, const QString& text)
    {
        child<KestroTextField>(sheet, QStringLiteral("customerSearchField"))->lineEdit()->setText(text);
        _clock.advanceMs(300);
    }

    CustomerTile* waitForTile(CustomerHubSheet* sheet, qint64 customerId)
    {
        const QString name = QStringLiteral("customerTile_%1").arg(customerId);
        CustomerNotifier& customers = read(customerProvider);
        const bool isShown = test::waitUntil(&customers, &CustomerNotifier::changed, [&] {
            // Looked up afresh on every change, since the tile may not exist yet when the wait
            // begins; one that exists but is hidden doesn't count.
            CustomerTile* tile = sheet->findChild<CustomerTile*>(name);
            return tile != nullptr && tile->isVisible();
        });
        EXPECT_TRUE(isShown) << name.toStdString();
        return sheet->findChild<CustomerTile*>(name);
    }

    // The cashier printer's next job. The print queue spaces jobs on the
    // clock, so time moves on while the job is awaited.
    QByteArray nextPrintedJob()
    {
        // Call this right after the tap that prints: a job already finished on entry counts as an
        // old one.
        const qsizetype before = _cashierPrinter.jobs().size();
        // Gives up after 40 steps of 250 ms, ten seconds on the manual clock. Each step also waits
        // up to 100 ms of real time, because the bytes travel over a real connection.
        for (int step = 0; step < 40 && _cashierPrinter.jobs().size() == before; ++step) {
            _clock.advanceMs(250);
            test::waitUntil(
                &_cashierPrinter, &test::CapturePrinter::jobFinished,
                [&] { return _cashierPrinter.jobs().size() > before; }, std::chrono::milliseconds(100));
        }
        EXPECT_GT(_cashierPrinter.jobs().size(), before) << "nothing printed";
        // Without a new job this gives an empty array, after the failure above has been recorded.
        return _cashierPrinter.jobs().value(before);
    }

    QString textOf(QWidget* parent, const QString& name) { return child<QLabel>(parent, name)->text(); }

    // Leaves the sheet on the settlement form for Imran, with his full debt of 1250 filled in as
    // the amount.
    void settleFromTile(CustomerHubSheet* sheet)
    {
        search(sheet, QStringLiteral("Imran"));
        test::tap(child(waitForTile(sheet, 501), QStringLiteral("customerSettle")));
        ASSERT_EQ(sheet->controller().state().activeView, CustomerHubView::settle);
        ASSERT_EQ(sheet->controller().state().settlement.amountText, QStringLiteral("1250"));
    }

    void waitForView(CustomerHubSheet* sheet, CustomerHubView view)
    {
        ASSERT_TRUE(test::waitUntil(&sheet->controller(), &CustomerHubController::changed, [&] {
            // The view alone isn't enough: the settlement must also have ended, so that the drawer
            // and the outbox can be read afterwards.
            return sheet->controller().state().activeView == view && !sheet->controller().state().isSettling;
        }));
    }

    test::CapturePrinter _cashierPrinter;
    Navigator _navigator;
    QLabel* _screen = new QLabel(QStringLiteral("register"));
    std::optional<QCoro::Task<>> _closed;
};

TEST_F(CustomerHubSheetTest, ListsASeedCustomerOnceTheTypedSearchRests)
{
    CustomerHubSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(textOf(sheet, QStringLiteral("customerHubTitle")), QStringLiteral("Customers"));

    child<KestroTextField>(sheet, QStringLiteral("customerSearchField"))->lineEdit()->setText(QStringLiteral("Imran"));
    _clock.advanceMs(299);
    // One millisecond before the rest is over, no tile for Imran exists.
    EXPECT_EQ(sheet->findChild<CustomerTile*>(QStringLiteral("customerTile_501")), nullptr);
    _clock.advanceMs(1);
    CustomerTile* tile = waitForTile(sheet, 501);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(child(tile, QStringLiteral("customerPassbook"))->isVisibleTo(tile));
    EXPECT_TRUE(child(tile, QStringLiteral("customerSettle"))->isVisibleTo(tile));
}

TEST_F(CustomerHubSheetTest, TheLaterSearchStaysOnScreenWhenAnEarlierOneAnswersLast)
{
    CustomerHubSheet* sheet = open();
    // Placed after the hub has opened and before the first search, so that the reply held back is
    // the one for Imran.
    const auto held = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/customers"));
    search(sheet, QStringLiteral("Imran"));
    ASSERT_TRUE(test::waitUntil(held.get(), &test::ReplyHold::requestHeld, [&] { return held->isHolding(); }));
    search(sheet, QStringLiteral("Ayesha"));
    waitForTile(sheet, 502);
    held->release();
    // The count is three, one more than the two searches typed here.
    waitForRequests(QStringLiteral("GET"), QStringLiteral("/customers"), 3);
    // One more full request is awaited, which leaves the late reply time to arrive before the
    // tiles are read.
    test::await(read(customerProvider).prefetchCustomers());

    const QList<CustomerTile*> tiles = sheet->findChild<CustomerTileList*>()->visibleTiles();
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(tiles[0]->customer().id, 502);
}

TEST_F(CustomerHubSheetTest, PassbookShowsTheLedgerAndTheStatementReachesThePrinterWithoutControlBytes)
{
    // Replaces the customer list before the hub opens, so the tile, the ledger and the slip all
    // get the name with the control byte in it.
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/customers"),
                      replyWith(200, {{"success", true}, {"data", {{"customers", Json::array({imranWithEscape()})}}}}));
    CustomerHubSheet* sheet = open();
    search(sheet, QStringLiteral("Imran"));
    test::tap(child(waitForTile(sheet, 501), QStringLiteral("customerPassbook")));
    EXPECT_EQ(textOf(sheet, QStringLiteral("customerHubTitle")), QStringLiteral("Passbook Ledger"));
    auto* entries = child<QListView>(sheet, QStringLiteral("ledgerEntries"));
    CustomerNotifier& customers = read(customerProvider);
    // The passbook opens before its entries are there, so the test waits for all three rows before
    // reading the first.
    ASSERT_TRUE(
        test::waitUntil(&customers, &CustomerNotifier::changed, [&] { return entries->model()->rowCount() == 3; }));
    EXPECT_EQ(static_cast<LedgerEntryModel*>(entries->model())->row(0).title, QStringLiteral("Part payment"));

    test::tap(child(sheet, QStringLiteral("statementSlipButton")));
    const QByteArray slip = nextPrintedJob();

    EXPECT_TRUE(slip.contains("Imran @Qureshi"));
    // The search is for the escape byte together with the name, because the slip's own printer
    // commands also contain escape bytes. The harmless "@" stays in the text.
    EXPECT_FALSE(slip.contains("\x1b@Qureshi"));
}

TEST_F(CustomerHubSheetTest, CashSettlementRecordsFillsTheDrawerAndPrintsItsReceipt)
{
    applySettings(Json::object(), {{"is_tax_enabled", true}, {"is_tax_inclusive", false}, {"cash_tax_rate", 16}});
    CustomerHubSheet* sheet = open();
    settleFromTile(sheet);
    // The button shows what the customer pays: 1250 and 16% tax of 200 make 1,450.00.
    EXPECT_EQ(child(sheet, QStringLiteral("recordSettlementButton"))->text(),
              QStringLiteral("Record Settlement & Collect Rs. 1,450.00"));

    test::tap(child(sheet, QStringLiteral("recordSettlementButton")));
    waitForView(sheet, CustomerHubView::settleSuccess);

    const QList<test::RecordedRequest> sent =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle"));
    ASSERT_EQ(sent.size(), 1);
    // The request carries the debt of 1250, not the 1450 collected; the tax is described by its
    // rate and mode.
    EXPECT_EQ(sent[0].json().at("amount"), 1250.0);
    EXPECT_EQ(sent[0].json().at("tax_rate"), 16.0);
    EXPECT_EQ(sent[0].json().at("tax_mode"), "exclusive");
    EXPECT_DOUBLE_EQ(drawerCash(), 5000 + 1450);
    EXPECT_EQ(textOf(sheet, QStringLiteral("settleSuccessHeading")), QStringLiteral("Settlement Recorded"));

    test::tap(child(sheet, QStringLiteral("printReceiptSlipButton")));
    EXPECT_FALSE(nextPrintedJob().isEmpty());
    test::tap(child(sheet, QStringLiteral("settleDoneButton")));
    EXPECT_TRUE(isClosed());
}

TEST_F(CustomerHubSheetTest, UnreachableBackEndQueuesTheSettlement)
{
    applySettings(Json::object(), {{"is_tax_enabled", true}, {"is_tax_inclusive", false}, {"cash_tax_rate", 16}});
    CustomerHubSheet* sheet = open();
    settleFromTile(sheet);
    // The link is cut after the form is open, because finding the customer's tile needs the back
    // end.
    goOffline();
    test::tap(child(sheet, QStringLiteral("recordSettlementButton")));
    waitForView(sheet, CustomerHubView::settleSuccess);

    EXPECT_EQ(textOf(sheet, QStringLiteral("settleSuccessHeading")), QStringLiteral("Settlement Queued (Offline)"));
    const QList<SqlRow> queued = outboxRows();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].value(QStringLiteral("action_type")).toString(), QStringLiteral("khata_settle"));
    // A queued settlement fills the drawer like a recorded one, since the cash has been taken
    // either way.
    EXPECT_DOUBLE_EQ(drawerCash(), 5000 + 1450);
}

// Wraps the awaited first load in a plain task that `test::await` can take.
QCoro::Task<> topologyLoaded(PrinterTopologyNotifier& topology)
{
    co_await topology.firstLoad();
}

// A settlement queued while the back end is away: the tender, the tax mode
// and the figures the success view and the slip must show for them.
struct QueuedSettlementCase {
    const char* name;
    Json tax;
    const char* tender;
    const char* amount;
    const char* collected;
    // The part that comes off the debt. With tax on top it is less than the sum collected; with
    // tax included the two are equal.
    const char* cleared;
    const char* salesTax; // empty: no tax row
    // What the drawer gains: the whole sum collected for cash, and 0 for a card.
    double drawerIncrease;
};

class QueuedSettlements : public CustomerHubSheetTest, public ::testing::WithParamInterface<QueuedSettlementCase> {
protected:
    // A two-column row of the 80 mm slip.
    static QString slipRow(const QString& label, const QString& value)
    {
        // Spaces fill the gap so that the value ends at the right edge. "Debt Cleared:" has 13
        // characters and "Rs. 1,000.00" has 12, which leaves 39 spaces of the 64 columns.
        constexpr qsizetype columns = 64;
        return label + QString(columns - label.size() - value.size(), u' ') + value;
    }
};

// What was collected, with the tax in it, as the back end would have answered
// had it been there: the drawer took the same.
TEST_P(QueuedSettlements, ShowAndPrintWhatWasCollectedWithItsTax)
{
    const QueuedSettlementCase& settlement = GetParam();
    applySettings(Json::object(), settlement.tax);
    CustomerHubSheet* sheet = open();
    settleFromTile(sheet);
    // Replaces the full debt of 1250 that was filled in when the form opened.
    child<KestroTextField>(sheet, QStringLiteral("settleAmountField"))
        ->lineEdit()
        ->setText(QString::fromLatin1(settlement.amount));
    test::tap(child(sheet, QStringLiteral("settleTender_") + QString::fromLatin1(settlement.tender)));
    test::await(topologyLoaded(read(printerTopologyProvider))); // the printers are known before the link goes
    goOffline();
    test::tap(child(sheet, QStringLiteral("recordSettlementButton")));
    waitForView(sheet, CustomerHubView::settleSuccess);

    ASSERT_EQ(textOf(sheet, QStringLiteral("settleSuccessHeading")), QStringLiteral("Settlement Queued (Offline)"));
    const QString collected = QString::fromLatin1(settlement.collected);
    const QString cleared = QString::fromLatin1(settlement.cleared);
    const QString salesTax = QString::fromLatin1(settlement.salesTax);
    EXPECT_EQ(textOf(sheet, QStringLiteral("settleSuccessCollected")), collected);
    EXPECT_EQ(textOf(sheet, QStringLiteral("settleSuccessCleared")), cleared);
    auto* tax = child<QLabel>(sheet, QStringLiteral("settleSuccessTax"));
    // The tax label exists even for an untaxed settlement and is merely hidden, so its visibility
    // is tested and not its presence.
    EXPECT_EQ(tax->isVisibleTo(sheet), !salesTax.isEmpty());
    if (!salesTax.isEmpty()) {
        EXPECT_EQ(tax->text(), salesTax);
    }
    EXPECT_DOUBLE_EQ(drawerCash(), 5000 + settlement.drawerIncrease);

    test::tap(child(sheet, QStringLiteral("printReceiptSlipButton")));
    // The printed bytes are read back into text lines, so whole rows can be compared, spacing
    // included.
    const QStringList slip = EscPosReader::read(nextPrintedJob()).lines;
    EXPECT_TRUE(slip.contains(slipRow(QStringLiteral("Debt Cleared:"), cleared))) << slip.join(u'\n').toStdString();
    EXPECT_TRUE(slip.contains(slipRow(QStringLiteral("TOTAL COLLECTED:"), collected)));
    const QString taxLabel = QStringLiteral("Sales Tax Assessed:");
    // Searches by the start of the line, so an untaxed slip fails with any tax row, whatever
    // amount it shows.
    const bool printsTax =
        std::any_of(slip.begin(), slip.end(), [&taxLabel](const QString& line) { return line.startsWith(taxLabel); });
    EXPECT_EQ(printsTax, !salesTax.isEmpty());
    if (!salesTax.isEmpty()) {
        EXPECT_TRUE(slip.contains(slipRow(taxLabel, salesTax)));
    }
}

// With tax on top, 1000 at 16% adds 160 and 1160 is collected, while 1000 comes off the debt. With
// tax included, 1160 already contains 1160 × 16 / 116 = 160, and the whole 1160 comes off. The
// card case adds 5%, or 50, and leaves the drawer as it was. The untaxed case collects just the
// 1000 and has no tax row.
INSTANTIATE_TEST_SUITE_P(
    Tenders, QueuedSettlements,
    ::testing::Values(
        QueuedSettlementCase{"CashWithTaxOnTop",
                             {{"is_tax_enabled", true}, {"is_tax_inclusive", false}, {"cash_tax_rate", 16}},
                             "cash",
                             "1000",
                             "Rs. 1,160.00",
                             "Rs. 1,000.00",
                             "Rs. 160.00",
                             1160},
        QueuedSettlementCase{"CashWithTaxIncluded",
                             {{"is_tax_enabled", true}, {"is_tax_inclusive", true}, {"cash_tax_rate", 16}},
                             "cash",
                             "1160",
                             "Rs. 1,160.00",
                             "Rs. 1,160.00",
                             "Rs. 160.00",
                             1160},
        QueuedSettlementCase{"CardWithTaxOnTop",
                             {{"is_tax_enabled", true}, {"is_tax_inclusive", false}, {"card_tax_rate", 5}},
                             "card",
                             "1000",
                             "Rs. 1,050.00",
                             "Rs. 1,000.00",
                             "Rs. 50.00",
                             0},
        QueuedSettlementCase{
            "CashUntaxed", {{"is_tax_enabled", false}}, "cash", "1000", "Rs. 1,000.00", "Rs. 1,000.00", "", 1000}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(CustomerHubSheetTest, RefusedSettlementShowsTheMessageAndQueuesNothing)
{
    CustomerHubSheet* sheet = open();
    settleFromTile(sheet);
    // The pattern covers the settlement path of any customer. It is set before the button is
    // tapped, so the first attempt is refused.
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/customers/*/khata/settle"),
                      replyWith(422, {{"success", false}, {"message", "Amount exceeds the open balance."}}));
    test::tap(child(sheet, QStringLiteral("recordSettlementButton")));
    // A refusal leaves the view where it is, so the error is what the test has to wait for.
    ASSERT_TRUE(test::waitUntil(&sheet->controller(), &CustomerHubController::changed,
                                [&] { return sheet->controller().state().settleError.has_value(); }));

    EXPECT_EQ(textOf(sheet, QStringLiteral("settleError")), QStringLiteral("Amount exceeds the open balance."));
    EXPECT_TRUE(outboxRows().isEmpty());
    EXPECT_DOUBLE_EQ(drawerCash(), 5000);
    // The refused sum hasn't been taken off the balance held in memory either.
    EXPECT_EQ(read(customerProvider).state().selectedCustomer->currentTabBalance, 1250);
}

TEST_F(CustomerHubSheetTest, ASettlementInFlightCannotBeDismissed)
{
    CustomerHubSheet* sheet = open();
    settleFromTile(sheet);
    // With the reply held, the settlement stays in progress for as long as the checks below need.
    const auto held = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle"));
    test::tap(child(sheet, QStringLiteral("recordSettlementButton")));
    ASSERT_TRUE(test::waitUntil(held.get(), &test::ReplyHold::requestHeld, [&] { return held->isHolding(); }));

    EXPECT_FALSE(child(sheet, QStringLiteral("customerHubClose"))->isEnabled());
    // A press near the corner, sent to the route itself and not to the sheet, tries to dismiss the
    // hub from outside.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(_navigator.topRoute(), &press);
    // Lets a close that was merely posted take effect, so that it can't slip past the check.
    test::runPostedEvents();
    EXPECT_FALSE(isClosed());

    held->release();
    waitForView(sheet, CustomerHubView::settleSuccess);
    // The attempts to close the hub neither lost the settlement nor sent it again.
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle")).size(), 1);
}

TEST_F(CustomerHubSheetTest, QuickCreateWithALimitAttachesTheNewcomerAndCloses)
{
    // Assigning a limit now needs a manager's PIN, and 5000 is the limit a new house account
    // starts with.
    applySettings({{"tab_require_manager_pin_for_limit_change", true}, {"tab_default_credit_limit", 5000}});
    CustomerHubSheet* sheet = open();
    test::tap(child(sheet, QStringLiteral("newCustomerButton")));
    test::runPostedEvents();
    // The dialog lies above the hub, so it is found on the top route.
    QWidget* dialog = _navigator.topRoute()->findChild<QWidget*>(QStringLiteral("quickCreateCustomerDialog"));
    ASSERT_NE(dialog, nullptr);
    child<KestroTextField>(dialog, QStringLiteral("customerNameField"))->setText(QStringLiteral("Usman Ali"));
    child<KestroTextField>(dialog, QStringLiteral("customerPhoneField"))->setText(QStringLiteral("03451234567"));
    test::tap(child(dialog, QStringLiteral("houseCreditSwitch")));
    test::tap(child(dialog, QStringLiteral("customerProfileSave")));
    // Saving with a credit limit brings up the PIN request first; the customer is created after it
    // is met.
    typeManagerPin(_navigator, QStringLiteral("credit_limit_assign"));
    CartNotifier& cart = read(cartProvider);
    // The customer reaches the cart at the end of the chain of PIN, request and reply, so this one
    // wait covers all of them.
    ASSERT_TRUE(test::waitUntil(&cart, &CartNotifier::changed, [&] { return cart.state().customer.has_value(); }));
    test::runPostedEvents();

    const QList<test::RecordedRequest> sent = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers"));
    ASSERT_EQ(sent.size(), 1);
    // The limit was not typed: it comes from the default in the settings, through the house credit
    // switch.
    EXPECT_EQ(sent[0].json().at("credit_limit"), 5000.0);
    EXPECT_EQ(sent[0].json().at("tab_enabled"), true);
    EXPECT_EQ(cart.state().customer->at("name"), "Usman Ali");
    EXPECT_TRUE(isClosed());
}

// A counter window and the tender of a settlement of the largest sum a
// cashier meets; the card brings the list of card terminals into the form.
struct SettleButtonCase {
    const char* name;
    QSize window;
    const char* tender;
    const char* label;
};

class SettleButtonInView : public CustomerHubSheetTest, public ::testing::WithParamInterface<SettleButtonCase> { };

TEST_P(SettleButtonInView, StaysWholeAndInPlaceWhenARefusalIsShownAboveIt)
{
    const SettleButtonCase& settlement = GetParam();
    _navigator.resize(settlement.window);
    // Both tenders get a tax rate, and two payment partners are supplied for the card form to
    // list.
    read(posSettingsProvider)
        .updateFromBootstrap(Json{{"settings", {{"card_machine_tracking", "optional"}}},
                                  {"tax", {{"is_tax_enabled", true}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}}},
                                  {"payment_partners",
                                   Json::array({{{"id", 7}, {"name", "Bank Alfalah POS"}, {"charge_percentage", 2}},
                                                {{"id", 8}, {"name", "Meezan Card Machine"}}})}});
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/customers/*/khata/settle"),
                      replyWith(422, {{"success", false}, {"message", "Amount exceeds the open balance."}}));
    CustomerHubSheet* sheet = open();
    settleFromTile(sheet);
    child<KestroTextField>(sheet, QStringLiteral("settleAmountField"))->setText(QStringLiteral("10642.82"));
    test::tap(child(sheet, QStringLiteral("settleTender_") + QString::fromLatin1(settlement.tender)));
    // Lets the layout settle after the change of tender, so that the position measured below is
    // final.
    test::runPostedEvents();

    QAbstractButton* record = child(sheet, QStringLiteral("recordSettlementButton"));
    // The amount of 10642.82 with 16% tax is 12345.6712, shown as 12,345.67 for cash; with 5% it
    // is 11174.961, shown as 11,174.96 for a card.
    EXPECT_EQ(record->text(), QStringLiteral("Record Settlement & Collect ") + QString::fromLatin1(settlement.label));
    EXPECT_TRUE(isWhollyInView(record));
    // Taken before the refusal, to be compared with the place of the button once the message is
    // shown.
    const QPoint placed = record->mapTo(&_navigator, QPoint(0, 0));

    test::tap(record);
    ASSERT_TRUE(test::waitUntil(&sheet->controller(), &CustomerHubController::changed,
                                [&] { return sheet->controller().state().settleError.has_value(); }));
    test::runPostedEvents();
    // The message must be in full view too; a button that keeps its place by pushing the message
    // out of sight would fail here.
    EXPECT_TRUE(isWhollyInView(child<QLabel>(sheet, QStringLiteral("settleError"))));
    EXPECT_TRUE(isWhollyInView(record));
    EXPECT_EQ(record->mapTo(&_navigator, QPoint(0, 0)), placed);
}

// Each tender is tried in both window sizes, as the card form needs more room and the smaller
// window offers less.
INSTANTIATE_TEST_SUITE_P(
    CounterWindows, SettleButtonInView,
    ::testing::Values(SettleButtonCase{"CashAt1280x800", QSize(1280, 800), "cash", "Rs. 12,345.67"},
                      SettleButtonCase{"CashAt1024x768", QSize(1024, 768), "cash", "Rs. 12,345.67"},
                      SettleButtonCase{"CardAt1280x800", QSize(1280, 800), "card", "Rs. 11,174.96"},
                      SettleButtonCase{"CardAt1024x768", QSize(1024, 768), "card", "Rs. 11,174.96"}),
    test::paramCaseName<SettleButtonCase>);

} // namespace
