/*
 * Declares a widget that shows either the ticket page or one stage in its place, and redraws from
 * the state its controller holds. The stage pages come from factories passed in at construction,
 * so this class names no checkout or success widget; each factory receives callbacks through which
 * its page reports back. The clock and controller are held by reference and must outlive the
 * widget.
 */
#pragma once

#include "core/controls/kestro_segmented_choice.h"
#include "pos/presentation/screens/register/cart_panel_controller.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class KestroIconButton;
class KestroChip;
class CartItemTile;
class Clock;
class KestroAsyncButton;
class KestroBadge;
class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ThemedLabel;
class UpsellAffinityBar;

// The ticket side of the register and the stages it hosts in place of the
// ticket: checkout, the sale's success and the kitchen round's success.
class CartPanelView : public QWidget {
    Q_OBJECT

public:
    struct Stages {
        std::function<QWidget*(std::function<void()> onBack, std::function<void(const CheckoutResult&)> onComplete)>
            makeCheckout;
        // The delay is optional, so an absent value is a different input from a delay of 0
        // seconds.
        std::function<QWidget*(const CheckoutResult& result, std::function<void()> onNewOrder,
                               std::optional<int> autoClearDelaySeconds)>
            makeCheckoutSuccess;
        // The reprint callback returns a task, so the page can await the PrintDispatchResult
        // without blocking the event loop.
        std::function<QWidget*(const KitchenRoundOutcome& round, std::function<void()> onNewOrder,
                               std::function<QCoro::Task<PrintDispatchResult>()> reprint,
                               std::optional<int> autoClearDelaySeconds)>
            makeKitchenSuccess;
    };

    struct Actions {
        std::function<QCoro::Task<>(QWidget* context)> openCustomerHub;
        std::function<void()> detachCustomer; // also clears the customer directory's choice
    };

    CartPanelView(CartPanelController& controller, const Clock& clock, Stages stages, Actions actions,
                  UpsellAffinityBar* upsellBar, QWidget* parent = nullptr);
    ~CartPanelView() override;

private:
    QWidget* _buildTicket(UpsellAffinityBar* upsellBar);
    QWidget* _buildHeader();
    QWidget* _buildHeaderChips(QWidget* header);
    QWidget* _buildFooter();
    void _render(const CartPanelState& state);
    void _renderTicket(const CartTicketView& ticket);
    void _renderOrderTypes(const CartTicketView& ticket);
    void _renderLines(const CartTicketView& ticket);
    void _showStage(const CartPanelState& state);
    void _notify(const QString& text, bool isFailure = false);

    void _onPark();
    void _onClear();
    // The coroutine's frame holds a plain pointer to this widget and does not keep it alive, which
    // matters for code that runs after a co_await.
    QCoro::Task<> _onFire();
    QCoro::Task<> _openTable();
    QCoro::Task<> _openCustomerHub();
    QCoro::Task<> _confirmDetach();

    CartPanelController& _controller;
    const Clock& _clock;
    Stages _stages;
    Actions _actions;
    QStackedWidget* _stack;
    QWidget* _ticketPage;
    // Becomes null by itself when the stage widget is destroyed, whoever deletes it.
    QPointer<QWidget> _stageWidget;
    // Empty is distinct from every stage value, so "nothing shown yet" needs no extra flag.
    std::optional<CartPanelStage> _shownStage;

    QHBoxLayout* _orderTypes;
    QList<QString> _orderTypeKeys;
    QPointer<KestroSegmentedChoice> _orderTypeChoice;
    KestroBadge* _itemsBadge;
    KestroChip* _tableChip;
    KestroChip* _customerChip;
    KestroIconButton* _customerDetach;
    QScrollArea* _linesScroll;
    QWidget* _linesHolder;
    QVBoxLayout* _lines;
    QWidget* _emptyTicket;
    QHash<QString, CartItemTile*> _tiles; // by line id, reused while the line shows the same
    // Keyed like _tiles, and the two must change together. Views compare by line and round, so a
    // draft that is fired into round 1 no longer equals its earlier view.
    QHash<QString, CartLineView> _tileViews;
    UpsellAffinityBar* _upsellBar;
    QWidget* _discountsRow;
    ThemedLabel* _discountsLabel;
    ThemedLabel* _discountsAmount;
    ThemedLabel* _subtotal;
    KestroIconButton* _park;
    KestroIconButton* _clear;
    KestroAsyncButton* _fire;
    KestroAsyncButton* _settle;
};
