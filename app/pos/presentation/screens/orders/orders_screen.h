#pragma once

#include "pos/presentation/screens/orders/orders_hub_services.h"
#include "pos/providers/orders_notifier.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class ClockTimer;
class KestroBadge;
class KestroChip;
class KestroIconButton;
class KestroTextField;
class OrderDetailPanel;
class OrderListModel;
class ProviderContainer;
class QListView;
class QMenu;
class QStackedWidget;
class ThemedLabel;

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

private:
    QWidget* _buildTopBar();
    QWidget* _buildFilterBar();
    QWidget* _buildContent();
    KestroChip* _chip(const QString& objectName, QWidget* parent);
    void _render();
    void _renderChips(const OrdersState& state);
    void _onSearchChanged(const QString& text);
    void _applySearch();
    void _tapped(int row);
    void _buildSortMenu();
    void _showSortMenu();
    QCoro::Task<> _openDetail(OrderSummary order);
    void _leave();

    OrdersHubServices _services;
    OrdersNotifier& _orders;
    bool _isWide = true;
    std::unique_ptr<ClockTimer> _searchTimer;
    QString _pendingSearch;
    KestroTextField* _search = nullptr;
    KestroIconButton* _refresh = nullptr;
    KestroBadge* _unpaid = nullptr;
    QWidget* _errorStrip = nullptr;
    ThemedLabel* _errorText = nullptr;
    QHash<QString, KestroChip*> _scopeChips;
    QHash<QString, KestroChip*> _statusChips;
    QHash<QString, KestroChip*> _typeChips;
    KestroChip* _sort = nullptr;
    QMenu* _sortMenu = nullptr;
    QStackedWidget* _content = nullptr;
    QWidget* _empty = nullptr;
    OrderListModel* _model = nullptr;
    QListView* _list = nullptr;
    OrderDetailPanel* _panel = nullptr;
};

// The page as the register's top bar and the till control centre push it.
QWidget* makeOrdersScreen(ProviderContainer& container);
