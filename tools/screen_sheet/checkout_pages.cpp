/*
 * Builds the list of checkout pages for the screen sheet: the payment stage in various states, the
 * manager dialog, and the success stages for a sale and a kitchen round. Each page holds a
 * function that makes its widget when called, so nothing is constructed while the list itself is
 * put together. The payment and manager pages each create a session with its own terminal,
 * container and ticket, drive the real controllers into the wanted state, and return the widget in
 * a frame or on a screen. The success pages need no session and work from fixed results and the
 * shared clock. The session owner and the clock are captured by pointer and reference, so both
 * must outlive the pages.
 */
#include "sheet_pages.h"

#include "sheet_backdrop.h"
#include "sheet_terminal.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/constants/tenders.h"
#include "core/models/menu_item.h"
#include "core/state/provider_container.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/clock.h"
#include "pos/presentation/components/manager_pin_dialog.h"
#include "pos/presentation/screens/checkout/checkout_drawer_stage.h"
#include "pos/presentation/screens/checkout/checkout_stages.h"
#include "pos/presentation/screens/checkout/checkout_success_stage.h"
#include "pos/presentation/screens/checkout/discounts_accordion.h"
#include "pos/presentation/screens/checkout/kitchen_success_stage.h"
#include "pos/presentation/screens/checkout/manual_discount_panel.h"
#include "pos/presentation/screens/register/register_top_bar_model.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/local_settings_repository.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

namespace {

// The settings, tax, card terminals and staff (two managers) of the sheet's branch.
Json branchBootstrap()
{
    const auto member = [](qint64 id, const char* name, const char* role) {
        return Json{{"id", id}, {"name", name}, {"role", role}};
    };
    // Cash and card carry different tax rates, so the chosen tender matters to the amounts. The
    // tenant id must stay equal to the one the session caches this under and gives its terminal.
    return Json{{"tenant_id", 12},
                {"settings", Json{{"card_machine_tracking", "enforced"}}},
                {"tax", Json{{"is_tax_enabled", true}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}}},
                {"payment_partners",
                 Json::array({Json{{"id", 1}, {"name", "Card Machine A"}, {"charge_percentage", 0}},
                              Json{{"id", 2}, {"name", "Card Machine B"}, {"charge_percentage", 2.5}}})},
                {"staff",
                 Json::array({member(7, "Bilal Ahmed", "Cashier"), member(3, "Sana Raza", "Manager"),
                              member(4, "Usman Ali", "Owner")})}};
}

// The flag changes the name together with the tab setting, so the two credit cases can be told
// apart on the pictures.
Json houseCreditCustomer(bool isEnabled)
{
    // The limit less the balance leaves 5000 - 1250 = 3750 to spend. The credit pages choose their
    // tickets around that figure.
    return Json{{"id", 501},
                {"name", isEnabled ? "Imran Qureshi" : "Ayesha Malik"},
                {"telephone", "03001234567"},
                {"tab_enabled", isEnabled},
                {"credit_limit", 5000.0},
                {"current_tab_balance", 1250.0}};
}

// Fills in just the id, name and price; everything else keeps the defaults of the model.
MenuItem item(qint64 id, const char* name, double price)
{
    MenuItem menuItem;
    menuItem.id = id;
    menuItem.name = QString::fromUtf8(name);
    menuItem.price = price;
    return menuItem;
}

// A back end that answers only a WhatsApp approval request (id 42, still
// pending); every other call fails at once as a dropped connection.
class ApprovalsOnlyApi : public ApiClient {
public:
    // The checks run from the narrowest to the catch-all, and a request that matches neither path
    // ends in the exception. As this is a coroutine, the exception reaches the caller when it
    // awaits the task, as a real network failure would.
    QCoro::Task<Json> send(ApiRequest request) override
    {
        if (request.method == QLatin1String("POST") && request.path == QLatin1String("/approvals")) {
            co_return Json{{"approval_id", 42}, {"expires_in_seconds", 96}};
        }
        // The trailing slash keeps this apart from the creating request above. The answer never
        // changes, so asking again cannot move the dialog out of its waiting state.
        if (request.path.startsWith(QLatin1String("/approvals/"))) {
            co_return Json{{"status", "pending"}};
        }
        HttpFailure failure;
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
    }
};

// One ticket at the checkout for one picture. It stays until the sheet ends:
// the stages drawn from it leave work running that must find it there.
class CheckoutSession : public QObject {
public:
    // The owner becomes the QObject parent and deletes the session, so callers create it with new
    // and never delete it.
    explicit CheckoutSession(QObject* owner)
        : QObject(owner)
        , _terminal(Json{{"pos_tenant_id", 12}, {"pos_location_id", 1}, {"pos_terminal_id", "1"}}, _api, true)
    {
        const Json bootstrap = branchBootstrap();
        // The bootstrap is cached before the staff are loaded, because a request for staff would
        // fail with this back end. Each waitFor runs an event loop until its task is done, so the
        // constructor returns with the data in place.
        QCoro::waitFor(_container.read(localSettingsRepositoryProvider).cacheBootstrap(bootstrap, 12));
        QCoro::waitFor(auth().loadStaff());
        _container.read(posSettingsProvider).updateFromBootstrap(bootstrap);
        cart().setTaxFromBootstrap(bootstrap.at("tax"));
        // One dish at 1450 and two breads at 150 make a subtotal of 1750, the starting ticket of
        // every session.
        cart().addItem(item(101, "Chicken Karahi", 1450));
        cart().addItem(item(301, "Garlic Naan", 150), {}, std::nullopt, 2);
    }

    ProviderContainer& container() { return _container; }
    AuthNotifier& auth() { return _container.read(authProvider); }
    CartNotifier& cart() { return _container.read(cartProvider); }

private:
    // The order of these three members matters: the terminal is constructed with the api client,
    // and the container reference is taken from the terminal. Destruction runs the other way, so
    // the api client outlives the terminal.
    ApprovalsOnlyApi _api;
    SheetTerminal _terminal;
    ProviderContainer& _container = _terminal.container();
};

// Adding the content to the layout makes it a child of the frame, so the returned pointer owns
// both.
std::unique_ptr<QWidget> framed(QWidget* content, QSize size)
{
    auto frame = std::make_unique<QWidget>();
    frame->resize(size);
    auto* layout = new QVBoxLayout(frame.get());
    // The picture's size is fixed: the window never follows its content's hints.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Without margins the content gets the whole of the given size.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}

// The register of a wide window reduced to what frames its cart panel: the top
// bar's strip and the panel's place at the right, in the theme's colours.
class RegisterFrame : public QWidget {
public:
    // Takes over the panel: the row has no parent widget at first, and adding it to the column
    // makes the panel a child of this frame.
    RegisterFrame(QWidget* panel, QSize window)
    {
        resize(window);
        auto* column = new QVBoxLayout(this);
        column->setSizeConstraint(QLayout::SetNoConstraint);
        // The extra pixel leaves room for the border line painted under the top bar; the paint
        // code uses the same offset.
        column->setContentsMargins(0, RegisterLayout::topBarHeight + 1, 0, 0);
        auto* row = new QHBoxLayout();
        // The stretch takes all width the panel does not need, which pushes the panel to the right
        // edge.
        row->addStretch(1);
        panel->setFixedWidth(RegisterLayout::panelWidth);
        row->addWidget(panel);
        column->addLayout(row, 1);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        // Looked up at each paint rather than stored, so the colours are those in force for this
        // widget when it is drawn.
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        // The background goes down first and the strips are painted over it, so this order must be
        // kept.
        painter.fillRect(rect(), colors.background);
        painter.fillRect(QRect(0, 0, width(), RegisterLayout::topBarHeight), colors.surface);
        painter.fillRect(QRect(0, RegisterLayout::topBarHeight, width(), 1), colors.border);
        // The rectangle starts below the top bar yet has the full height of the frame, so it runs
        // past the bottom edge, where painting is clipped.
        const QRect panel(width() - RegisterLayout::panelWidth, RegisterLayout::topBarHeight + 1,
                          RegisterLayout::panelWidth, height());
        painter.fillRect(panel, colors.surface);
        // The dividing line lies one pixel to the left of the panel's place, so the stage widget
        // does not cover it.
        painter.fillRect(QRect(panel.left() - 1, panel.top(), 1, panel.height()), colors.border);
    }
};

// A stage of the cart panel where the register of a wide window shows it, or
// in a narrow window's ticket drawer of its own size.
std::unique_ptr<QWidget> inCartPanel(QWidget* stage, QSize window, std::optional<QSize> drawer)
{
    // A drawer size replaces the window size altogether; the window counts only for the register
    // frame.
    if (drawer.has_value()) {
        return framed(stage, *drawer);
    }
    return std::make_unique<RegisterFrame>(stage, window);
}

using Arrange = void (*)(CheckoutSession& session, CheckoutDrawerStage& stage);

CheckoutDrawerStage* checkoutStage(CheckoutSession& session)
{
    // The cast is unchecked and relies on the factory making exactly this type. The callbacks do
    // nothing, so closing or finishing leads nowhere. The stage has no owner here until the caller
    // puts it in a frame.
    return static_cast<CheckoutDrawerStage*>(CheckoutStages::makeCheckoutDrawerStage(
        session.container(), [] {}, [](auto&) {}));
}

// Arranges the stage before it is framed or shown, unlike the variant below, which shows it first.
// An empty size means the register's cart panel.
SheetPage drawer(QObject* sessions, const char* name, std::optional<QSize> drawer, Arrange arrange)
{
    return SheetPage{QString::fromLatin1(name),
                     [sessions, drawer, arrange](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         // Made anew whenever the page is built, so changes to one ticket cannot
                         // leak into another page.
                         auto* session = new CheckoutSession(sessions);
                         CheckoutDrawerStage* stage = checkoutStage(*session);
                         arrange(*session, *stage);
                         return inCartPanel(stage, window, drawer);
                     },
                     drawer.has_value()};
}

// The stage in the register's cart panel as the cashier meets it: opened on
// cash with the exact amount, its body scrolled to the cash pad, then moved on
// by `arrange`.
SheetPage openedOnCash(QObject* sessions, const char* name, Arrange arrange)
{
    return SheetPage{QString::fromLatin1(name),
                     [sessions, arrange](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         auto* session = new CheckoutSession(sessions);
                         CheckoutDrawerStage* stage = checkoutStage(*session);
                         std::unique_ptr<QWidget> panel = inCartPanel(stage, window, std::nullopt);
                         // Must be set before show: the widget then goes through showing and
                         // layout as usual without a window appearing on the screen.
                         panel->setAttribute(Qt::WA_DontShowOnScreen);
                         panel->show();
                         panel->grab(); // the first frame, after which the stage opens
                         // Several turns rather than one, because work handled in one turn may
                         // post more for the next.
                         for (int turn = 0; turn < 3; ++turn) {
                             QApplication::processEvents();
                         }
                         arrange(*session, *stage);
                         return panel;
                     }};
}

using Steer = void (*)(ManagerPinDialogController& controller);

const char* const percentDiscount = "Authorize 15% discount (15.0% exceeds cashier threshold of 10%)";
// The longest a register writes: a fixed discount just under the policy cap.
const char* const longestDescription = "Authorize Rs. 2999.00 discount (Rs. 2999 exceeds cashier threshold of Rs. 500)";

// The controller is steered before the dialog is pushed on the navigator, so the dialog is already
// in its final state when the screen is built.
SheetPage managerDialog(QObject* sessions, const char* name, const char* description, Steer steer)
{
    return SheetPage{
        QString::fromLatin1(name),
        [sessions, description, steer](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
            auto* session = new CheckoutSession(sessions);
            ProviderContainer& container = session->container();
            // These come from the session's container, which is why the session is parented to the
            // long-lived owner and not tied to this function.
            const ManagerPinDialogServices services{container.read(authRepositoryProvider),
                                                    container.read(authProvider), container.read(posSettingsProvider),
                                                    container.read(connectivityStatusProvider),
                                                    container.read(clockProvider)};
            // Created without a parent; it is handed to the route when the navigator callback
            // runs.
            auto* dialog = new ManagerPinDialog(
                {QString::fromUtf8(description), QStringLiteral("discount_tier1_override"), 300, false}, services);
            steer(dialog->controller());
            return screenWith(theme, window, [dialog](Navigator& navigator) {
                navigator.push(new DialogRoute(dialog, ManagerPinDialog::dialogOptions()));
            });
        }};
}

void typeTwoDigits(ManagerPinDialogController& controller)
{
    // No confirmation follows, so the picture shows the entry with just these digits typed.
    controller.onDigit(QStringLiteral("4"));
    controller.onDigit(QStringLiteral("8"));
}

void chooseSupervisor(ManagerPinDialogController& controller)
{
    // Stops after the button press and picks nobody, which leaves the choice of supervisor open.
    controller.onWhatsAppApprovalPressed();
}

void awaitApproval(ManagerPinDialogController& controller)
{
    // Needs a loaded staff list with at least one manager, since first() must not be called on an
    // empty list. The session's constructor sees to that.
    QCoro::waitFor(controller.dispatchWhatsAppApproval(controller.state().managers.first()));
}

CheckoutResult cashSale()
{
    // The amounts fit the session's ticket: 1750 less 175 is 1575, 16 percent of that is 252, and
    // together they make 1827. From 2000 tendered, 173 goes back. Change one and the others must
    // follow.
    CheckoutResult result;
    result.orderId = 1042;
    result.orderNumber = QStringLiteral("INV-2025-001042");
    result.subtotal = 1750;
    result.discountAmount = 175;
    result.taxAmount = 252;
    result.posFee = 1;
    result.total = 1827;
    result.paymentMethod = Tenders::cash;
    result.amountTendered = 2000;
    result.changeDue = 173;
    return result;
}

// A print that is still running when the page is drawn; it ends with the
// sheet's clock (OwnerGone) rather than never.
QCoro::Task<PrintDispatchResult> neverAnswers(const Clock& clock)
{
    // The clock is held by reference across the suspension, so it must live as long as the
    // coroutine does.
    co_await clock.sleep(std::chrono::hours(1));
    co_return PrintDispatchResult::notConfigured(QString(), QString(), PrinterRoleSlot::kitchen);
}

QCoro::Task<PrintDispatchResult> printed()
{
    // Nothing here suspends, so the task is complete as soon as it is called and waiting for it
    // returns at once.
    DiscoveredPrinter printer;
    printer.name = QStringLiteral("Pass");
    co_return PrintDispatchResult::success(QStringLiteral("Kitchen"), printer, QByteArray("x"),
                                           PrinterRoleSlot::kitchen);
}

SheetPage checkoutSuccess(const Clock& clock, const char* name, bool isPrinting)
{
    return SheetPage{
        QString::fromLatin1(name), [&clock, isPrinting](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
            // The stage gets a factory rather than a finished controller. The lambda refers to the
            // caller's clock itself, not to the parameter, so it stays valid after this function
            // returns.
            auto make = [&clock](QWidget*) {
                return std::make_unique<CheckoutSuccessController>(
                    cashSale(), 15, clock, [&clock](PrintOrderType) { return neverAnswers(clock); }, [] {});
            };
            auto* stage = new CheckoutSuccessStage(make, clock);
            // Called by hand, and before any print is started, so the controller is past its first
            // frame whenever the picture is taken.
            stage->controller().firstFrame();
            if (isPrinting) {
                // Deliberately not waited for: the print callback sleeps for an hour, and waiting
                // would hold up the sheet.
                stage->controller().printDocument(PrintOrderType::receipt);
            }
            return inCartPanel(stage, window, std::nullopt);
        }};
}

SheetPage kitchenSuccess(const Clock& clock, const char* name, bool isPrinted)
{
    return SheetPage{QString::fromLatin1(name),
                     [&clock, isPrinted](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         // Unlike the checkout stage, this one takes a finished controller, and
                         // the move hands over its ownership.
                         auto controller = std::make_unique<KitchenSuccessController>(
                             KitchenRoundOutcome{57, QStringLiteral("A12"), 2, 3, QStringLiteral("T4")}, 15, clock,
                             [] { return printed(); }, [] {});
                         auto* stage = new KitchenSuccessStage(std::move(controller), clock);
                         stage->controller().firstFrame();
                         if (isPrinted) {
                             // Waiting is fine here because the print callback finishes at once;
                             // the page then shows the outcome rather than a running print.
                             QCoro::waitFor(stage->controller().printTokens());
                         }
                         return inCartPanel(stage, window, std::nullopt);
                     }};
}

void expandDiscounts(CheckoutSession& session, CheckoutDrawerStage& stage)
{
    // Found by object name and used without a null check, so renaming the widget in the stage
    // breaks this page at run time, not at compile time.
    auto* accordion = stage.findChild<DiscountsAccordion*>(QStringLiteral("discountsAccordion"));
    accordion->controller().toggleExpanded();
    // Put straight into the cart, so no request is needed; the second code below goes through the
    // controller as typed input would.
    session.cart().applyCoupon(AppliedCoupon{QStringLiteral("SAVE10"), 10, QStringLiteral("P")});
    QCoro::waitFor(accordion->controller().applyCouponCode(QStringLiteral("expired5")));
    auto* manual = stage.findChild<ManualDiscountPanel*>(QStringLiteral("manualDiscountPanel"));
    // The mode is set before the amounts, so both are taken as fixed sums and not as percentages.
    manual->controller().setMode(QStringLiteral("fixed"));
    QCoro::waitFor(manual->controller().applyDiscount(100));
    // Far above the starting subtotal of 1750, while the 100 before it is well within it. Being
    // the last attempt, it determines what the panel is left showing.
    QCoro::waitFor(manual->controller().applyDiscount(5000));
}

} // namespace

QList<SheetPage> SheetPages::checkout(QObject& sessions, const Clock& clock)
{
    // The ticket drawer of a window narrower than a counter's.
    const QSize sheet(800, 880);
    // Left empty on purpose: no drawer size means the stage is drawn in the register's cart panel
    // at the window's size.
    const std::optional<QSize> panel;
    return {
        drawer(&sessions, "checkout_cash", panel,
               [](CheckoutSession&, CheckoutDrawerStage& stage) {
                   stage.controller().pressDigit(QStringLiteral("2"));
                   stage.controller().pressDigit(QStringLiteral("0"));
               }),
        drawer(&sessions, "checkout_cash_wide", sheet, [](CheckoutSession&, CheckoutDrawerStage&) {}),
        drawer(&sessions, "checkout_card", panel,
               [](CheckoutSession&, CheckoutDrawerStage& stage) {
                   stage.controller().selectTender(Tenders::card);
                   // The id, name and charge repeat the second card machine of the branch
                   // bootstrap and should be changed together with it.
                   stage.controller().tapPartner(PaymentPartnerModel{2, QStringLiteral("Card Machine B"), 2.5});
               }),
        openedOnCash(
            &sessions, "checkout_card_after_cash",
            [](CheckoutSession&, CheckoutDrawerStage& stage) { stage.controller().selectTender(Tenders::card); }),
        drawer(&sessions, "checkout_card_required", panel,
               [](CheckoutSession&, CheckoutDrawerStage& stage) {
                   stage.controller().selectTender(Tenders::card);
                   // Submits with no card machine chosen while the branch settings enforce
                   // tracking, and waits so that the response is on the picture.
                   QCoro::waitFor(stage.controller().submit());
               }),
        drawer(&sessions, "checkout_credit_no_customer", panel,
               [](CheckoutSession&, CheckoutDrawerStage& stage) { stage.controller().selectTender(Tenders::khata); }),
        drawer(&sessions, "checkout_credit_not_enabled", panel,
               [](CheckoutSession& session, CheckoutDrawerStage& stage) {
                   // The customer is attached before the tender is selected, so the stage meets
                   // the credit tender with the customer already known.
                   session.cart().attachCustomer(houseCreditCustomer(false));
                   stage.controller().selectTender(Tenders::khata);
               }),
        drawer(&sessions, "checkout_credit_over_limit", panel,
               [](CheckoutSession& session, CheckoutDrawerStage& stage) {
                   session.cart().attachCustomer(houseCreditCustomer(true));
                   // Two more dishes raise the subtotal from 1750 to 4650, which is over the 3750
                   // left on the tab even before tax.
                   session.cart().addItem(item(101, "Chicken Karahi", 1450), {}, std::nullopt, 2);
                   stage.controller().selectTender(Tenders::khata);
               }),
        openedOnCash(&sessions, "checkout_credit_after_cash",
                     [](CheckoutSession& session, CheckoutDrawerStage& stage) {
                         session.cart().attachCustomer(houseCreditCustomer(true));
                         stage.controller().selectTender(Tenders::khata);
                     }),
        drawer(&sessions, "checkout_credit_authorized", sheet,
               [](CheckoutSession& session, CheckoutDrawerStage& stage) {
                   // The unchanged ticket stays within the tab: 1750 is 2030 even with 16 percent
                   // tax, against 3750 left.
                   session.cart().attachCustomer(houseCreditCustomer(true));
                   stage.controller().selectTender(Tenders::khata);
               }),
        drawer(&sessions, "checkout_discounts", panel, expandDiscounts),
        drawer(&sessions, "checkout_discounts_wide", sheet, expandDiscounts),
        managerDialog(&sessions, "manager_pin", percentDiscount, typeTwoDigits),
        managerDialog(&sessions, "manager_select", percentDiscount, chooseSupervisor),
        managerDialog(&sessions, "manager_waiting", percentDiscount, awaitApproval),
        managerDialog(&sessions, "manager_pin_longest", longestDescription, typeTwoDigits),
        managerDialog(&sessions, "manager_select_longest", longestDescription, chooseSupervisor),
        managerDialog(&sessions, "manager_waiting_longest", longestDescription, awaitApproval),
        checkoutSuccess(clock, "success_checkout_counting", false),
        checkoutSuccess(clock, "success_checkout_printing", true),
        kitchenSuccess(clock, "success_kitchen_counting", false),
        kitchenSuccess(clock, "success_kitchen_printed", true),
    };
}
