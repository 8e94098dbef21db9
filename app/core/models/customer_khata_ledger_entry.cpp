/*
 * Converts a house-credit ledger entry from and to JSON. Reading accepts alternative names for
 * some members, while writing uses one name for each and leaves out optional fields that hold
 * nothing. The time goes through a helper that falls back to the current time, so an entry read
 * from JSON has a valid one even when the reply does not.
 */
#include "core/models/customer_khata_ledger_entry.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

static QDateTime readLedgerTime(const Json& json)
{
    // The lookup is made once: when the value found is not readable text, the other name is not
    // tried.
    const Json* value = find(json, {"created_at", "date"});
    if (value != nullptr && value->is_string()) {
        const QDateTime parsed = QDateTime::fromString(toText(*value), Qt::ISODateWithMs);
        if (parsed.isValid()) {
            return parsed.toLocalTime();
        }
    }
    return QDateTime::currentDateTime();
}

CustomerKhataLedgerEntry CustomerKhataLedgerEntry::fromJson(const Json& json)
{
    CustomerKhataLedgerEntry entry;
    entry.id = readInt(json, "id");
    entry.type = readString(json, "type", entry.type);
    entry.amount = readDouble(json, "amount");
    // Without a separate base the gross amount stands in for it, so a lone "amount" of 500 gives a
    // base of 500.
    entry.baseAmount = readDouble(json, {"base_settled", "base_amount", "amount"});
    entry.taxAmount = readDouble(json, "tax_amount");
    entry.paymentMethod = readString(json, "payment_method", entry.paymentMethod);
    entry.orderId = readOptionalInt(json, "order_id");
    entry.reference = readOptionalString(json, {"reference", "reference_no"});
    entry.notes = readOptionalString(json, "notes");
    entry.createdAt = readLedgerTime(json);
    entry.staffName = readOptionalString(json, "staff_name");
    entry.paymentPartnerName = readOptionalString(json, "payment_partner_name");
    return entry;
}

Json CustomerKhataLedgerEntry::toJson() const
{
    Json json;
    json["id"] = id;
    json["type"] = type;
    json["amount"] = amount;
    json["base_amount"] = baseAmount;
    json["tax_amount"] = taxAmount;
    json["payment_method"] = paymentMethod;
    if (orderId.has_value()) {
        json["order_id"] = *orderId;
    }
    if (reference.has_value()) {
        json["reference"] = *reference;
    }
    if (notes.has_value()) {
        json["notes"] = *notes;
    }
    // A local time is written without an offset, and readLedgerTime takes such text as local time
    // again.
    json["created_at"] = createdAt.toString(Qt::ISODateWithMs);
    if (staffName.has_value()) {
        json["staff_name"] = *staffName;
    }
    if (paymentPartnerName.has_value()) {
        json["payment_partner_name"] = *paymentPartnerName;
    }
    return json;
}

bool CustomerKhataLedgerEntry::isCharge() const
{
    return type == QLatin1String("charge");
}
