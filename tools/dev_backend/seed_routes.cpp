/*
 * Answers a register's HTTP requests from JSON seed data and in-memory books, covering sign-in,
 * shifts and manager approvals. A request goes through answer, which finds its row in the route
 * table and runs the handler under _answerOnce, so a repeated request can get its stored reply.
 * Shift handlers fetch their shift through _shiftOf or _openShiftOf, which bring its figures up to
 * date from the order book; closing freezes those figures, so the tally has to come before the
 * close. An approval starts out pending, settles as the register polls it, and a manager's, once
 * approved, stands in for a manager PIN.
 */
#include "dev_backend/seed_routes.h"

#include "dev_backend/replies.h"
#include "dev_backend/route_pattern.h"
#include "dev_backend/stamped_time.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace dev_backend {

// Rows are tried from the top and the first match answers, so a row with a fixed segment belongs
// above a row of the same method whose {id} could take that segment. What the braces capture
// reaches the handler as a list, which is why handlers read the id as entry 0.
const SeedRoutes::Route SeedRoutes::_routes[] = {
    {"POST", "/auth/login", &SeedRoutes::_login},
    {"POST", "/auth/pin", &SeedRoutes::_staffPin},
    {"POST", "/auth/manager-pin", &SeedRoutes::_managerPin},
    {"GET", "/bootstrap", &SeedRoutes::_bootstrap},
    {"GET", "/catalog", &SeedRoutes::_catalog},
    {"GET", "/catalog/affinities", &SeedRoutes::_affinities},
    {"GET", "/shifts/current", &SeedRoutes::_currentShift},
    {"POST", "/shifts", &SeedRoutes::_openShift},
    {"POST", "/shifts/{id}/close", &SeedRoutes::_closeShift},
    {"POST", "/shifts/{id}/cash-drops", &SeedRoutes::_cashDrop},
    {"GET", "/shifts/{id}/x-report", &SeedRoutes::_xReport},
    {"POST", "/shifts/{id}/handover", &SeedRoutes::_handoverShift},
    {"POST", "/shifts/{id}/close-waste", &SeedRoutes::_closeWaste},
    {"GET", "/customers", &SeedRoutes::_customers},
    {"POST", "/customers", &SeedRoutes::_createCustomer},
    {"GET", "/customers/{id}", &SeedRoutes::_customer},
    {"PUT", "/customers/{id}", &SeedRoutes::_updateCustomer},
    {"GET", "/customers/{id}/khata/ledger", &SeedRoutes::_khataLedger},
    {"POST", "/customers/{id}/khata/settle", &SeedRoutes::_settleKhata},
    {"POST", "/customers/{id}/khata/auth/request", &SeedRoutes::_khataAuthRequest},
    {"POST", "/system/switch-location", &SeedRoutes::_switchLocation},
    {"POST", "/approvals", &SeedRoutes::_createApproval},
    {"GET", "/approvals/{id}", &SeedRoutes::_approvalStatus},
    {"DELETE", "/approvals/{id}", &SeedRoutes::_cancelApproval},
    {"POST", "/orders", &SeedRoutes::_createOrder},
    {"GET", "/orders", &SeedRoutes::_listOrders},
    {"GET", "/orders/{id}", &SeedRoutes::_orderDetails},
    {"POST", "/orders/{id}/settle", &SeedRoutes::_settleOrder},
    {"POST", "/orders/{id}/fire", &SeedRoutes::_fireOrder},
    {"POST", "/orders/{id}/void", &SeedRoutes::_voidOrder},
    {"POST", "/orders/{id}/refund", &SeedRoutes::_refundOrder},
    {"POST", "/orders/{id}/provisional-bill", &SeedRoutes::_provisionalBill},
    {"POST", "/orders/sync", &SeedRoutes::_syncOrders},
    {"POST", "/coupons/validate", &SeedRoutes::_validateCoupon},
    {"GET", "/printers/topology", &SeedRoutes::_printerTopology},
    {"POST", "/printers", &SeedRoutes::_registerPrinter},
    {"PUT", "/printers/{id}", &SeedRoutes::_updatePrinter},
    {"POST", "/printers/terminal-config", &SeedRoutes::_saveTerminalPrinterConfig},
    {"POST", "/printers/{id}/routing", &SeedRoutes::_routeStation},
};

// Called from the constructor's initializer list, so a missing resource or malformed JSON throws
// there and no SeedRoutes object comes into being.
static Json loadSeed()
{
    QFile file(QStringLiteral(":/dev_backend/seed_data.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the seed data resource is missing");
    }
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.cbegin(), bytes.cend());
}

// The request body as an object; anything else reads as an empty object, so a
// missing key is refused the same way as a wrong value.
static Json bodyObject(const RecordedRequest& request)
{
    // The last argument turns parse exceptions off: a broken or empty body yields a discarded
    // value, which is not an object. Handlers rely on getting an object, because value() throws on
    // any other JSON type.
    Json body = Json::parse(request.body.cbegin(), request.body.cend(), nullptr, false);
    return body.is_object() ? body : Json::object();
}

// A missing key, a value that is not a string and a string of blanks all come back empty, so
// callers need only test for emptiness. Numbers are not converted: a PIN sent as 1234 instead of
// "1234" counts as missing.
static QString textField(const Json& body, const char* key)
{
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) {
        return {};
    }
    return QString::fromStdString(found->get<std::string>()).trimmed();
}

// Roles are compared in lower case, and "manager" may stand anywhere in the name, so "Floor
// Manager" counts; "owner" and "admin" must be the whole role.
static bool isManagerRole(const Json& staff)
{
    const QString role = QString::fromStdString(staff.value("role", std::string())).toLower();
    return role.contains(QLatin1String("manager")) || role == QLatin1String("owner") || role == QLatin1String("admin");
}

// The drawer figures of a shift, in the order the back end writes them.
static constexpr const char* shiftFigures[] = {"opening_float",        "cash_sales", "digital_sales", "khata_sales",
                                               "tab_settlements_cash", "paid_in",    "paid_out",      "expected_cash"};

// A missing or non-numeric header falls back to terminal 1, so a request without one works on that
// terminal's shift.
static int terminalOf(const RecordedRequest& request)
{
    bool isNumber = false;
    const int terminalId = request.headers.value(QStringLiteral("x-terminal-id")).toInt(&isNumber);
    return isNumber ? terminalId : 1;
}

// A closed shift keeps when it closed: the time the register closed it at,
// which for a close queued offline is long before it arrives.
static void closeAt(Json& shift, const QString& closedAt)
{
    // Once the status is no longer "open", _tally leaves the shift alone, so its figures must be
    // current before this runs.
    shift["status"] = "closed";
    shift["closed_at"] = closedAt.toStdString();
}

// `givenBack`: what the drawer gave back for other shifts' orders, which its
// figures do not show.
static void recomputeExpectedCash(Json& shift, double givenBack)
{
    // Only cash counts, so digital and khata sales are left out. With a float of 1000, cash sales
    // 500, tab settlements 200, paid in 100, paid out 50 and 30 given back, the drawer should hold
    // 1000 + 500 + 200 + 100 - 50 - 30 = 1720.
    shift["expected_cash"] = shift.at("opening_float").get<double>() + shift.at("cash_sales").get<double>()
        + shift.at("tab_settlements_cash").get<double>() + shift.at("paid_in").get<double>()
        - shift.at("paid_out").get<double>() - givenBack;
}

// Cash put into or taken from the drawer beside its sales, on figures just
// brought up to date.
static void addToDrawer(Json& shift, const std::string& figure, double amount)
{
    // The figure itself grows whichever way the cash moves; only expected_cash takes the sign.
    // Paying out 50 when paid_out is 50 and expected_cash is 1720 gives 100 and 1670. The name
    // must be one of the shift's existing figures, as at() throws on an unknown key.
    shift[figure] = shift.at(figure).get<double>() + amount;
    const double intoDrawer = figure == "paid_out" ? -amount : amount;
    shift["expected_cash"] = shift.at("expected_cash").get<double>() + intoDrawer;
}

static ScriptedReply shiftNotFound()
{
    return replies::failure(404, "SHIFT_NOT_FOUND", "Shift not found.");
}

static ScriptedReply invalidManagerPin()
{
    return replies::failure(403, "MANAGER_PIN_REQUIRED", "Manager PIN is invalid.");
}

// Yields the refusal to send back, or nothing when the shift exists and is open. Handlers that
// change a shift call this first and may dereference the pointer only after it yields nothing.
static std::optional<ScriptedReply> refusalUnlessOpen(const Json* shift)
{
    if (shift == nullptr) {
        return shiftNotFound();
    }
    if (shift->at("status") != "open") {
        return replies::failure(409, "SHIFT_CLOSED", "This shift is already closed.");
    }
    return std::nullopt;
}

// _seed has to be loaded before _orders, which takes its tax and coupon data from it; the member
// order in the class ensures this. The callbacks let the order book check PINs, name staff and
// move house credit without knowing this class. They capture this, so the object must stay at the
// address it was built at.
SeedRoutes::SeedRoutes()
    : _seed(loadSeed())
    , _orders(_seed.at("bootstrap").at("tax"), _seed.at("coupons"),
              {.isManagerPin = [this](const QString& pin) { return _managerWithPin(pin) != nullptr; },
               .staffName =
                   [this](const Json& staffId) {
                       const Json* staff = _staffMember(staffId);
                       return staff != nullptr ? QString::fromStdString(staff->value("name", std::string()))
                                               : QString();
                   },
               .chargeCredit = [this](const Json& order,
                                      const QString& chargedAt) { _chargeHouseCredit(order, chargedAt); },
               .returnCredit = [this](const Json& order, double amount,
                                      const char* reason) { _returnHouseCredit(order, amount, reason); }})
{
}

std::optional<ScriptedReply> SeedRoutes::answer(const RecordedRequest& request, const QString& path)
{
    // A path that exists under another method is treated like an unknown path: both end in no
    // answer.
    for (const Route& route : _routes) {
        if (request.method != QLatin1String(route.method)) {
            continue;
        }
        if (const auto captures = route_pattern::match(QLatin1String(route.pattern), path)) {
            // The handler is passed on as a callable instead of being run here, so that
            // _answerOnce can decide whether it runs at all or an earlier reply is repeated.
            return _answerOnce(request, path, [&] { return (this->*route.handler)(request, *captures); });
        }
    }
    return std::nullopt;
}

// The back end checks a PIN the way the register checks it offline: against the
// staff member's salted hash, so the seed holds no PIN in clear.
bool SeedRoutes::_isPinOf(const Json& staff, const QString& pin) const
{
    // The hashed text is the PIN, the seed's prefix, the tenant id, an underscore and the staff
    // id: PIN 1234 for staff 3 of tenant 7 ends in "7_3". With the staff id in it, two people with
    // the same PIN have different hashes, so a hash can't be copied from one staff entry to
    // another.
    const QByteArray salted = pin.toUtf8() + QByteArray::fromStdString(_seed.at("pin_hash_prefix").get<std::string>())
        + QByteArray::number(_seed.at("bootstrap").at("tenant_id").get<int>()) + '_'
        + QByteArray::number(staff.at("id").get<int>());
    // toHex writes lower-case digits and the comparison is exact, so the seed's pin_hash values
    // must be lower case too. An empty PIN never matches, nor does any PIN for a staff member
    // without a pin_hash.
    const QByteArray hash = QCryptographicHash::hash(salted, QCryptographicHash::Sha256).toHex();
    return !pin.isEmpty() && hash.toStdString() == staff.value("pin_hash", std::string());
}

// Only an integer id can match; a null, as handlers pass for a missing key, or an id sent as text
// finds nobody. The pointer leads into _seed and is not the caller's to free.
const Json* SeedRoutes::_staffMember(const Json& id) const
{
    for (const Json& staff : _seed.at("bootstrap").at("staff")) {
        if (id.is_number_integer() && staff.at("id") == id) {
            return &staff;
        }
    }
    return nullptr;
}

ScriptedReply SeedRoutes::_login(const RecordedRequest& request, const QStringList&)
{
    const Json body = bodyObject(request);
    const Json& login = _seed.at("login");
    const QString subdomain = textField(body, "subdomain");
    const QString tenantSubdomain = QString::fromStdString(login.at("tenant").at("subdomain"));
    // The tenant's name is accepted alone or followed by a dot and more: for a tenant "demo", both
    // "demo" and "demo.pos" pass while "demo2" does not.
    if (subdomain != tenantSubdomain && !subdomain.startsWith(tenantSubdomain + QLatin1Char('.'))) {
        return replies::failure(404, "TENANT_NOT_FOUND", "No restaurant uses this subdomain.");
    }
    const Json& owner = _seed.at("owner");
    const std::string typedLogin = textField(body, "login").toStdString();
    const bool isKnownLogin =
        std::find(owner.at("logins").begin(), owner.at("logins").end(), typedLogin) != owner.at("logins").end();
    // An unknown login and a wrong password get the same answer. The login must equal one of the
    // owner's logins exactly, including case.
    if (!isKnownLogin || textField(body, "password").toStdString() != owner.at("password")) {
        return replies::failure(401, "INVALID_CREDENTIALS", "Invalid login or password.");
    }
    return replies::success(login);
}

ScriptedReply SeedRoutes::_staffPin(const RecordedRequest& request, const QStringList&)
{
    const Json body = bodyObject(request);
    const Json* staff = _staffMember(body.value("staff_id", Json()));
    if (staff == nullptr || !_isPinOf(*staff, textField(body, "pin"))) {
        return replies::failure(401, "INVALID_PIN", "Incorrect PIN.");
    }
    const int id = staff->at("id").get<int>();
    // The session runs to the last second of the local day. The conversion to a fixed offset
    // matters for the text below: Qt writes a plain local time in ISO form without an offset,
    // which would leave the reader to guess the zone.
    const QDateTime endOfDay(QDate::currentDate(), QTime(23, 59, 59));
    const QDateTime endOfDayWithOffset = endOfDay.toOffsetFromUtc(endOfDay.offsetFromUtc());
    // The token joins the staff id and a random 32-bit number padded to eight hex digits, such as
    // stf_3_0000beef.
    return replies::success(Json{
        {"token",
         QStringLiteral("stf_%1_%2")
             .arg(id)
             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
             .toStdString()},
        {"staff",
         {{"id", id},
          {"name", staff->at("name")},
          {"role", staff->at("role")},
          {"pin_length", staff->at("pin_length")}}},
        {"active_shift_id", nullptr},
        {"expires_at", endOfDayWithOffset.toString(Qt::ISODate).toStdString()},
    });
}

// As _managerWithPin does the check, the PIN of an approved remote approval is accepted here as
// well as a manager's own.
ScriptedReply SeedRoutes::_managerPin(const RecordedRequest& request, const QStringList&)
{
    const Json body = bodyObject(request);
    const Json* manager = _managerWithPin(textField(body, "pin"));
    if (manager == nullptr) {
        return replies::failure(401, "INVALID_PIN", "Invalid Manager PIN.");
    }
    return replies::success(Json{
        {"manager_id", manager->at("id")},
        {"manager_name", manager->at("name")},
        {"reason_code", textField(body, "action_type").toStdString()},
    });
}

void SeedRoutes::setAutoLockTimeout(int seconds)
{
    // Written into the seed itself, because _bootstrap sends that block as it stands; the key is
    // added if the settings lack it.
    _seed.at("bootstrap").at("settings")["auto_lock_timeout"] = seconds;
}

ScriptedReply SeedRoutes::_bootstrap(const RecordedRequest&, const QStringList&)
{
    return replies::success(_seed.at("bootstrap"));
}

// A tracked item's stock is the seed's less what the orders took of it.
ScriptedReply SeedRoutes::_catalog(const RecordedRequest&, const QStringList&)
{
    // Works on a copy, so the seed keeps its starting stock and each request subtracts the full
    // number of units taken from it. Subtracting in the seed itself would count earlier orders
    // again on every call.
    Json catalog = _seed.at("catalog");
    for (Json& item : catalog.at("menus")) {
        if (item.value("is_tracked", false)) {
            const double units = static_cast<double>(_orders.unitsTakenOf(item.at("id").get<qint64>()));
            // A seed stock of 20 with 3 units taken is sent as 17. Nothing stops the figure at
            // zero, so overselling shows as a negative stock.
            item["stock_qty"] = item.at("stock_qty").get<double>() - units;
        }
    }
    return replies::success(catalog);
}

ScriptedReply SeedRoutes::_affinities(const RecordedRequest&, const QStringList&)
{
    return replies::success(_seed.at("affinities"));
}

// The shift open on the asking terminal, if any.
ScriptedReply SeedRoutes::_currentShift(const RecordedRequest& request, const QStringList&)
{
    const Json* shift = _openShiftOf(terminalOf(request));
    return replies::success(
        Json{{"has_active_shift", shift != nullptr}, {"shift", shift != nullptr ? *shift : Json()}});
}

ScriptedReply SeedRoutes::_openShift(const RecordedRequest& request, const QStringList&)
{
    const Json body = bodyObject(request);
    const auto openingFloat = body.find("opening_float");
    // Zero is a valid float; a missing, non-numeric or negative one is refused before any shift is
    // looked up.
    if (openingFloat == body.end() || !openingFloat->is_number() || openingFloat->get<double>() < 0) {
        return replies::failure(422, "VALIDATION_ERROR", "Enter a valid opening float.");
    }
    const int terminalId = terminalOf(request);
    // This check keeps a terminal to one open shift, which _openShiftOf counts on when it returns
    // the first it finds.
    if (_openShiftOf(terminalId) != nullptr) {
        return replies::failure(409, "SHIFT_ALREADY_OPEN", "A shift is already open on this terminal.");
    }
    // A shift opened offline arrives from the outbox with its cashier's name,
    // and maybe with a staff id this back end does not know.
    const Json userId = body.contains("user_id") ? body.at("user_id")
                                                 : Json(request.headers.value(QStringLiteral("x-staff-id")).toInt());
    const Json* staff = _staffMember(userId);
    // A known staff member's own id is used; otherwise an integer id is kept as sent, even though
    // nobody has it, and anything else becomes 1. A missing x-staff-id header reads as 0, which is
    // an integer and so is kept.
    const qint64 staffId =
        staff != nullptr ? staff->at("id").get<qint64>() : (userId.is_number_integer() ? userId.get<qint64>() : 1);
    std::string name =
        staff != nullptr ? staff->at("name").get<std::string>() : textField(body, "user_name").toStdString();
    // The name comes from the staff list, then from the request's user_name, and only then from
    // this default.
    if (name.empty()) {
        name = "Cashier";
    }
    const QString openedAt = stamped_time::sentOrNow(body.value("opened_at", Json()));
    const qint64 shiftId =
        _startShift(terminalId, staffId, name, openingFloat->get<double>(), openedAt).at("id").get<qint64>();
    // Known by the register's key for it, as the request was made under it.
    const QString shiftUuid = request.headers.value(QStringLiteral("x-idempotency-key"));
    if (!shiftUuid.isEmpty()) {
        _shifts.at(shiftId)["shift_uuid"] = shiftUuid.toStdString();
    }
    return replies::success(Json{{"shift", _shifts.at(shiftId)}});
}

ScriptedReply SeedRoutes::_closeShift(const RecordedRequest& request, const QStringList& captures)
{
    // Fetching the shift also tallies it, so the figures frozen below include its latest orders.
    Json* shift = _shiftOf(captures);
    if (const auto refusal = refusalUnlessOpen(shift)) {
        return *refusal;
    }
    const Json body = bodyObject(request);
    const auto countedCash = body.find("counted_cash");
    if (countedCash == body.end() || !countedCash->is_number()) {
        return replies::failure(422, "VALIDATION_ERROR", "Enter the counted cash.");
    }
    const QString managerPin = textField(body, "manager_pin");
    const Json* manager = _managerWithPin(managerPin);
    // The PIN is optional here: without one the close goes ahead unsigned, but a wrong one is
    // refused. Like the checks above, this comes before closeAt, so a refused close leaves the
    // shift open.
    if (!managerPin.isEmpty() && manager == nullptr) {
        return invalidManagerPin();
    }
    const QString closedAt = stamped_time::sentOrNow(body.value("closed_at", Json()));
    closeAt(*shift, closedAt);
    Json report = _shiftReport(*shift);
    // Only a manager who authorised the close signs it off as supervisor.
    if (manager != nullptr) {
        report["closed_by_name"] = manager->at("name");
    }
    report["closed_at"] = closedAt.toStdString();
    report["actual_cash"] = countedCash->get<double>();
    // Counted less expected, so a shortage is negative: 980 counted against 1000 expected gives
    // -20.
    report["cash_variance"] = countedCash->get<double>() - shift->at("expected_cash").get<double>();
    return replies::success(Json{{"success", true},
                                 {"require_pin", false},
                                 {"unsettled_count", 0},
                                 {"unsettled_total", 0.0},
                                 {"message", "Shift closed."},
                                 {"z_report", report}});
}

ScriptedReply SeedRoutes::_cashDrop(const RecordedRequest& request, const QStringList& captures)
{
    Json* shift = _shiftOf(captures);
    if (const auto refusal = refusalUnlessOpen(shift)) {
        return *refusal;
    }
    const Json body = bodyObject(request);
    const QString type = textField(body, "type");
    // The type doubles as the name of the shift figure that addToDrawer raises, so only these two
    // names may get through.
    if (type != QLatin1String("paid_in") && type != QLatin1String("paid_out")) {
        return replies::failure(422, "VALIDATION_ERROR", "Choose paid in or paid out.");
    }
    const auto amount = body.find("amount");
    if (amount == body.end() || !amount->is_number() || amount->get<double>() <= 0) {
        return replies::failure(422, "VALIDATION_ERROR", "Enter an amount above zero.");
    }
    const QString managerPin = textField(body, "manager_pin");
    if (!managerPin.isEmpty() && _managerWithPin(managerPin) == nullptr) {
        return invalidManagerPin();
    }
    // _shiftOf has just tallied the shift, which addToDrawer needs, as it adjusts expected_cash
    // instead of working it out anew.
    addToDrawer(*shift, type.toStdString(), amount->get<double>());
    const bool isPaidIn = type == QLatin1String("paid_in");
    return replies::success(Json{{"success", true},
                                 {"message", isPaidIn ? "Paid in recorded." : "Paid out recorded."},
                                 {"cash_drop_id", _nextCashDropId++},
                                 {"new_expected_cash", shift->at("expected_cash")}});
}

ScriptedReply SeedRoutes::_xReport(const RecordedRequest& request, const QStringList& captures)
{
    // There is no check for an open shift: a closed one can be reported too, with the figures it
    // closed with.
    const Json* shift = _shiftOf(captures);
    if (shift == nullptr) {
        return shiftNotFound();
    }
    // As this is a GET, the PIN comes in the query string, and it is fully decoded so that escaped
    // characters compare as they were typed. Unlike on closing, a PIN is required.
    const QString managerPin =
        QUrlQuery(request.query).queryItemValue(QStringLiteral("manager_pin"), QUrl::FullyDecoded);
    const Json* manager = _managerWithPin(managerPin);
    if (manager == nullptr) {
        return invalidManagerPin();
    }
    Json report = _shiftReport(*shift);
    report["audited_by_name"] = manager->at("name");
    return replies::success(Json{{"x_report", report}});
}

// The incoming cashier proves the handover with their own PIN; the drawer's
// expected cash becomes their float.
ScriptedReply SeedRoutes::_handoverShift(const RecordedRequest& request, const QStringList& captures)
{
    Json* shift = _shiftOf(captures);
    if (const auto refusal = refusalUnlessOpen(shift)) {
        return *refusal;
    }
    const Json body = bodyObject(request);
    const Json* incoming = _staffMember(body.value("incoming_staff_id", Json()));
    if (incoming == nullptr || !_isPinOf(*incoming, textField(body, "incoming_staff_pin"))) {
        return replies::failure(401, "INVALID_PIN", "Incorrect PIN for the incoming cashier.");
    }
    const QString handedOverAt = stamped_time::sentOrNow(body.value("timestamp", Json()));
    // The old shift closes before the new one starts, so the terminal never has two open. Its
    // figures, tallied by _shiftOf above, stay fixed even though its open orders move away below.
    closeAt(*shift, handedOverAt);
    Json& next =
        _startShift(shift->at("terminal_id").get<int>(), incoming->at("id").get<qint64>(),
                    incoming->at("name").get<std::string>(), shift->at("expected_cash").get<double>(), handedOverAt);
    // The shift pointer is still good after _startShift added to _shifts, because inserting into a
    // std::map does not move its other entries.
    _orders.moveOpenOrders(shift->at("id").get<qint64>(), next.at("id").get<qint64>());
    // _startShift tallied the new shift before it held any of the moved orders, so it has to be
    // tallied again for the reply to include them.
    _tally(next);
    return replies::success(Json{{"shift", next}});
}

ScriptedReply SeedRoutes::_closeWaste(const RecordedRequest& request, const QStringList& captures)
{
    Json* shift = _shiftOf(captures);
    if (const auto refusal = refusalUnlessOpen(shift)) {
        return *refusal;
    }
    const Json body = bodyObject(request);
    if (_managerWithPin(textField(body, "manager_pin")) == nullptr) {
        return invalidManagerPin();
    }
    const qint64 voided = _orders.voidOpenOrders(shift->at("id").get<qint64>());
    // The order of these steps matters: the tally picks up the voids just made, and it would do
    // nothing once closeAt has marked the shift closed.
    _tally(*shift);
    closeAt(*shift, stamped_time::sentOrNow(body.value("timestamp", Json())));
    return replies::success(Json{{"shift_id", shift->at("id")}, {"voided_count", voided}, {"status", "closed"}});
}

// Remote approvals are tried first, then the PIN of each staff member with a manager role. An
// empty PIN finds nobody, which lets callers with an optional PIN tell "none given" from "wrong"
// by testing for emptiness themselves.
const Json* SeedRoutes::_managerWithPin(const QString& pin) const
{
    if (const Json* approver = _remoteApprover(pin)) {
        return approver;
    }
    for (const Json& staff : _seed.at("bootstrap").at("staff")) {
        if (isManagerRole(staff) && _isPinOf(staff, pin)) {
            return &staff;
        }
    }
    return nullptr;
}

Json* SeedRoutes::_shiftOf(const QStringList& captures)
{
    bool isNumber = false;
    // value(0) gives an empty string when there is no capture, and that fails the conversion just
    // as a non-numeric id does; both end as shift not found.
    const qint64 id = captures.value(0).toLongLong(&isNumber);
    const auto found = _shifts.find(id);
    if (!isNumber || found == _shifts.end()) {
        return nullptr;
    }
    _tally(found->second);
    return &found->second;
}

std::optional<qint64> SeedRoutes::_openShiftIdOf(const RecordedRequest& request)
{
    // Looking the shift up also tallies it, as a side effect of _openShiftOf.
    const Json* shift = _openShiftOf(terminalOf(request));
    return shift != nullptr ? std::optional<qint64>(shift->at("id").get<qint64>()) : std::nullopt;
}

void SeedRoutes::_takeSettlementCash(const RecordedRequest& request, double amount)
{
    // The shift comes back freshly tallied, as addToDrawer requires.
    if (Json* shift = _openShiftOf(terminalOf(request))) {
        addToDrawer(*shift, "tab_settlements_cash", amount);
    }
}

Json* SeedRoutes::_openShiftOf(int terminalId)
{
    // Goes through the shifts in id order and tallies only the one it returns. The pointer leads
    // into _shifts, so changes made through it are kept.
    for (auto& [id, shift] : _shifts) {
        if (shift.at("status") == "open" && shift.at("terminal_id") == terminalId) {
            _tally(shift);
            return &shift;
        }
    }
    return nullptr;
}

// A closed shift keeps the figures it closed with.
void SeedRoutes::_tally(Json& shift)
{
    if (shift.at("status") != "open") {
        return;
    }
    const qint64 id = shift.at("id").get<qint64>();
    Json books = _orders.booksOf(id);
    // The order book's figures replace the shift's own instead of being added, so tallying twice
    // does no harm. Figures the summary does not name keep their value.
    for (const auto& [figure, value] : books.at("summary").items()) {
        shift[figure] = value;
    }
    // Comes after the loop, since it adds up the figures just written, and before the move below,
    // which empties the report it reads from.
    recomputeExpectedCash(shift, books.at("report").at("other_shifts_cash_back").get<double>());
    _reportCounts[id] = std::move(books.at("report"));
}

Json& SeedRoutes::_startShift(int terminalId, qint64 userId, const std::string& userName, double openingFloat,
                              const QString& openedAt)
{
    // Does not check for a shift already open on the terminal; callers must refuse or close that
    // one first.
    const qint64 id = _nextShiftId++;
    Json shift{{"id", id},         {"user_id", userId},         {"user_name", userName}, {"cashier_name", userName},
               {"location_id", 1}, {"terminal_id", terminalId}, {"status", "open"}};
    // Every figure must exist before the tally, because recomputeExpectedCash reads them with
    // at(), which throws on a missing key. The opening float is set after this loop, which would
    // otherwise reset it to zero.
    for (const char* figure : shiftFigures) {
        shift[figure] = 0.0;
    }
    shift["opening_float"] = openingFloat;
    shift["business_date"] = stamped_time::dayOf(openedAt).toStdString();
    shift["opened_at"] = openedAt.toStdString();
    // Besides working out expected_cash with the float in it, this creates the shift's entry in
    // _reportCounts, without which _shiftReport would throw.
    _tally(shift);
    return _shifts[id] = std::move(shift);
}

// Copies figures without refreshing them, so the shift must come from a lookup that tallied it.
// The close, the X report and their extra fields build on this common part.
Json SeedRoutes::_shiftReport(const Json& shift) const
{
    Json report{{"shift_id", shift.at("id")},
                {"cashier_name", shift.at("cashier_name")},
                {"business_date", shift.at("business_date")},
                {"opened_at", shift.at("opened_at")}};
    for (const char* figure : shiftFigures) {
        report[figure] = shift.at(figure);
    }
    const Json& location = _seed.at("login").at("locations").at(0);
    report["store_name"] = _seed.at("login").at("tenant").at("name");
    report["branch_name"] = location.at("name");
    report["terminal_id"] = shift.at("terminal_id");
    // The name is looked up among the first location's terminals only; for a terminal not listed
    // there, the report has no terminal_name.
    for (const Json& terminal : location.at("terminals")) {
        if (terminal.at("id") == shift.at("terminal_id")) {
            report["terminal_name"] = terminal.at("name");
        }
    }
    report["is_offline"] = false;
    // Adds the order counts last tallied, including other_shifts_cash_back, the amount that
    // expected_cash is lowered by without a shift figure showing it.
    for (const auto& [count, value] : _reportCounts.at(shift.at("id").get<qint64>()).items()) {
        report[count] = value;
    }
    report["report_sections"] = Json::array();
    return report;
}

// Remote approvals are answered on WhatsApp by the seed's first manager.
static const Json& approvingManager(const Json& seed)
{
    // The seed must hold at least one manager, as the search result is dereferenced without a
    // check. _approvalStatus and _remoteApprover both come here, so the manager named in the reply
    // is the one the PIN stands for.
    const Json& staffList = seed.at("bootstrap").at("staff");
    return *std::find_if(staffList.begin(), staffList.end(), isManagerRole);
}

// Any location is accepted; the register stores the new station whatever the answer.
ScriptedReply SeedRoutes::_switchLocation(const RecordedRequest&, const QStringList&)
{
    return {.status = 200, .body = Json{{"success", true}}};
}

// Approvals are read at the top level, never under `data`. A manager approval
// above Rs. 50,000 is declined.
ScriptedReply SeedRoutes::_createApproval(const RecordedRequest& request, const QStringList&)
{
    const Json body = bodyObject(request);
    const auto impact = body.find("impact_amount");
    // The limit itself still passes: 50000 is approved and 50000.01 rejected. A missing or
    // non-numeric amount is approved as well. The outcome is fixed now but shows only after
    // polling.
    const bool isDeclined = impact != body.end() && impact->is_number() && impact->get<double>() > 50000.0;
    const qint64 id = _openApproval(isDeclined ? "rejected" : "approved");
    return {.status = 200, .body = Json{{"success", true}, {"approval_id", id}, {"expires_in_seconds", 120}}};
}

ScriptedReply SeedRoutes::_approvalStatus(const RecordedRequest&, const QStringList& captures)
{
    Json* approval = _approvalOf(captures);
    if (approval == nullptr) {
        return replies::failure(404, "APPROVAL_NOT_FOUND", "Approval not found.");
    }
    Json& record = *approval;
    // Only a pending approval moves on, so one that was cancelled or has settled keeps its status
    // however often it is asked for.
    if (record.value("status", std::string("pending")) == "pending") {
        record["polls"] = record.value("polls", 0) + 1;
        // The first two polls raise the count to 1 and 2 and still answer "pending"; the third
        // makes it 3 and already carries the outcome.
        if (record.at("polls").get<int>() > 2) {
            record["status"] = record.value("outcome", std::string("approved"));
        }
    }
    Json reply{{"approval_id", record.at("approval_id")}, {"status", record.at("status")}};
    // A customer's own approval names no manager.
    if (record.at("status") == "approved" && !record.contains("customer_id")) {
        const Json& manager = approvingManager(_seed);
        reply["manager_id"] = manager.at("id");
        reply["manager_name"] = manager.at("name");
    }
    return {.status = 200, .body = std::move(reply)};
}

// Cancelling works in any state. An approval that was already approved stops serving as a PIN,
// since _remoteApprover accepts only the status "approved".
ScriptedReply SeedRoutes::_cancelApproval(const RecordedRequest&, const QStringList& captures)
{
    Json* approval = _approvalOf(captures);
    if (approval == nullptr) {
        return replies::failure(404, "APPROVAL_NOT_FOUND", "Approval not found.");
    }
    (*approval)["status"] = "cancelled";
    return {.status = 200, .body = Json{{"success", true}}};
}

qint64 SeedRoutes::_openApproval(const std::string& outcome)
{
    const qint64 id = _nextApprovalId++;
    // The outcome is stored apart from the status, so that _approvalStatus can hold it back until
    // enough polls have come in.
    _approvals[id] = Json{{"approval_id", id}, {"status", "pending"}, {"polls", 0}, {"outcome", outcome}};
    return id;
}

// Yields the stored record itself, so changes to its status and poll count last; null for an id
// that is unknown or not a number.
Json* SeedRoutes::_approvalOf(const QStringList& captures)
{
    bool isNumber = false;
    const qint64 id = captures.value(0).toLongLong(&isNumber);
    const auto found = _approvals.find(id);
    return isNumber && found != _approvals.end() ? &found->second : nullptr;
}

const Json* SeedRoutes::_remoteApprover(const QString& pin) const
{
    const QString prefix = QStringLiteral("REMOTE_");
    bool isNumber = false;
    // REMOTE_314 names approval 314. Without the prefix isNumber stays false, so an ordinary PIN
    // is turned away here and goes on to the staff check in _managerWithPin.
    const qint64 id = pin.startsWith(prefix) ? pin.mid(prefix.size()).toLongLong(&isNumber) : 0;
    const auto found = _approvals.find(id);
    // The status turns "approved" only through polling, so the PIN does not work before the
    // register has been told of the approval. Customer approvals share the same ids, and their
    // customer_id keeps them from passing as a manager's.
    if (!isNumber || found == _approvals.end() || found->second.at("status") != "approved"
        || found->second.contains("customer_id")) {
        return nullptr;
    }
    return &approvingManager(_seed);
}

} // namespace dev_backend
