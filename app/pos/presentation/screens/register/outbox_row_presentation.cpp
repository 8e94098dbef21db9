/*
 * Turns one stored outbox row into the texts, icons and tones the sheet draws. The entry point
 * looks up the action and the status in fixed tables, and a third table picks the function that
 * words the summary from the payload. Those functions reach payload fields through one lookup that
 * treats missing and null alike, then convert the value to text or to a number with a fallback.
 * Unknown actions and statuses still give a row, built from their raw names. Apart from the
 * constant tables nothing is kept between calls.
 */
#include "pos/presentation/screens/register/outbox_row_presentation.h"

#include "core/utils/currency_formatter.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <initializer_list>

namespace {

// The first of `keys` the payload holds with a value other than null.
const Json* firstPresent(const Json& payload, std::initializer_list<const char*> keys)
{
    if (!payload.is_object()) {
        return nullptr;
    }
    // The order of the keys is the order of preference. With "cart" and "items", a null cart falls
    // through to items, but an empty cart is taken as found.
    for (const char* key : keys) {
        const auto found = payload.find(key);
        if (found != payload.end() && !found->is_null()) {
            // Points into the payload itself, so the result is valid only while that payload lives
            // unchanged.
            return &*found;
        }
    }
    return nullptr;
}

// A string is taken as it is, because dump() would put quotes around it. Other values become their
// JSON text, so the number 12 reads "12".
QString textOf(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// The fallback stands in for an absent value only; an empty string counts as present and is shown
// empty.
QString textOr(const Json* value, const QString& fallback)
{
    return value ? textOf(*value) : fallback;
}

// A stored amount as plain number text, never in exponent form (1234567
// stays "1234567"); an absent amount reads 0.
QString storedAmount(const Json* value)
{
    if (!value) {
        return QStringLiteral("0");
    }
    // Whole numbers are handled before the general case, as a detour through double would lose
    // digits above 2^53.
    if (value->is_number_integer()) {
        return QString::number(value->get<qint64>());
    }
    if (value->is_number()) {
        // The shortest form drops needless zeros: 150.5 reads "150.5" and 150.0 reads "150".
        return QString::number(value->get<double>(), 'f', QLocale::FloatingPointShortest);
    }
    return textOf(*value);
}

// For arithmetic, where storedAmount() is for display. Numeric text is accepted, so "12.50" gives
// 12.5; anything absent or not readable as a number gives 0.
double numberOf(const Json* value)
{
    if (!value) {
        return 0;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    return value->is_string() ? QString::fromStdString(value->get<std::string>()).toDouble() : 0;
}

// Entries that are not objects are skipped. A missing or null quantity counts as 1 while a stored
// 0 stays 0: a line of price 250 and quantity 2 plus a line of price 100 without a quantity gives
// 600.
double cartTotal(const Json& lines)
{
    double total = 0;
    for (const Json& line : lines) {
        if (line.is_object()) {
            const Json* quantity = firstPresent(line, {"quantity"});
            total += numberOf(firstPresent(line, {"price"})) * (quantity ? numberOf(quantity) : 1);
        }
    }
    return total;
}

QString orderCreateSummary(const QString& clientUuid, const Json& payload)
{
    const Json* found = firstPresent(payload, {"cart", "items"});
    // Anything other than an array is replaced by an empty one, so the count below reads 0 and no
    // total is computed from it.
    const Json lines = found && found->is_array() ? *found : Json::array();
    double total = numberOf(firstPresent(payload, {"order_total", "total_amount"}));
    // A total of 0 can mean that neither key was present, so it is worked out from the lines when
    // there are some. A stored total other than 0 wins over the lines.
    if (total == 0 && !lines.empty()) {
        total = cartTotal(lines);
    }
    // Only the first 8 characters identify the order on screen; a shorter id is shown whole.
    const QString key = clientUuid.size() > 8 ? clientUuid.left(8) : clientUuid;
    // The count is of lines, not of units: two lines with quantities 3 and 1 read "2 item(s)".
    return QStringLiteral("ID #%1 • %2 • %3 item(s)").arg(key, CurrencyFormatter::format(total)).arg(lines.size());
}

QString refundSummary(const Json& payload)
{
    const QString reason = textOr(firstPresent(payload, {"reason_note", "reason"}), QStringLiteral("Customer refund"));
    const Json* amount = firstPresent(payload, {"refund_amount"});
    // The amount is named only when it is a number above 0; otherwise the text gives just the
    // reason. An amount of 150 without a reason reads "Refund Rs 150 (Customer refund)".
    if (amount && amount->is_number() && amount->get<double>() > 0) {
        return QStringLiteral("Refund Rs %1 (%2)").arg(storedAmount(amount), reason);
    }
    return QStringLiteral("Refund (%1)").arg(reason);
}

QString customerSummary(const Json& payload)
{
    return QStringLiteral("%1 (%2)").arg(
        textOr(firstPresent(payload, {"first_name", "name"}), QStringLiteral("Patron")),
        textOr(firstPresent(payload, {"telephone", "phone"}), QString()));
}

// Fallback for action types without a summary of their own. It lists at most three key names and
// no values, so the contents of an unfamiliar payload stay off the screen.
QString otherSummary(const Json& payload)
{
    QStringList keys;
    if (payload.is_object()) {
        for (auto entry = payload.begin(); entry != payload.end() && keys.size() < 3; ++entry) {
            keys.append(QString::fromStdString(entry.key()));
        }
    }
    return QStringLiteral("Payload: ") + keys.join(QStringLiteral(", "));
}

} // namespace

// The match is exact. A type missing from the table keeps its raw name as the label, with the sync
// icon and the secondary tone.
OutboxActionLook OutboxRowPresentation::actionLookOf(const QString& actionType)
{
    static const QHash<QString, OutboxActionLook> table{
        {QStringLiteral("order_create"), {QStringLiteral("New Order"), QStringLiteral("receipt_long"), Tone::accent}},
        {QStringLiteral("order_checkout"),
         {QStringLiteral("Order Payment"), QStringLiteral("point_of_sale"), Tone::success}},
        {QStringLiteral("order_fire"),
         {QStringLiteral("Kitchen Fire"), QStringLiteral("local_fire_department"), Tone::warning}},
        {QStringLiteral("order_void"), {QStringLiteral("Void Order"), QStringLiteral("cancel"), Tone::danger}},
        {QStringLiteral("order_refund"), {QStringLiteral("Refund"), QStringLiteral("replay"), Tone::danger}},
        {QStringLiteral("shift_open"), {QStringLiteral("Shift Open"), QStringLiteral("lock_open"), Tone::accent}},
        {QStringLiteral("shift_close"), {QStringLiteral("Shift Close"), QStringLiteral("lock"), Tone::secondary}},
        {QStringLiteral("shift_close_waste"),
         {QStringLiteral("Waste Force-Close"), QStringLiteral("delete_sweep"), Tone::danger}},
        {QStringLiteral("shift_handover"),
         {QStringLiteral("Shift Handover"), QStringLiteral("swap_horiz"), Tone::accent}},
        {QStringLiteral("cash_drop"), {QStringLiteral("Cash Drop"), QStringLiteral("payments"), Tone::warning}},
        {QStringLiteral("customer_create"),
         {QStringLiteral("New Customer"), QStringLiteral("person_add"), Tone::accent}},
        {QStringLiteral("khata_settle"),
         {QStringLiteral("Khata Settlement"), QStringLiteral("account_balance_wallet"), Tone::success}},
        {QStringLiteral("menu_toggle_86"),
         {QStringLiteral("Item 86"), QStringLiteral("do_not_disturb_alt"), Tone::danger}},
    };
    return table.value(actionType, OutboxActionLook{actionType, QStringLiteral("sync"), Tone::secondary});
}

OutboxStatusBadge OutboxRowPresentation::statusBadgeOf(const QString& status, int retryCount)
{
    static const QHash<QString, OutboxStatusBadge> table{
        {QStringLiteral("synced"), {QStringLiteral("Synced"), QStringLiteral("check_circle"), Tone::success}},
        {QStringLiteral("syncing"), {QStringLiteral("Syncing"), QStringLiteral("sync"), Tone::primary}},
        {QStringLiteral("pending"), {QStringLiteral("Pending"), QStringLiteral("schedule"), Tone::warning}},
        {QStringLiteral("dead_letter"), {QStringLiteral("Dead Letter"), QStringLiteral("cancel"), Tone::danger}},
        {QStringLiteral("canceled"), {QStringLiteral("Canceled"), QStringLiteral("block"), Tone::neutral}},
    };
    // Handled outside the table because its text depends on the row: a retry count of 3 gives
    // "Retry 3".
    if (status == QStringLiteral("failed")) {
        return {QStringLiteral("Retry %1").arg(retryCount), QStringLiteral("replay"), Tone::danger};
    }
    // An unknown status is shown in capitals without an icon, so "queued" would read "QUEUED".
    return table.value(status, OutboxStatusBadge{status.toUpper(), std::nullopt, Tone::neutral});
}

QString OutboxRowPresentation::summaryOf(const QString& actionType, const QString& clientUuid, const Json& payload)
{
    using Summary = QString (*)(const QString&, const Json&);
    // Holds plain function pointers, which works because none of the lambdas captures anything.
    // They share one signature, though only the order_create summary uses the client id.
    static const QHash<QString, Summary> table{
        {QStringLiteral("order_create"), orderCreateSummary},
        {QStringLiteral("order_checkout"),
         [](const QString&, const Json& fields) {
             // The order total comes before the tendered cash: a total of 900 paid with 1000 shows
             // 900. The tendered amount is used only when neither total is present.
             const double amount = numberOf(firstPresent(fields, {"order_total", "total_amount", "amount_tendered"}));
             return QStringLiteral("Payment %1 via %2")
                 .arg(CurrencyFormatter::format(amount),
                      textOr(firstPresent(fields, {"payment_method"}), QStringLiteral("cash")).toUpper());
         }},
        {QStringLiteral("order_fire"),
         [](const QString&, const Json&) { return QStringLiteral("Order fired to prep stations"); }},
        {QStringLiteral("order_void"),
         [](const QString&, const Json& fields) {
             return QStringLiteral("Reason: ")
                 + textOr(firstPresent(fields, {"reason_note", "reason"}), QStringLiteral("Staff void"));
         }},
        {QStringLiteral("order_refund"), [](const QString&, const Json& fields) { return refundSummary(fields); }},
        {QStringLiteral("shift_open"),
         [](const QString&, const Json& fields) {
             // Shows the stored number as it is, without the currency formatter; with neither key
             // present it reads 0.
             return QStringLiteral("Opening Float: Rs ")
                 + storedAmount(firstPresent(fields, {"opening_float", "opening_cash"}));
         }},
        {QStringLiteral("shift_close"),
         [](const QString&, const Json& fields) {
             return QStringLiteral("Till Closed • Cash Count: Rs ")
                 + storedAmount(firstPresent(fields, {"counted_cash", "closing_cash"}));
         }},
        {QStringLiteral("shift_close_waste"),
         [](const QString&, const Json& fields) {
             return QStringLiteral("Voided Unsettled as Waste • Cash: Rs ")
                 + storedAmount(firstPresent(fields, {"closing_cash"}));
         }},
        {QStringLiteral("shift_handover"),
         [](const QString&, const Json& fields) {
             return QStringLiteral("Handed over to ")
                 + textOr(firstPresent(fields, {"incoming_staff_name"}), QStringLiteral("next staff"));
         }},
        {QStringLiteral("cash_drop"),
         [](const QString&, const Json& fields) {
             // Both texts go in with one arg() call, so a percent marker inside a stored reason is
             // not replaced in its turn.
             return QStringLiteral("Rs %1 • %2")
                 .arg(storedAmount(firstPresent(fields, {"amount"})),
                      textOr(firstPresent(fields, {"reason"}), QStringLiteral("Drawer Drop")));
         }},
        {QStringLiteral("customer_create"), [](const QString&, const Json& fields) { return customerSummary(fields); }},
        {QStringLiteral("khata_settle"),
         [](const QString&, const Json& fields) {
             return QStringLiteral("Settled Rs %1 on house credit")
                 .arg(storedAmount(firstPresent(fields, {"settle_amount", "amount"})));
         }},
        {QStringLiteral("menu_toggle_86"),
         [](const QString&, const Json& fields) {
             return QStringLiteral("Catalog item #%1 toggled")
                 .arg(textOr(firstPresent(fields, {"menu_id"}), QString()));
         }},
    };
    const Summary summary =
        table.value(actionType, [](const QString&, const Json& fields) { return otherSummary(fields); });
    return summary(clientUuid, payload);
}

// Works from the stored row alone, so equal rows give equal presentations.
OutboxRowPresentation OutboxRowPresentation::of(const OutboxItem& item)
{
    OutboxRowPresentation row;
    row.action = actionLookOf(item.actionType);
    // Time of day only, in the time zone the stored value carries; rows from different days can
    // show the same text.
    row.timeText = item.createdAt.toString(QStringLiteral("HH:mm:ss"));
    row.summary = summaryOf(item.actionType, item.clientUuid, item.payload);
    row.status = statusBadgeOf(item.status, item.retryCount);
    // An empty message counts as no error, which keeps the sheet from drawing an empty error box.
    if (item.errorMessage && !item.errorMessage->isEmpty()) {
        row.errorText = item.errorMessage;
    }
    // Only a failed row gets the border. A dead letter has a badge in the danger tone but no
    // border.
    row.hasDangerBorder = item.status == QStringLiteral("failed");
    return row;
}
