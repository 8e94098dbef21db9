#pragma once

#include <QWidget>

class CustomerHubController;
class KestroAsyncButton;
class QStackedWidget;
class ThemedLabel;

// What a recorded (or queued) settlement collected, cleared and left owing,
// with its receipt and "Done".
class CustomerSettleSuccessView : public QWidget {
    Q_OBJECT

public:
    explicit CustomerSettleSuccessView(CustomerHubController& hub, QWidget* parent = nullptr);

    void render();

signals:
    void doneTapped();

private:
    QWidget* _buildSummary(QWidget* content);
    QWidget* _buildButtons(QWidget* content);

    CustomerHubController& _hub;
    QStackedWidget* _pages;
    ThemedLabel* _heading;
    QWidget* _offlinePill;
    ThemedLabel* _transaction;
    ThemedLabel* _collected;
    ThemedLabel* _cleared;
    QWidget* _taxRow;
    ThemedLabel* _tax;
    ThemedLabel* _newBalance;
    KestroAsyncButton* _print;
};
