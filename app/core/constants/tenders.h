#pragma once

#include <QString>

// How an order is paid (`payment_method`), as stored and sent. "khata" is
// house credit; the unpaid tenders leave the order open.
namespace Tenders {

inline const QString cash = QStringLiteral("cash");
inline const QString card = QStringLiteral("card");
inline const QString khata = QStringLiteral("khata");
inline const QString digital = QStringLiteral("digital");
inline const QString online = QStringLiteral("online");
inline const QString unpaid = QStringLiteral("unpaid");
inline const QString payLater = QStringLiteral("paylater");
inline const QString payLaterProvisional = QStringLiteral("paylater_provisional");

} // namespace Tenders
