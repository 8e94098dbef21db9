// The customer and house-credit routes of SeedRoutes.
#include "dev_backend/seed_routes.h"

#include "dev_backend/lenient_json.h"
#include "dev_backend/replies.h"
#include "dev_backend/sale_reading.h"
#include "dev_backend/stamped_time.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace dev_backend {

namespace {

constexpr int defaultListLimit = 50;
constexpr int customerApprovalTimeoutSeconds = 60;

// The last argument turns parse exceptions off: a malformed body becomes a discarded value, which
// is not an object, and so reads as an empty one. The handlers then answer with their own
// "required" refusals instead of throwing.
Json requestBody(const RecordedRequest& request)
{
    Json body = Json::parse(request.body.cbegin(), request.body.cend(), nullptr, false);
    return body.is_object() ? body : Json::object();
}

// A missing key, a value that is not a string and a string of blanks all come back empty, so one
// isEmpty() check covers the three. A telephone sent as a JSON number therefore counts as missing.
QString text(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()).trimmed()
                                                       : QString();
}

// Nothing, rather than 0, for a missing, non-numeric or non-finite value, so that a caller can
// tell "not sent" from zero. The string "50" is not a number here.
std::optional<double> number(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number() || !std::isfinite(found->get<double>())) {
        return std::nullopt;
    }
    return found->get<double>();
}

// Accepts true, 1 and 1.0. Null is false, which lets callers pass null in place of a missing key;
// the string "1" is false as well.
bool isTrueOrOne(const Json& value)
{
    return value == true || (value.is_number() && value.get<double>() == 1);
}

// "0300-1234567" gives "03001234567", so two spellings of a number can be compared.
QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar character : text) {
        if (character.isDigit()) {
            digits += character;
        }
    }
    return digits;
}

// A telephone as people write it: digits with blanks, dashes, dots, brackets
// or a plus between them ("0300-1234567").
bool isTelephoneText(const QString& text)
{
    // Needs at least one character, so an empty text is no telephone. The dash stands last in the
    // brackets to be taken literally and not as a range.
    static const QRegularExpression telephone(QStringLiteral("^[0-9 ()+.-]+$"));
    return telephone.match(text).hasMatch();
}

ScriptedReply customerNotFound()
{
    return replies::failure(404, "CUSTOMER_NOT_FOUND", "Customer not found.");
}

ScriptedReply invalid(const char* message)
{
    return replies::failure(422, "VALIDATION_ERROR", message);
}

// The name, telephone, e-mail, credit and terms fields the register sends, as
// the back end stores them; a name also gives the first and last names.
void applyProfile(Json& customer, const Json& body)
{
    // Only fields present in the body are touched, which lets creating and updating share this.
    // The split is at the first blank: "First Middle Last" gives "First" and "Middle Last", and a
    // name without a blank leaves the last name empty.
    if (body.contains("name")) {
        const QString name = text(body, "name");
        const qsizetype blank = name.indexOf(QLatin1Char(' '));
        customer["name"] = name.toStdString();
        customer["first_name"] = (blank < 0 ? name : name.left(blank)).toStdString();
        customer["last_name"] = (blank < 0 ? QString() : name.mid(blank + 1).trimmed()).toStdString();
    }
    if (body.contains("telephone")) {
        customer["telephone"] = text(body, "telephone").toStdString();
    }
    if (body.contains("email")) {
        const QString email = text(body, "email");
        // An empty e-mail is stored as null, so sending one clears the address.
        customer["email"] = email.isEmpty() ? Json() : Json(email.toStdString());
    }
    if (body.contains("tab_enabled")) {
        customer["tab_enabled"] = isTrueOrOne(body.at("tab_enabled"));
    }
    // Unlike the text fields, a null or non-numeric value here leaves the stored one as it was.
    if (const auto limit = number(body, "credit_limit")) {
        customer["credit_limit"] = *limit;
    }
    if (const auto terms = number(body, "payment_terms_days")) {
        // The cast drops a fraction: 30.9 days are stored as 30.
        customer["payment_terms_days"] = qint64(*terms);
    }
}

// "0300 •••• 567": enough of the number for the cashier to recognise it.
std::string maskedTelephone(const QString& telephone)
{
    return (telephone.left(4) + QStringLiteral(" •••• ") + telephone.right(3)).toStdString();
}

} // namespace

// value(0) is an empty string when nothing was captured. That fails to convert just as letters do,
// so callers answer both like an unknown id, with "not found".
Json* SeedRoutes::_customerOf(const QStringList& captures)
{
    bool isNumber = false;
    const qint64 id = captures.value(0).toLongLong(&isNumber);
    return isNumber ? _customerWithId(id) : nullptr;
}

// The pointer leads into the seed's customer array, so changes through it are kept. Adding a
// customer may move the array's elements, so the pointer must not be held across that.
Json* SeedRoutes::_customerWithId(qint64 id)
{
    for (Json& customer : _seed.at("customers")) {
        if (customer.at("id") == id) {
            return &customer;
        }
    }
    return nullptr;
}

// `q` matches anywhere in the name or telephone, in any letter case, and a
// telephone typed with separators matches by its digits; without it the first
// `limit` customers (50 by default).
ScriptedReply SeedRoutes::_customers(const RecordedRequest& request, const QStringList&)
{
    const QUrlQuery query(request.query);
    const QString typed = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    // Digits are compared only when the whole text looks like a telephone; otherwise a search for
    // "Block 7" would also find everyone with a 7 in their number.
    const QString typedDigits = isTelephoneText(typed) ? digitsOf(typed) : QString();
    bool hasLimit = false;
    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt(&hasLimit);
    Json matches = Json::array();
    for (const Json& customer : _seed.at("customers")) {
        // Checked before a customer is looked at, so the list stops exactly at the limit. A
        // missing, unreadable, zero or negative limit means the default.
        if (matches.size() >= std::size_t(hasLimit && limit > 0 ? limit : defaultListLimit)) {
            break;
        }
        // Text such as "()" passes for a telephone yet holds no digits. Without the typedDigits
        // check it would match every customer, since every string contains the empty one.
        if (typed.isEmpty() || text(customer, "name").contains(typed, Qt::CaseInsensitive)
            || text(customer, "telephone").contains(typed, Qt::CaseInsensitive)
            || (!typedDigits.isEmpty() && digitsOf(text(customer, "telephone")).contains(typedDigits))) {
            matches.push_back(customer);
        }
    }
    return replies::success(Json{{"customers", matches}});
}

ScriptedReply SeedRoutes::_createCustomer(const RecordedRequest& request, const QStringList&)
{
    const Json body = requestBody(request);
    if (text(body, "name").isEmpty()) {
        return invalid("The name field is required.");
    }
    const QString telephone = text(body, "telephone");
    if (telephone.isEmpty()) {
        return invalid("The telephone field is required.");
    }
    for (const Json& existing : _seed.at("customers")) {
        if (text(existing, "telephone") == telephone) {
            return invalid("A customer with this telephone already exists.");
        }
    }
    // The id is taken only after the checks above, so a refused request uses none up. These are
    // the defaults; applyProfile then overwrites those the body sends, so house credit stays off
    // unless it is asked for.
    Json customer{{"id", _nextCustomerId++},
                  {"tab_enabled", false},
                  {"credit_limit", 0.0},
                  {"current_tab_balance", 0.0},
                  {"payment_terms_days", 30}};
    applyProfile(customer, body);
    // A customer made at a counter is known by the register's key for it: the
    // body's client key, else the key the request was made under.
    const QString clientUuid = text(body, "client_uuid").isEmpty()
        ? request.headers.value(QStringLiteral("x-idempotency-key"))
        : text(body, "client_uuid");
    // With neither key the field is left out altogether, not stored empty.
    if (!clientUuid.isEmpty()) {
        customer["client_uuid"] = clientUuid.toStdString();
    }
    _seed.at("customers").push_back(customer);
    return replies::success(Json{{"customer", customer}}, 201);
}

ScriptedReply SeedRoutes::_customer(const RecordedRequest&, const QStringList& captures)
{
    const Json* customer = _customerOf(captures);
    return customer == nullptr ? customerNotFound() : replies::success(Json{{"customer", *customer}});
}

ScriptedReply SeedRoutes::_updateCustomer(const RecordedRequest& request, const QStringList& captures)
{
    Json* customer = _customerOf(captures);
    if (customer == nullptr) {
        return customerNotFound();
    }
    const Json body = requestBody(request);
    // An update may leave the name out, but may not blank it. This runs before applyProfile, so a
    // refused update changes nothing.
    if (body.contains("name") && text(body, "name").isEmpty()) {
        return invalid("The name field is required.");
    }
    applyProfile(*customer, body);
    return replies::success(Json{{"customer", *customer}});
}

// Newest first, as the register shows them.
ScriptedReply SeedRoutes::_khataLedger(const RecordedRequest&, const QStringList& captures)
{
    const Json* customer = _customerOf(captures);
    if (customer == nullptr) {
        return customerNotFound();
    }
    // Ledgers are keyed by the customer's id as text. The lookup below only reads: a customer
    // without a ledger gets an empty list and none is created. New entries are put in at the
    // front, so the stored order is already the one to send.
    const std::string key = std::to_string(customer->at("id").get<qint64>());
    const Json& ledgers = _seed.at("khata_ledgers");
    return replies::success(Json{{"entries", ledgers.contains(key) ? ledgers.at(key) : Json::array()}});
}

// Exclusive tax is collected on top of the amount, inclusive tax is part of it;
// the balance falls by the amount either way. Cash collected goes into the
// till.
ScriptedReply SeedRoutes::_settleKhata(const RecordedRequest& request, const QStringList& captures)
{
    Json* customer = _customerOf(captures);
    if (customer == nullptr) {
        return customerNotFound();
    }
    const Json body = requestBody(request);
    const std::optional<double> amount = number(body, "amount");
    // A missing or non-numeric amount is refused together with zero and negative ones; a negative
    // amount would raise the balance.
    if (!amount || *amount <= 0) {
        return invalid("Enter an amount above zero.");
    }
    const QString method = text(body, "payment_method");
    if (method != QLatin1String("cash") && method != QLatin1String("card")) {
        return invalid("Choose cash or card.");
    }
    const double rate = number(body, "tax_rate").value_or(0);
    // Any other tax_mode, a missing one included, counts as inclusive; with the default rate of 0
    // that gives no tax.
    const bool isExclusive = text(body, "tax_mode") == QLatin1String("exclusive");
    // Rounded as the register rounds what its drawer takes: the tax added
    // before rounding, never the amount scaled (1,000.50 at 15 % is 1,150.58).
    const double collected = lenient_json::round2(isExclusive ? *amount + *amount * rate / 100 : *amount);
    // For 115 at 15 %: inclusive collects 115, of which 115 * 15 / 115 = 15 is tax; exclusive
    // collects 132.25, of which 17.25 is tax.
    const double tax =
        isExclusive ? lenient_json::round2(collected - *amount) : lenient_json::round2(*amount * rate / (100 + rate));
    // There is no floor at zero: settling 500 against a balance of 300 leaves -200, a credit for
    // the customer.
    const double balance = customer->at("current_tab_balance").get<double>() - *amount;
    (*customer)["current_tab_balance"] = balance;
    // The till takes what was collected, exclusive tax included, not the amount the balance falls
    // by. A card payment does not touch it.
    if (method == QLatin1String("cash")) {
        _takeSettlementCash(request, collected);
    }

    // One number serves as the entry's id, its reference and the reply's transaction_id: entry 17
    // is "SETTLE-17".
    const qint64 entryId = _nextLedgerEntryId++;
    const QString notes = text(body, "notes");
    Json entry{{"id", entryId},
               {"type", "settlement"},
               {"amount", collected},
               {"base_amount", *amount},
               {"tax_amount", tax},
               {"payment_method", method.toStdString()},
               {"reference", "SETTLE-" + std::to_string(entryId)},
               {"notes", notes.isEmpty() ? Json() : Json(notes.toStdString())},
               {"created_at", stamped_time::now().toStdString()}};
    // Put in at the front, because _khataLedger sends the entries in stored order.
    Json& entries = _ledgerOf(*customer);
    entries.insert(entries.begin(), entry);
    return replies::success(Json{{"transaction_id", entryId},
                                 {"amount_collected", collected},
                                 {"base_settled", *amount},
                                 {"tax_amount", tax},
                                 {"new_balance", balance}});
}

// The customer is asked on WhatsApp; the approval is then polled like a
// manager's, and the customer always approves.
ScriptedReply SeedRoutes::_khataAuthRequest(const RecordedRequest& request, const QStringList& captures)
{
    const Json* customer = _customerOf(captures);
    if (customer == nullptr) {
        return customerNotFound();
    }
    if (!isTrueOrOne(customer->value("tab_enabled", Json()))) {
        return invalid("House Credit is not enabled for this customer.");
    }
    const std::optional<double> amount = number(requestBody(request), "amount");
    if (!amount || *amount <= 0) {
        return invalid("Enter an amount above zero.");
    }
    // Opened as already approved, so the first poll can find it so. The customer_id written below
    // ties it to this customer; _houseCreditRefusal compares it before it lets a charge through.
    const qint64 approvalId = _openApproval("approved");
    Json& approval = _approvals.at(approvalId);
    approval["customer_id"] = customer->at("id");
    approval["impact_amount"] = *amount;
    return replies::success(
        Json{{"approval_id", approvalId},
             {"timeout", customerApprovalTimeoutSeconds},
             {"message", "Approval prompt sent to " + maskedTelephone(text(*customer, "telephone"))}});
}

// The block may carry a negative offline id, so customerIdOf chooses which field to look up. Null
// when the block names no customer or one the seed does not hold.
Json* SeedRoutes::_saleCustomerOf(const Json& customerBlock)
{
    const std::optional<qint64> id = sale_reading::customerIdOf(customerBlock);
    return id ? _customerWithId(*id) : nullptr;
}

// Returns the refusal to send, or nothing when the sale may go on, as it may for every tender but
// house credit. It changes no state, so callers can ask before they create or settle an order.
std::optional<ScriptedReply> SeedRoutes::_houseCreditRefusal(const RecordedRequest& request)
{
    const Json body = requestBody(request);
    if (!sale_reading::isHouseCredit(body)) {
        return std::nullopt;
    }
    const Json customerBlock = body.value("customer", Json::object());
    Json* customer = _saleCustomerOf(customerBlock);
    if (customer == nullptr) {
        return invalid("A registered customer is required to charge to House Credit.");
    }
    if (!isTrueOrOne(customer->value("tab_enabled", Json()))) {
        return invalid("House Credit is not enabled for this customer.");
    }
    // Without the setting the threshold is 0, and then no charge of zero or more falls below it.
    // With 5000, a charge of 4999 passes and one of 5000 needs a manager's PIN or the customer's
    // approval.
    const double threshold =
        number(_seed.at("bootstrap").at("settings"), "tab_customer_pin_charge_threshold").value_or(0);
    if (sale_reading::firstPaymentAmount(body) < threshold
        || _managerWithPin(text(customerBlock, "manager_pin")) != nullptr) {
        return std::nullopt;
    }
    // A missing or non-integer approval id leads to end(), the same as an unknown one. The end()
    // check must come first below, since the others read the entry. An approval given by another
    // customer does not count, nor does one without a customer_id.
    const Json approvalId = customerBlock.value("khata_approval_id", Json());
    const auto approval = approvalId.is_number_integer() ? _approvals.find(approvalId.get<qint64>()) : _approvals.end();
    const bool isApproved = approval != _approvals.end() && approval->second.at("status") == "approved"
        && approval->second.value("customer_id", Json()) == customer->at("id");
    if (!isApproved) {
        return replies::failure(403, "KHATA_APPROVAL_REQUIRED", "The customer has not approved this charge.");
    }
    return std::nullopt;
}

// Null for an order that names no customer, or one the seed does not hold; charging and returning
// both do nothing then.
Json* SeedRoutes::_orderCustomerOf(const Json& order)
{
    const std::optional<qint64> customerId = lenient_json::integer(order, "customer_id");
    return customerId ? _customerWithId(*customerId) : nullptr;
}

// The charge entry in the ledger is the record that an order went on house credit. Charging looks
// for it to avoid a second charge, returning to avoid giving back what was never charged.
bool SeedRoutes::_isCharged(const Json& customer, const Json& orderId)
{
    const Json& entries = _ledgerOf(customer);
    return std::any_of(entries.begin(), entries.end(), [&](const Json& entry) {
        return entry.value("type", "") == "charge" && entry.value("order_id", Json()) == orderId;
    });
}

// Does nothing when the order already has its charge entry, so calling it twice for one order
// raises the balance once.
void SeedRoutes::_chargeHouseCredit(const Json& order, const QString& chargedAt)
{
    Json* customer = _orderCustomerOf(order);
    if (customer == nullptr || _isCharged(*customer, order.at("order_id"))) {
        return;
    }
    const double total = number(order, "total").value_or(0);
    // This refers to the entry inside the ledger, so the staff name added below is stored with it.
    // The next insertion into that ledger may leave the reference dangling.
    Json& entry = _addOrderEntry(*customer,
                                 {.type = "charge",
                                  .orderId = order.at("order_id").get<qint64>(),
                                  .amount = total,
                                  .tax = number(order, "tax_amount").value_or(0),
                                  .owedChange = total,
                                  .createdAt = chargedAt});
    if (const QString cashier = text(order, "cashier_name"); !cashier.isEmpty()) {
        entry["staff_name"] = cashier.toStdString();
    }
}

// The index creates a null value for a customer without a ledger, which then becomes an empty
// list. Even a caller that only reads, such as _isCharged, therefore leaves an empty ledger
// behind.
Json& SeedRoutes::_ledgerOf(const Json& customer)
{
    Json& entries = _seed.at("khata_ledgers")[std::to_string(customer.at("id").get<qint64>())];
    if (!entries.is_array()) {
        entries = Json::array();
    }
    return entries;
}

// The entry carries the order's share of tax in what it gives back, as the
// charge carried it.
void SeedRoutes::_returnHouseCredit(const Json& order, double amount, const char* reason)
{
    Json* customer = _orderCustomerOf(order);
    if (customer == nullptr || !_isCharged(*customer, order.at("order_id"))) {
        return;
    }
    const double total = number(order, "total").value_or(0);
    // For an order of 1150 with 150 tax, giving back 230 carries 230 * 150 / 1150 = 30 of tax. A
    // total of 0 would divide by zero, so it gives no tax.
    const double tax = total > 0 ? lenient_json::round2(amount * number(order, "tax_amount").value_or(0) / total) : 0;
    const qint64 orderId = order.at("order_id").get<qint64>();
    // The entry shows the amount as positive, while owedChange is negative because the customer
    // now owes less.
    _addOrderEntry(*customer,
                   {.type = "refund_credit",
                    .orderId = orderId,
                    .amount = amount,
                    .tax = tax,
                    .owedChange = -amount,
                    .createdAt = stamped_time::now(),
                    .notes = std::string(reason) + " of order #" + std::to_string(orderId)});
}

// Changes the balance and writes the entry together, so that the two agree. The sign lives in
// owedChange alone: a return of 230 with 30 tax is stored as amount 230 and base 200, while the
// balance falls by 230.
Json& SeedRoutes::_addOrderEntry(Json& customer, const OrderEntry& fields)
{
    customer["current_tab_balance"] = customer.at("current_tab_balance").get<double>() + fields.owedChange;
    Json entry{{"id", _nextLedgerEntryId++}, {"type", fields.type},
               {"amount", fields.amount},    {"base_amount", fields.amount - fields.tax},
               {"tax_amount", fields.tax},   {"payment_method", "khata"},
               {"order_id", fields.orderId}, {"reference", "#" + std::to_string(fields.orderId)}};
    if (fields.notes) {
        entry["notes"] = *fields.notes;
    }
    entry["created_at"] = fields.createdAt.toStdString();
    Json& entries = _ledgerOf(customer);
    // insert() returns the new entry's place, so the caller can still add fields to it. It goes to
    // the front, newest first.
    return *entries.insert(entries.begin(), std::move(entry));
}

} // namespace dev_backend
