/*
 * Reads and writes a customer with the house-credit account, and derives the credit left and the
 * initials from the stored fields. Neither derived value is stored, so both follow a changed
 * balance or name at once. Optional contact fields are written only when they hold a value.
 */
#include "core/models/customer_model.h"

#include "core/utils/json_read.h"

#include <QRegularExpression>

#include <algorithm>

using namespace JsonRead;

CustomerModel CustomerModel::fromJson(const Json& json)
{
    CustomerModel customer;
    customer.id = readInt(json, {"id", "customer_id"});
    customer.firstName = readString(json, "first_name");
    customer.lastName = readString(json, "last_name");
    // A sent name wins over the two name parts. With none of the three the default "Customer"
    // stays. The trim removes the space left over when one part is missing.
    if (const std::optional<QString> name = readOptionalString(json, "name")) {
        customer.name = *name;
    } else if (!customer.firstName.isEmpty() || !customer.lastName.isEmpty()) {
        customer.name = (customer.firstName + u' ' + customer.lastName).trimmed();
    }
    customer.telephone = readString(json, "telephone");
    customer.formattedTelephone = readOptionalString(json, "formatted_telephone");
    customer.email = readOptionalString(json, "email");
    customer.tabEnabled = readTrueOrOne(json, "tab_enabled", false);
    customer.creditLimit = readDouble(json, "credit_limit");
    customer.currentTabBalance = readDouble(json, "current_tab_balance");
    customer.paymentTermsDays = readInt(json, "payment_terms_days", customer.paymentTermsDays);
    customer.address = readOptionalString(json, "address");
    customer.clientUuid = readOptionalString(json, "client_uuid");
    // Without the flag a customer counts as synced, whereas a missing "tab_enabled" leaves house
    // credit off.
    customer.isSynced = readTrueOrOne(json, "is_synced", true);
    return customer;
}

Json CustomerModel::toJson() const
{
    Json json;
    json["id"] = id;
    // The same id goes out under both names that fromJson accepts.
    json["customer_id"] = id;
    json["first_name"] = firstName;
    json["last_name"] = lastName;
    json["name"] = name;
    json["telephone"] = telephone;
    if (formattedTelephone.has_value()) {
        json["formatted_telephone"] = *formattedTelephone;
    }
    if (email.has_value()) {
        json["email"] = *email;
    }
    json["tab_enabled"] = tabEnabled;
    json["credit_limit"] = creditLimit;
    json["current_tab_balance"] = currentTabBalance;
    json["available_credit"] = availableCredit();
    json["payment_terms_days"] = paymentTermsDays;
    if (address.has_value()) {
        json["address"] = *address;
    }
    if (clientUuid.has_value()) {
        json["client_uuid"] = *clientUuid;
    }
    json["is_synced"] = isSynced;
    return json;
}

CustomerModel CustomerModel::copyWith(double tabBalance) const
{
    CustomerModel copy = *this;
    copy.currentTabBalance = tabBalance;
    return copy;
}

double CustomerModel::availableCredit() const
{
    // A limit of 5000 with 6200 owed gives 0, not -1200. A negative balance raises the result
    // above the limit: 5000 with -200 gives 5200.
    return std::max(0.0, creditLimit - currentTabBalance);
}

QString CustomerModel::initials() const
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Splitting an empty text still gives one empty part, so the test on the first part is what
    // catches a blank name. "corner shop ltd" gives "CS", and a single word gives one letter.
    const QStringList parts = name.trimmed().split(whitespace);
    if (parts.isEmpty() || parts.first().isEmpty()) {
        return QStringLiteral("C");
    }
    QString letters = parts.first().left(1);
    if (parts.size() >= 2) {
        letters += parts.at(1).left(1);
    }
    return letters.toUpper();
}
