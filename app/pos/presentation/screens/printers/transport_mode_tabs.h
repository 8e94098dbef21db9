#pragma once

#include "core/theme/kestro_colors_extension.h"
#include "pos/services/printer/models/printer_enums.h"

#include <QWidget>

class KestroChip;
class KestroSegmentedChoice;
class PrinterHardwareController;

// "HARDWARE CHANNELS": the paper width given to printers found and test
// slips, and the two transport chips. A chip tap always re-selects its
// transport, which stops a running scan.
class TransportModeTabs : public QWidget {
    Q_OBJECT

public:
    explicit TransportModeTabs(PrinterHardwareController* controller, QWidget* parent = nullptr);

private:
    KestroChip* _buildChannelChip(KestroColorRole color, const QString& icon, const QString& label,
                                  PrinterTransportType transport, const QString& badge);
    void _render();

    PrinterHardwareController* _controller;
    KestroSegmentedChoice* _paper;
    KestroChip* _networkChip;
    KestroChip* _usbChip;
};
