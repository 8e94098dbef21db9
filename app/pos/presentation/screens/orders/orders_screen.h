#pragma once

#include "pos/presentation/screens/orders/orders_hub_services.h"
#include "pos/providers/orders_notifier.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class ClockTimer;
class KestroBadge;
class OrderDetailPanel;
class OrderListModel;
class ProviderContainer;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The orders hub: every order of the shift or the day under a filter bar, a
// search field and a sort control, and the selected order's detail beside the
// list (900 px and wider) or in a sheet (narrower). Everything it shows comes
// from the orders state holder; every control forwards to it.
class OrdersScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideFormWidth = 900;
    static constexpr std::chrono::milliseconds searchDebounce{250};

    explicit OrdersScreen(OrdersHubServices services, QWidget* parent = nullptr);
    ~OrdersScreen() override;

    bool isWide() const { return _isWide; }
    QListView& list() { return *_list; }
    OrderDetailPanel& panel() { return *_panel; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* _buildTopBar();
    QWidget* _buildFilterBar();
    QWidget* _buildContent();
    QPushButton* _chip(const QString& objectName, QWidget* parent);
    void _render();
    void _renderChips(const OrdersState& state);
    void _applyThemeColors();
    void _onSearchChanged(const QString& text);
    void _applySearch();
    void _tapped(int row);
    void _showSortMenu();
    QCoro::Task<> _openDetail(OrderSummary order);
    void _leave();

    OrdersHubServices _services;
    OrdersNotifier& _orders;
    bool _isWide = true;
    std::unique_ptr<ClockTimer> _searchTimer;
    QString _pendingSearch;
    QLineEdit* _search = nullptr;
    QToolButton* _refresh = nullptr;
    KestroBadge* _unpaid = nullptr;
    QWidget* _errorStrip = nullptr;
    QLabel* _errorText = nullptr;
    QHash<QString, QPushButton*> _scopeChips;
    QHash<QString, QPushButton*> _statusChips;
    QHash<QString, QPushButton*> _typeChips;
    QPushButton* _sort = nullptr;
    QStackedWidget* _content = nullptr;
    QLabel* _empty = nullptr;
    OrderListModel* _model = nullptr;
    QListView* _list = nullptr;
    OrderDetailPanel* _panel = nullptr;
};

// The page as the register's top bar and the till control centre push it.
QWidget* makeOrdersScreen(ProviderContainer& container);
