/*
 * Builds pictures of the customer hub and its dialogs in chosen states, using canned answers in
 * place of a back end. Each page starts a CustomerSession, opens the hub over an empty register
 * screen, waits for the hub's first search and applies the branch settings. It then drives the
 * hub's controller or pushes a dialog on top. Sessions are children of the object passed to
 * SheetPages::customers(), so they outlive the pictures they feed. The order matters, because the
 * later steps read search results and settings that the earlier ones put in place.
 */
#include "sheet_pages.h"

#include "sheet_backdrop.h"

#include "sheet_terminal.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/api_request.h"
#include "core/state/provider_container.h"
#include "pos/presentation/screens/customers/customer_hub_sheet.h"
#include "pos/presentation/screens/customers/customer_khata_otp_controller.h"
#include "pos/presentation/screens/customers/customer_khata_otp_dialog.h"
#include "pos/presentation/screens/customers/customer_profile_controller.h"
#include "pos/presentation/screens/customers/customer_profile_dialog.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/sheet_route.h"

#include <QApplication>
#include <QLabel>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace {

// Uses the key names of a back-end answer, so the result can go through CustomerModel::fromJson()
// as well as through a canned reply. The payment terms are 30 days for everyone.
Json customer(qint64 id, const char* name, const char* telephone, bool tabEnabled, double limit, double balance)
{
    return Json{{"id", id},
                {"name", name},
                {"telephone", telephone},
                {"tab_enabled", tabEnabled},
                {"credit_limit", limit},
                {"current_tab_balance", balance},
                {"payment_terms_days", 30}};
}

// A branch's regulars: one owing within the limit, one over it, one without a tab.
Json regulars()
{
    // Owes 1250 of 5000, so 3750 of the limit is left. He comes first in the list, which makes him
    // the one regular() falls back to.
    Json imran = customer(501, "Imran Qureshi", "03001234567", true, 5000, 1250);
    imran["formatted_telephone"] = "0300-1234567";
    // Kamran owes 6200 against 5000 and is 1200 over; Ayesha has no tab, so her limit and balance
    // are both 0.
    return Json::array({imran, customer(504, "Kamran Bhatti", "03334567812", true, 5000, 6200),
                        customer(502, "Ayesha Malik", "03214567890", false, 0, 0)});
}

// Newest entry first. The sums agree with Imran's balance: charges of 580 and 1160 make 1740, less
// the 490 paid leaves 1250. Change one side and the passbook no longer matches the directory.
Json ledger()
{
    const auto entry = [](qint64 id, const char* type, double amount, const char* method, const char* notes,
                          const char* at) {
        Json made{{"id", id},         {"type", type},
                  {"amount", amount}, {"payment_method", method},
                  {"created_at", at}, {"staff_name", "Bilal Ahmed"}};
        // Leaves the key out when there are no notes. Building a JSON string from a null pointer
        // is not allowed, so the test has to come before the assignment.
        if (notes != nullptr) {
            made["notes"] = notes;
        }
        return made;
    };
    return Json::array({entry(78, "settlement", 490, "cash", "Part payment", "2025-03-01T13:00:00"),
                        entry(77, "charge", 580, "khata", nullptr, "2025-02-27T20:15:00"),
                        entry(76, "charge", 1160, "khata", nullptr, "2025-02-20T21:05:00")});
}

// The back end as the pictures need it: the regulars (or nobody), a ledger, a
// recorded settlement and a customer approval on its way; nothing else.
class CannedApi : public ApiClient {
public:
    // Changes the answer of the customer list and nothing else; the other paths reply the same in
    // both modes.
    enum class Mode { regulars, nobody };

    explicit CannedApi(Mode mode)
        : _mode(mode)
    {
    }

    // Chooses the answer by path alone; what else the request carries is not looked at. The tests
    // run from top to bottom and the first match wins, so a narrow path must stand above a wider
    // one.
    QCoro::Task<Json> send(ApiRequest request) override
    {
        const QString& path = request.path;
        // An exact match, so paths that go on with a customer's number fall through to the tests
        // below. The search text plays no part: in the regulars mode each search returns the same
        // three.
        if (path == QStringLiteral("/customers")) {
            co_return data({{"customers", _mode == Mode::nobody ? Json::array() : regulars()}});
        }
        if (path.endsWith(QStringLiteral("/khata/ledger"))) {
            co_return data({{"entries", ledger()}});
        }
        if (path.endsWith(QStringLiteral("/khata/settle"))) {
            // Fits paying off Imran in cash: 1250 plus 16 percent tax, which is 200, makes 1450
            // and leaves 0 owing. The reply is the same whatever sum or customer was sent.
            co_return data({{"transaction_id", 79},
                            {"amount_collected", 1450.0},
                            {"base_settled", 1250.0},
                            {"tax_amount", 200.0},
                            {"new_balance", 0.0}});
        }
        // Must stand before the suffix test below, which this path would also pass. The approval
        // number is the one the /approvals/ answer repeats.
        if (path == QStringLiteral("/customers/501/khata/auth/request")) {
            co_return data({{"approval_id", 315}, {"timeout", 60}});
        }
        if (path.endsWith(QStringLiteral("/khata/auth/request"))) {
            // Still wrapped as a success, but with a message and no approval number. This is the
            // answer customer 504 gets in the refused picture.
            co_return data({{"message", "Customer has no WhatsApp number on file."}});
        }
        // A regular by its number, or by the temporary number of the page that
        // shows one registered while offline.
        for (Json regular : regulars()) {
            // The loop holds a copy of each regular, so the number can be changed below without
            // touching the list. For 501 both "/customers/501" and "/customers/-501" match.
            const qint64 id = regular.at("id").get<qint64>();
            for (const qint64 number : {id, -id}) {
                if (path == QStringLiteral("/customers/%1").arg(number)) {
                    // The reply carries the number that was asked for, so a page opened under -501
                    // gets -501 back and not the positive one.
                    regular["id"] = number;
                    co_return data({{"customer", regular}});
                }
            }
        }
        if (path.startsWith(QStringLiteral("/approvals/"))) {
            // Stays pending however often it is asked, which keeps the approval dialog waiting.
            // Unlike the answers above, it goes out without the success and data wrapper.
            co_return Json{{"approval_id", 315}, {"status", "pending"}};
        }
        // Nothing else answers: the sign-in state keeps what it has.
        HttpFailure failure;
        // Reported as a failed connection. Being thrown inside a coroutine, it reaches the caller
        // when the task is awaited.
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
    }

private:
    // Wraps a body as {"success": true, "data": ...}, the form shared by the customer replies.
    static Json data(Json body) { return Json{{"success", true}, {"data", std::move(body)}}; }

    Mode _mode;
};

// One terminal's customers for one picture, over a database in the sheet's
// own data folder. It stays until the sheet ends: what its screens start may
// still be running when the picture is taken.
class CustomerSession : public QObject {
public:
    // The owner becomes the QObject parent and deletes the session, so callers create it with new
    // and do not free it.
    CustomerSession(CannedApi::Mode mode, QObject* owner)
        : QObject(owner)
        , _api(mode)
        , _terminal(Json{{"pos_tenant_id", 12},
                         {"pos_tenant_subdomain", "karahicorner"},
                         {"pos_location_id", 1},
                         {"pos_terminal_id", "1"}},
                    _api)
    {
        // Runs the event loop until the search has answered, so the results regular() reads are
        // there when the constructor returns. By then the members are set up, including the
        // container that customers() goes through.
        QCoro::waitFor(customers().searchCustomers(QString()));
    }

    ProviderContainer& container() { return _container; }

    // The branch's settings: house credit on, tax on, card terminals enforced.
    // Applied once the sign-in state has settled, which publishes its own.
    void applySettings()
    {
        // The cash rate of 16 is the one the canned settlement is worked out with, so the two must
        // change together. The second payment partner has no charge percentage, which gives the
        // pages one entry with the key and one without.
        _container.read(posSettingsProvider)
            .updateFromBootstrap(Json{{"settings",
                                       {{"tab_default_credit_limit", 5000},
                                        {"card_machine_tracking", "enforced"},
                                        {"tab_require_manager_pin_for_limit_change", true}}},
                                      {"tax", {{"is_tax_enabled", true}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}}},
                                      {"payment_partners",
                                       Json::array({{{"id", 7}, {"name", "Bank Alfalah POS"}, {"charge_percentage", 2}},
                                                    {{"id", 8}, {"name", "Meezan Card Machine"}}})},
                                      {"location", {{"name", "Gulberg Branch"}}}});
    }
    CustomerNotifier& customers() { return _container.read(customerProvider); }
    // Looks in the latest search results and returns a copy, which a caller may change freely. A
    // number that is not there, or an empty result, gives Imran built from the canned data and not
    // an error.
    CustomerModel regular(qint64 id)
    {
        for (const CustomerModel& found : customers().state().searchResults) {
            if (found.id == id) {
                return found;
            }
        }
        return CustomerModel::fromJson(regulars()[0]);
    }

private:
    // The order of these members matters: the terminal is constructed with the API, and the
    // container reference is taken from the terminal. Members are set up in the order declared, so
    // moving one up would use another before it exists.
    CannedApi _api;
    SheetTerminal _terminal;
    ProviderContainer& _container = _terminal.container();
};

// Shows the page offscreen until the hub's first search (started once its
// first frame is drawn) has answered, so the picture shows its answer.
void settleFirstSearch(Navigator& navigator, CustomerSession& session)
{
    // Has to be set before show(), or the window would appear on the screen.
    navigator.setAttribute(Qt::WA_DontShowOnScreen);
    navigator.show();
    navigator.grab(); // the first frame
    // Delivers the events the first frame has queued, so a search started from there is under way
    // before its state is read.
    QApplication::processEvents();
    CustomerNotifier& customers = session.customers();
    // The state is tested before each wait, so a search that is already finished does not block.
    // The signal may report some other change, hence a loop and not a single wait.
    while (customers.state().isSearching) {
        QCoro::waitFor(qCoro(&customers, &NotifierBase::changed));
    }
    session.applySettings();
}

// The hub open over the register, brought to a view by `arrange`.
SheetPage hub(QObject* sessions, const char* name, CannedApi::Mode mode,
              void (*arrange)(CustomerSession& session, CustomerHubController& hub))
{
    // Returns a description; the work happens when the inner function is called, and each call
    // makes a session of its own. It captures the `sessions` pointer, so that object must still
    // exist then. `arrange` is a plain function pointer, which a lambda fits only if it captures
    // nothing.
    return SheetPage{QString::fromLatin1(name),
                     [sessions, mode, arrange](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
                         auto* session = new CustomerSession(mode, sessions);
                         // The pointer is kept because the sheet's controller is needed again
                         // after the sheet has gone into its route.
                         auto* sheet = new CustomerHubSheet(customerHubDependencies(session->container()));
                         auto navigator = screenWith(theme, window, [](Navigator&) {});
                         SheetOptions options;
                         options.maxHeightFraction = CustomerHubSheet::maxHeightFraction;
                         navigator->push(new SheetRoute(sheet, options));
                         settleFirstSearch(*navigator, *session);
                         // Runs after the first search and the settings are in place, so it can
                         // look up regulars and open views straight away.
                         arrange(*session, sheet->controller());
                         return navigator;
                     }};
}

// A dialog over the hub.
SheetPage overHub(QObject* sessions, const char* name, QWidget* (*make)(CustomerSession& session))
{
    // Like hub(), but with the regulars as the fixed mode and without touching the hub's
    // controller. `make` is called once the hub has settled, and its dialog is pushed above the
    // sheet.
    return SheetPage{
        QString::fromLatin1(name), [sessions, make](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
            auto* session = new CustomerSession(CannedApi::Mode::regulars, sessions);
            auto navigator = screenWith(theme, window, [](Navigator&) {});
            SheetOptions options;
            options.maxHeightFraction = CustomerHubSheet::maxHeightFraction;
            navigator->push(
                new SheetRoute(new CustomerHubSheet(customerHubDependencies(session->container())), options));
            settleFirstSearch(*navigator, *session);
            navigator->push(new DialogRoute(make(*session)));
            return navigator;
        }};
}

QWidget* profileDialog(CustomerSession& session, std::optional<CustomerModel> editing,
                       void (*fill)(CustomerProfileController& profile))
{
    // An empty `editing` opens the form for a new customer; otherwise the form starts from the
    // customer given.
    auto* dialog = new CustomerProfileDialog(customerHubDependencies(session.container()), std::move(editing));
    // Runs before the dialog is pushed, so the first frame drawn already shows the filled form.
    fill(dialog->controller());
    return dialog;
}

QWidget* approvalDialog(CustomerSession& session, qint64 customerId)
{
    ProviderContainer& container = session.container();
    // A copy, so the values passed to the dialog do not depend on the search results staying as
    // they are.
    CustomerModel charged = session.regular(customerId);
    auto* dialog = new CustomerKhataOtpDialog(
        {container.read(customerRepositoryProvider), container.read(authRepositoryProvider),
         container.read(managerAuthoriserEntry), container.read(clockProvider)},
        {charged.id, charged.name, charged.telephone, 1500, charged.creditLimit, charged.currentTabBalance});
    // Waits for the answer to the approval request, so the dialog is returned in its final state:
    // 501 gets an approval that stays pending, 504 a message without one.
    QCoro::waitFor(dialog->controller().dispatchRequest());
    return dialog;
}

} // namespace

// The caller's object becomes the parent of the sessions and has to live until the last picture is
// taken.
QList<SheetPage> SheetPages::customers(QObject& sessions)
{
    using Mode = CannedApi::Mode;
    // Building this list opens no screen. The first argument after the sessions is the page's
    // name, so each must differ from the others.
    return {
        hub(&sessions, "customer_hub_directory", Mode::regulars, [](CustomerSession&, CustomerHubController&) {}),
        hub(&sessions, "customer_hub_directory_empty", Mode::nobody,
            [](CustomerSession&, CustomerHubController& hub) { hub.onSearchChanged(QStringLiteral("zzz")); }),
        hub(&sessions, "customer_hub_passbook", Mode::regulars,
            [](CustomerSession& session, CustomerHubController& hub) {
                hub.openLedger(session.regular(501));
                // Waits for the ledger itself, so its entries have arrived before the picture is
                // taken.
                QCoro::waitFor(session.customers().loadLedger(501));
            }),
        hub(&sessions, "customer_hub_settle_cash", Mode::regulars,
            [](CustomerSession& session, CustomerHubController& hub) { hub.openSettle(session.regular(504)); }),
        hub(&sessions, "customer_hub_settle_cash_largest", Mode::regulars,
            [](CustomerSession& session, CustomerHubController& hub) {
                // The largest sum a cashier meets, tax on top: the longest
                // label the button that records it carries.
                hub.openSettle(session.regular(504));
                hub.setAmountText(QStringLiteral("10642.82"));
            }),
        hub(&sessions, "customer_hub_settle_card_terminal_missing", Mode::regulars,
            [](CustomerSession& session, CustomerHubController& hub) {
                hub.openSettle(session.regular(501));
                // Card is chosen but no card terminal is, while the settings enforce tracking of
                // them. Submitting brings out the hub's response to that.
                hub.chooseTender(QStringLiteral("card"));
                QCoro::waitFor(hub.submitSettlement());
            }),
        hub(&sessions, "customer_hub_settle_bad_amount", Mode::regulars,
            [](CustomerSession& session, CustomerHubController& hub) {
                hub.openSettle(session.regular(501));
                // Text that is not a number, submitted as it stands to bring out the response to a
                // bad amount.
                hub.setAmountText(QStringLiteral("abc"));
                QCoro::waitFor(hub.submitSettlement());
            }),
        hub(&sessions, "customer_hub_settle_success", Mode::regulars,
            [](CustomerSession& session, CustomerHubController& hub) {
                hub.openSettle(session.regular(501));
                // The amount is left as openSettle() set it, and the canned settlement answers
                // with a new balance of 0.
                QCoro::waitFor(hub.submitSettlement());
            }),
        hub(&sessions, "customer_hub_settle_queued_offline", Mode::regulars,
            [](CustomerSession& session, CustomerHubController& hub) {
                // Registered while offline and not yet numbered by the back
                // end: its settlement is queued without a request.
                CustomerModel unsynced = session.regular(501);
                // Changes the copy that regular() returned, so the session's own list keeps 501.
                unsynced.id = -501;
                hub.openSettle(unsynced);
                QCoro::waitFor(hub.submitSettlement());
            }),
        overHub(&sessions, "customer_quick_create",
                [](CustomerSession& session) {
                    return profileDialog(session, std::nullopt, [](CustomerProfileController& profile) {
                        // House credit is switched on and the form submitted with nothing else
                        // filled in, so the picture shows how the form answers that.
                        profile.setHouseCredit(true);
                        QCoro::waitFor(profile.submit());
                    });
                }),
        overHub(&sessions, "customer_edit",
                [](CustomerSession& session) {
                    return profileDialog(session, session.regular(501), [](CustomerProfileController&) {});
                }),
        overHub(&sessions, "customer_approval_waiting",
                [](CustomerSession& session) { return approvalDialog(session, 501); }),
        overHub(&sessions, "customer_approval_refused",
                [](CustomerSession& session) { return approvalDialog(session, 504); }),
    };
}
