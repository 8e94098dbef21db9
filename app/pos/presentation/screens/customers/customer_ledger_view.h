#pragma once

#include "pos/presentation/screens/customers/customer_presentation.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

class CustomerHubController;
class KestroAsyncButton;
class QListView;
class QStackedWidget;
class ThemedLabel;

// The passbook's entries as rows of a list view, which paints only the rows in view.
class LedgerEntryModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<LedgerRowPresentation> rows);
    const LedgerRowPresentation& row(int index) const { return _rows[index]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<LedgerRowPresentation> _rows;
};

class LedgerEntryDelegate : public QStyledItemDelegate {
public:
    static constexpr int rowHeight = 68;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The selected customer's house-credit passbook: limit, terms, balance, the
// entries, and the way on to a statement slip or a settlement.
class CustomerLedgerView : public QWidget {
    Q_OBJECT

public:
    explicit CustomerLedgerView(CustomerHubController& hub, QWidget* parent = nullptr);

    void render();

private:
    QWidget* _buildHeader();
    QWidget* _buildFooter();

    CustomerHubController& _hub;
    QStackedWidget* _pages;
    QWidget* _passbook;
    ThemedLabel* _name;
    ThemedLabel* _terms;
    ThemedLabel* _balance;
    QStackedWidget* _body;
    QWidget* _busy;
    QWidget* _empty;
    QListView* _entries;
    LedgerEntryModel* _model;
    KestroAsyncButton* _statement;
    KestroAsyncButton* _settle;
};
