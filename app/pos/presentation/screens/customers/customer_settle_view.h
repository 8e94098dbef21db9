#pragma once

#include "core/models/payment_partner_model.h"

#include <QList>
#include <QWidget>

class CustomerHubController;
class KestroCard;
class KestroAsyncButton;
class KestroTextField;
class QAbstractButton;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class ThemedLabel;

// The settlement form: the amount to clear and its shortcuts, cash or card
// (and the card terminal), the tax and total preview and notes, scrolling
// above a footer with the button that records it. Every figure follows the
// typing.
class CustomerSettleView : public QWidget {
    Q_OBJECT

public:
    explicit CustomerSettleView(CustomerHubController& hub, QWidget* parent = nullptr);

    void render();

private:
    QWidget* _buildForm();
    QWidget* _buildAmount(QWidget* form);
    QWidget* _buildTenders(QWidget* form);
    QWidget* _buildSummary(QWidget* form);
    QWidget* _buildFooter(QWidget* page);
    void _renderShortcuts(double balance);
    void _renderTerminals();
    void _renderSummary();

    CustomerHubController& _hub;
    QStackedWidget* _pages;
    ThemedLabel* _customerName;
    ThemedLabel* _outstanding;
    KestroTextField* _amount;
    QHBoxLayout* _shortcutRow;
    QList<QAbstractButton*> _shortcuts;
    QList<QAbstractButton*> _tenders;
    QWidget* _terminals;
    ThemedLabel* _terminalsLabel;
    KestroCard* _terminalList;
    QVBoxLayout* _terminalRows;
    QList<PaymentPartnerModel> _shownPartners;
    QWidget* _noTerminals;
    ThemedLabel* _netDebt;
    QWidget* _taxRow;
    ThemedLabel* _taxLabel;
    ThemedLabel* _tax;
    ThemedLabel* _toCollect;
    ThemedLabel* _remaining;
    KestroTextField* _notes;
    ThemedLabel* _error;
    KestroAsyncButton* _submit;
};
