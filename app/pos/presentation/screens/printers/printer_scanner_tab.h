#pragma once

#include "pos/services/printer/models/discovered_printer.h"

#include <QList>
#include <QWidget>

#include <optional>

class Clock;
class ManualPrinterPairingCard;
class PrinterHardwareController;
class QBoxLayout;
class QLabel;
class ThemedLabel;

// The "HARDWARE SCANNER" tab: transport and paper, the automatic scan, manual
// pairing for the network, then the saved and the discovered printers.
class PrinterScannerTab : public QWidget {
    Q_OBJECT

public:
    // `clock` times the notices and must outlive the tab.
    PrinterScannerTab(PrinterHardwareController* controller, const Clock& clock, QWidget* parent = nullptr);

private:
    QWidget* _buildDiscoveredHeader();
    QWidget* _buildEmptyState();
    void _render();
    void _renderManualCard(bool isShown);
    // Replaces the cards when the printers shown have changed.
    void _renderCards(QBoxLayout* column, const QList<DiscoveredPrinter>& printers,
                      std::optional<QList<QByteArray>>& shown);

    PrinterHardwareController* _controller;
    const Clock& _clock;
    QBoxLayout* _manualSlot;
    ManualPrinterPairingCard* _manualCard = nullptr;
    QWidget* _savedSection;
    ThemedLabel* _savedHeader;
    QBoxLayout* _savedColumn;
    ThemedLabel* _discoveredHeader;
    QWidget* _scanningMark;
    QWidget* _discoveredCards;
    QBoxLayout* _discoveredColumn;
    QWidget* _emptyState;
    ThemedLabel* _emptyTitle;
    ThemedLabel* _emptyHint;
    std::optional<QList<QByteArray>> _shownSaved;
    std::optional<QList<QByteArray>> _shownDiscovered;
};
