#pragma once

#include <QWidget>

class KestroAsyncButton;
class PrinterHardwareController;
class KestroProgressBar;
class ThemedLabel;

// The automatic search: a button that starts it, or while it runs its
// progress and "Stop Search".
class AutoPrinterScannerCard : public QWidget {
    Q_OBJECT

public:
    explicit AutoPrinterScannerCard(PrinterHardwareController* controller, QWidget* parent = nullptr);

private:
    QWidget* _buildIdle(QWidget* parent);
    QWidget* _buildRunning(QWidget* parent);
    void _render();

    PrinterHardwareController* _controller;
    ThemedLabel* _title;
    ThemedLabel* _subtitle;
    KestroAsyncButton* _startButton;
    QWidget* _running;
    ThemedLabel* _searchingText;
    ThemedLabel* _percent;
    KestroProgressBar* _progress;
};
