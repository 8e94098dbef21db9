/*
 * Reads identity, contact and house credit values out of a loosely typed customer map. Two helpers
 * decide what counts as present, one for numbers and one for texts, and most of the public
 * functions are a key lookup through them with a fallback.
 */
#include "pos/presentation/screens/checkout/house_credit_account.h"

#include "core/utils/json_read.h"

#include <algorithm>
#include <cmath>

namespace {

// A number, or a text holding one; anything else counts as absent.
std::optional<double> numberAt(const Json& customer, const char* key)
{
    const auto found = customer.find(key);
    if (found == customer.end()) {
        return std::nullopt;
    }
    if (found->is_number()) {
        return found->get<double>();
    }
    if (found->is_string()) {
        bool isNumber = false;
        const double value = QString::fromStdString(found->get<std::string>()).trimmed().toDouble(&isNumber);
        if (isNumber && std::isfinite(value)) {
            return value;
        }
    }
    return std::nullopt;
}

// Missing, null and empty all count as absent, so the caller moves on to its next key. The text is
// not trimmed: a single space counts as present.
std::optional<QString> nonEmptyText(const Json& customer, const char* key)
{
    const auto found = customer.find(key);
    if (found == customer.end() || found->is_null()) {
        return std::nullopt;
    }
    const QString text = JsonRead::textForm(*found);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

namespace HouseCreditAccount {

std::optional<qint64> customerId(const Json& customer)
{
    for (const char* key : {"id", "customer_id"}) {
        // An "id" that holds no number does not end the search; "customer_id" is tried next. The
        // cast drops any fraction, so 42.9 gives 42.
        if (const std::optional<double> id = numberAt(customer, key)) {
            return static_cast<qint64>(*id);
        }
    }
    return std::nullopt;
}

bool isEnabled(const Json& customer)
{
    return customer.is_object() && JsonRead::readTrueOrOne(customer, "tab_enabled", false);
}

double creditLimit(const Json& customer)
{
    return numberAt(customer, "credit_limit").value_or(0.0);
}

double currentBalance(const Json& customer)
{
    return numberAt(customer, "current_tab_balance").value_or(0.0);
}

double availableCredit(const Json& customer)
{
    // A limit of 500 with a balance of 120 leaves 380; with a balance of 620 it leaves 0 rather
    // than -120.
    return std::max(0.0, creditLimit(customer) - currentBalance(customer));
}

QString name(const Json& customer, const QString& fallback)
{
    return nonEmptyText(customer, "name").value_or(nonEmptyText(customer, "first_name").value_or(fallback));
}

QString phone(const Json& customer)
{
    return nonEmptyText(customer, "telephone").value_or(nonEmptyText(customer, "phone").value_or(QString()));
}

} // namespace HouseCreditAccount
