#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "pos/presentation/screens/printers/printer_settings_controller.h"
#include "ui/sheet_route.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class CatalogNotifier;
class Clock;
class ProviderContainer;
class KestroSegmentedChoice;
class QScrollArea;
class QVBoxLayout;

// "HARDWARE & PRINTERS": the bottom sheet where a manager finds, pairs and
// tests this terminal's printers ("HARDWARE SCANNER") and gives them their
// roles ("TERMINAL ROLES"). It opens on the roles tab; a tab's content is
// built afresh each time it is chosen. Closing it stops nothing.
class PrinterSettingsSheet : public KestroDialogFrame {
    Q_OBJECT

public:
    // What the sheet works with; all of it outlives the sheet.
    struct Holders {
        PrinterDiscoveryNotifier& discovery;
        PrinterTopologyNotifier& topology;
        CatalogNotifier& catalog;
        const Clock& clock;
    };

    explicit PrinterSettingsSheet(Holders holders, QWidget* parent = nullptr);

    // Opens the sheet over the root navigator of `context`, up to 90 % of its
    // height; a tap beside it or a drag down closes it. Completes when closed.
    static QCoro::Task<> show(QWidget* context, Holders holders);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;

private:
    QWidget* _buildHeader();
    QWidget* _buildTabBar();
    QWidget* _buildBanner();
    void _render();
    void _renderBanner();
    void _showTab(PrinterSettingsTab tab);
    void _fitKeyboard();
    void _close();

    Holders _holders;
    PrinterSettingsController* _controller;
    KestroSegmentedChoice* _tabs;
    QWidget* _banner;
    QScrollArea* _scroll;
    QVBoxLayout* _contentColumn;
    QWidget* _content = nullptr;
    std::optional<PrinterSettingsTab> _shownTab;
};

// The sheet's show function on the container's holders, for the entry through
// which the PIN pad and the register's top bar open it.
QCoro::Task<> showPrinterSettingsSheet(QWidget* context, ProviderContainer& container);
