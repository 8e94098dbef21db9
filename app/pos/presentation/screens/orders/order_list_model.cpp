/*
 * Feeds a view one row per order and marks the selected one. setOrders is the way in for new data
 * and tells the view as little as it can: a full reset for changed orders, single-row updates for
 * a moved selection, nothing otherwise.
 */
#include "pos/presentation/screens/orders/order_list_model.h"

OrderListModel::OrderListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void OrderListModel::setOrders(const QList<OrderSummary>& orders, const std::optional<QString>& selectedKey)
{
    if (orders != _orders) {
        // Orders and selection change inside the same reset, so a view never pairs new rows with
        // the old selection.
        beginResetModel();
        _orders = orders;
        _selectedKey = selectedKey;
        endResetModel();
        return;
    }
    if (selectedKey == _selectedKey) {
        return;
    }
    // The old row must be looked up before the key is overwritten. A key with no row gives -1 and
    // is skipped below.
    const int before = _rowOf(_selectedKey);
    _selectedKey = selectedKey;
    for (const int row : {before, _rowOf(_selectedKey)}) {
        if (row >= 0) {
            emit dataChanged(index(row), index(row), {isSelectedRole});
        }
    }
}

int OrderListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invisible root has rows, so a valid parent reports none.
    return parent.isValid() ? 0 : static_cast<int>(_orders.size());
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _orders.size()) {
        return {};
    }
    const OrderSummary& order = _orders.at(index.row());
    switch (role) {
    case isSelectedRole:
        return _selectedKey && order.uniqueKey() == *_selectedKey;
    case uniqueKeyRole:
    case Qt::DisplayRole:
        return order.uniqueKey();
    default:
        return {};
    }
}

int OrderListModel::_rowOf(const std::optional<QString>& key) const
{
    if (!key) {
        return -1;
    }
    for (int row = 0; row < _orders.size(); ++row) {
        if (_orders.at(row).uniqueKey() == *key) {
            return row;
        }
    }
    return -1;
}
