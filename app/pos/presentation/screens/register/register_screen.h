#pragma once

#include "core/theme/ui_scale.h"
#include "pos/presentation/screens/register/register_top_bar.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CartNotifier;
class CatalogGridView;
class Clock;
class QBoxLayout;
class KestroAsyncButton;
class UiScaleNotifier;

// The cashier's working screen: the top bar over the catalogue and the
// ticket, side by side from 900 wide, else the catalogue alone with a ticket
// bar that opens the ticket in a sheet. Its own subtree follows the display
// scale at once; what it opens keeps the application's scale.
class RegisterScreen : public QWidget {
    Q_OBJECT

public:
    struct Parts {
        RegisterTopBarController* topBar; // the screen takes ownership
        RegisterTopBar::Actions topBarActions;
        std::function<CatalogGridView*(QWidget* parent)> makeCatalog;
        // The panel beside the catalogue (no completion action), or in the
        // narrow layout's sheet (closes it after a sale or a round).
        std::function<QWidget*(QWidget* parent, std::function<void()> onOrderCompleted)> makeCartPanel;
        // Once, after the first frame, while still shown.
        std::function<QCoro::Task<>()> afterFirstFrame;
    };

    // A notice the ticket holder leaves (why a ticket was cleared) shows as
    // soon as the register is in view; `clock` times it and must outlive it.
    RegisterScreen(Parts parts, UiScaleNotifier& scale, CartNotifier& cart, const Clock& clock,
                   QWidget* parent = nullptr);
    ~RegisterScreen() override;

    // The ticket bar's texts: "<n>" and "View Ticket", the payable total.
    static QString ticketBarTotal(double totalPayable);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _applyScale(UiScale scale);
    void _applyLayout();
    void _renderTicketBar();
    void _showLeftNotice();
    QCoro::Task<> _openCartDrawer();

    Parts _parts;
    UiScaleNotifier& _scale;
    CartNotifier& _cart;
    const Clock& _clock;
    QWidget* _scaled; // the subtree the display scale applies to
    RegisterTopBar* _topBar;
    CatalogGridView* _catalog;
    QWidget* _panelHolder;
    QPointer<QWidget> _widePanel;
    KestroAsyncButton* _ticketBar;
    std::optional<bool> _isWide;
    bool _isDrawerOpen = false;
};
