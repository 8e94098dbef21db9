#pragma once

#include <QWidget>

class KestroAsyncButton;
class PrinterHardwareController;
class QLabel;
class QProgressBar;
class QStackedWidget;
class ThemedLabel;

// The automatic search: a button that starts it, or while it runs its
// progress and "Stop Search".
class AutoPrinterScannerCard : public QWidget {
    Q_OBJECT

public:
    explicit AutoPrinterScannerCard(PrinterHardwareController* controller, QWidget* parent = nullptr);

private:
    QWidget* _buildIdle();
    QWidget* _buildRunning();
    void _render();

    PrinterHardwareController* _controller;
    ThemedLabel* _title;
    ThemedLabel* _subtitle;
    QStackedWidget* _body;
    KestroAsyncButton* _startButton;
    ThemedLabel* _searchingText;
    ThemedLabel* _percent;
    QProgressBar* _progress;
};
