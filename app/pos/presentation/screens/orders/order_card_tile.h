#pragma once

#include <QStyledItemDelegate>

class KestroBadge;
class OrderListModel;
class QAbstractItemView;

// Draws one order card of the hub's list: status and place badges, number,
// total (struck through when nothing is left of it) and net, customer, time.
// A selected card has an accent border; a voided one is faded. Only cards in
// view are drawn, each from its summary as it is drawn.
class OrderCardTile : public QStyledItemDelegate {
public:
    static constexpr int height = 96;
    static constexpr int gap = 8;

    // The badges are drawn by two hidden badge widgets of `view`, so they look
    // exactly as badges do elsewhere.
    OrderCardTile(const OrderListModel& model, QAbstractItemView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const OrderListModel& _model;
    KestroBadge* _statusBadge;
    KestroBadge* _placeBadge;
};
