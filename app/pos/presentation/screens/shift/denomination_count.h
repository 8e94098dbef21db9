#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

struct DenominationItem {
    QString key;
    QString label;
    double value = 0; // currency units
    bool isCoin = false;
};

// The drawer counted note by note: a count per denomination, kept in the
// order of the list it was made with.
class DenominationCount {
public:
    // The blind count's notes, largest first, then the coins (one per unit).
    static QList<DenominationItem> standardItems();

    explicit DenominationCount(QList<DenominationItem> items = standardItems());

    const QList<DenominationItem>& items() const;
    int countOf(const QString& key) const;
    double amountOf(const QString& key) const;
    double totalCounted() const;
    void increment(const QString& key);
    // No below zero: false when the count was already 0 and nothing changed.
    bool decrement(const QString& key);
    // Every key with its count, in list order.
    Json toJson() const;

private:
    int _indexOf(const QString& key) const;

    QList<DenominationItem> _items;
    QList<int> _counts;
};
