#pragma once

#include "core/models/order_summary.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

// The hub's order cards as a list model: one row per shown order, in order.
// Cards are worked out only when the view asks for a row, so only the rows
// scrolled into view cost anything.
class OrderListModel : public QAbstractListModel {
public:
    enum Role { isSelectedRole = Qt::UserRole + 1, uniqueKeyRole };

    explicit OrderListModel(QObject* parent = nullptr);

    // Resets the rows only when the orders changed; a new selection repaints
    // the two rows it touches.
    void setOrders(const QList<OrderSummary>& orders, const std::optional<QString>& selectedKey);
    const OrderSummary& orderAt(int row) const { return _orders.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int _rowOf(const std::optional<QString>& key) const;

    QList<OrderSummary> _orders;
    std::optional<QString> _selectedKey;
};
