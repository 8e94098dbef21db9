#pragma once

#include "pos/services/printer/models/discovered_printer.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class Clock;
class KestroAsyncButton;
class PrinterHardwareController;
class KestroCard;
class KestroSwitch;

// One saved or found printer: what it is and how it answered, sharing for a
// USB printer, and its actions. The buttons wait while a test slip, drawer
// pulse or ping runs on its address.
class DiscoveredPrinterCard : public QWidget {
    Q_OBJECT

public:
    // `clock` times the notices and must outlive the card.
    DiscoveredPrinterCard(DiscoveredPrinter printer, PrinterHardwareController* controller, const Clock& clock,
                          QWidget* parent = nullptr);

private:
    QWidget* _buildTopRow(QWidget* parent);
    QWidget* _buildSharingRow(QWidget* parent);
    QWidget* _buildActions(QWidget* parent);
    void _render();
    QCoro::Task<> _save();
    QCoro::Task<> _remove();

    const DiscoveredPrinter _printer;
    PrinterHardwareController* _controller;
    const Clock& _clock;
    KestroCard* _card;
    KestroSwitch* _sharingSwitch = nullptr;
    KestroAsyncButton* _savedButton;
    KestroAsyncButton* _saveButton;
    QList<KestroAsyncButton*> _busyButtons;
    KestroAsyncButton* _testPrintButton;
};
