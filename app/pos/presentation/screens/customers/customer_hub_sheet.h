#pragma once

#include "core/models/customer_model.h"
#include "pos/presentation/screens/customers/customer_hub_controller.h"
#include "pos/presentation/screens/root/screen_entries.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class Clock;
class CustomerDirectoryView;
class CustomerLedgerView;
class CustomerSettleSuccessView;
class CustomerSettleView;
class KestroAsyncButton;
class ProviderContainer;
class QStackedWidget;
class KestroIconButton;
class ThemedLabel;

// The customer hub: a bottom sheet over the register where the cashier finds,
// registers and edits customers, attaches one to the ticket, reads a
// passbook and takes a payment against the debt. It returns nothing: its
// effect is the ticket's customer.
class CustomerHubSheet : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        CustomerHubController::Collaborators hub;
        ManagerAuthoriserEntry manager;
        ClosedTillEntry closedTill;
    };

    // The sheet's height limit, as a share of the screen.
    static constexpr double maxHeightFraction = 0.88;

    CustomerHubSheet(Dependencies dependencies, CustomerHubView initialView = CustomerHubView::directory,
                     QWidget* parent = nullptr);

    CustomerHubController& controller() const { return *_controller; }
    // As tall as the sheet may be: the views fill it, whatever they hold.
    QSize sizeHint() const override;

    // Opens the hub over `context`'s screen in its directory; completes once closed.
    static QCoro::Task<> show(QWidget* context, ProviderContainer& container);

private:
    QWidget* _buildHeader();
    void _render();
    void _close();
    QCoro::Task<> _showQuickCreateDialog();
    QCoro::Task<> _showEditCustomerDialog(CustomerModel customer);

    Dependencies _dependencies;
    CustomerHubController* _controller;
    KestroIconButton* _back;
    ThemedLabel* _title;
    KestroAsyncButton* _newCustomer;
    KestroIconButton* _closeButton;
    QStackedWidget* _views;
    CustomerDirectoryView* _directory;
    CustomerLedgerView* _ledger;
    CustomerSettleView* _settle;
    CustomerSettleSuccessView* _success;
};

// The hub's collaborators, read from the container.
CustomerHubSheet::Dependencies customerHubDependencies(ProviderContainer& container);
