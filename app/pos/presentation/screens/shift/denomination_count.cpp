/*
 * Keeps the items and their counts in two parallel lists tied by index. Lookups by key share one
 * linear search, and an unknown key counts as zero and cannot be stepped. Amounts and the total
 * are worked out from the counts on demand, so there is no stored sum to keep in step.
 */
#include "pos/presentation/screens/shift/denomination_count.h"

QList<DenominationItem> DenominationCount::standardItems()
{
    return {{QStringLiteral("5000"), QStringLiteral("5,000"), 5000, false},
            {QStringLiteral("1000"), QStringLiteral("1,000"), 1000, false},
            {QStringLiteral("500"), QStringLiteral("500"), 500, false},
            {QStringLiteral("100"), QStringLiteral("100"), 100, false},
            {QStringLiteral("50"), QStringLiteral("50"), 50, false},
            {QStringLiteral("20"), QStringLiteral("20"), 20, false},
            {QStringLiteral("10"), QStringLiteral("10"), 10, false},
            {QStringLiteral("coins"), QStringLiteral("Coins"), 1, true}};
}

// The size comes from `_items`, since `items` has been moved from. `_items` must therefore stay
// declared before `_counts`.
DenominationCount::DenominationCount(QList<DenominationItem> items)
    : _items(std::move(items))
    , _counts(_items.size(), 0)
{
}

const QList<DenominationItem>& DenominationCount::items() const
{
    return _items;
}

int DenominationCount::countOf(const QString& key) const
{
    const int index = _indexOf(key);
    return index < 0 ? 0 : _counts.at(index);
}

// Three notes of key "500" give 1500; coins have value 1, so seven of them give 7.
double DenominationCount::amountOf(const QString& key) const
{
    const int index = _indexOf(key);
    return index < 0 ? 0 : _counts.at(index) * _items.at(index).value;
}

double DenominationCount::totalCounted() const
{
    double total = 0;
    for (const DenominationItem& item : _items) {
        total += amountOf(item.key);
    }
    return total;
}

void DenominationCount::increment(const QString& key)
{
    const int index = _indexOf(key);
    if (index >= 0) {
        ++_counts[index];
    }
}

// The result lets the caller skip its redraw and reports when nothing changed.
bool DenominationCount::decrement(const QString& key)
{
    const int index = _indexOf(key);
    if (index < 0 || _counts.at(index) < 1) {
        return false;
    }
    --_counts[index];
    return true;
}

Json DenominationCount::toJson() const
{
    Json counts = Json::object();
    for (qsizetype index = 0; index < _items.size(); ++index) {
        counts[_items.at(index).key.toStdString()] = _counts.at(index);
    }
    return counts;
}

// Returns the first match, so keys must be unique: a second item with the same key would never get
// a count of its own.
int DenominationCount::_indexOf(const QString& key) const
{
    for (qsizetype index = 0; index < _items.size(); ++index) {
        if (_items.at(index).key == key) {
            return static_cast<int>(index);
        }
    }
    return -1;
}
