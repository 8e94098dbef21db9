#pragma once

#include "pos/services/printer/models/discovered_printer.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class Clock;
class IconView;
class KestroAsyncButton;
class KestroTextField;
class PrinterHardwareController;

// Pairs a network printer by the address on its self-test slip: a setup guide
// that folds open, the address field (prefilled "<subnet>.201") and three
// actions on "<address>:9100", built afresh at each press.
class ManualPrinterPairingCard : public QWidget {
    Q_OBJECT

public:
    // `clock` times the notices and must outlive the card.
    ManualPrinterPairingCard(PrinterHardwareController* controller, const Clock& clock, QWidget* parent = nullptr);

private:
    QWidget* _buildHeader();
    QWidget* _buildGuide();
    QWidget* _buildStepRow(int number, const QString& text, QWidget* parent);
    QWidget* _buildActions(QWidget* parent);
    DiscoveredPrinter _buildPrinter() const;
    void _toggleGuide();
    void _render();
    QCoro::Task<> _save();

    PrinterHardwareController* _controller;
    const Clock& _clock;
    bool _isExpanded = false;
    IconView* _expandArrow;
    IconView* _collapseArrow;
    QWidget* _guide;
    KestroTextField* _ipController;
    KestroAsyncButton* _testPrintButton;
    KestroAsyncButton* _drawerButton;
    KestroAsyncButton* _saveButton;
};
