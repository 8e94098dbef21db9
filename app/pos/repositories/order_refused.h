#pragma once

#include <QString>

#include <stdexcept>

// A change the order repository turns down itself, before it writes or sends
// anything: the order as stored here no longer allows it. The message is the
// cashier's to read.
class OrderRefused : public std::runtime_error {
public:
    explicit OrderRefused(const QString& message);

    QString message() const;

    static inline const QString voidedSettlement = QStringLiteral("This order was voided and cannot be settled.");
    static inline const QString voidedRound =
        QStringLiteral("This order was voided and cannot be sent to the kitchen.");
};
