/*
 * Builds the scanner tab's widgets once and then adjusts them in place whenever the controller
 * reports a change. _render reads the discovery state, lets
 * PrinterSettingsController::scannerListFor derive the headings and visibility, and applies the
 * result. Printer cards and the manual pairing card are the parts that get created anew. Each card
 * list is compared with a stored snapshot of its printers, so changes elsewhere in the state leave
 * the cards alone.
 */
#include "pos/presentation/screens/printers/printer_scanner_tab.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/screens/printers/auto_printer_scanner_card.h"
#include "pos/presentation/screens/printers/discovered_printer_card.h"
#include "pos/presentation/screens/printers/manual_printer_pairing_card.h"
#include "pos/presentation/screens/printers/printer_hardware_controller.h"
#include "pos/presentation/screens/printers/printer_settings_controller.h"
#include "pos/presentation/screens/printers/transport_mode_tabs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// What a card shows of its printer, so that only a change of it rebuilds the cards.
QList<QByteArray> shownFieldsOf(const QList<DiscoveredPrinter>& printers)
{
    // One entry for each printer in list order, so a mere reordering counts as a change too.
    QList<QByteArray> fields;
    for (const DiscoveredPrinter& printer : printers) {
        Json shown = printer.toJson();
        // Online state and latency are written in explicitly so that a change in just one of them
        // is noticed; a missing latency becomes null.
        shown["online"] = printer.isOnline;
        shown["latency"] = printer.latencyMs ? Json(*printer.latencyMs) : Json();
        fields.append(QByteArray::fromStdString(shown.dump()));
    }
    return fields;
}

// A section heading with room at its right end.
QHBoxLayout* headingRow(const QString& icon, ThemedLabel* text, QWidget* parent)
{
    // The row has no parent yet, so the caller must add it to a layout or set it on a widget. The
    // label's stretch takes the free width and pushes whatever is added later to the right end.
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(new IconView(icon, 18, &KestroColorsExtension::textSecondary, parent));
    row->addWidget(text, 1);
    return row;
}

// The layout is installed on the host, which makes the host its parentWidget(); _renderCards
// relies on that to parent new cards.
QBoxLayout* cardColumn(QWidget* host)
{
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return column;
}

} // namespace

PrinterScannerTab::PrinterScannerTab(PrinterHardwareController* controller, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _clock(clock)
{
    setObjectName(QStringLiteral("printerScannerTab"));
    // The tab takes ownership, so the controller is deleted along with the tab's other children.
    _controller->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new TransportModeTabs(_controller, this));
    column->addWidget(new AutoPrinterScannerCard(_controller, this));
    // An empty slot that keeps the manual card's place between the scan card and the saved section
    // while the card comes and goes.
    _manualSlot = new QVBoxLayout();
    column->addLayout(_manualSlot);

    _savedSection = new QWidget(this);
    auto* saved = cardColumn(_savedSection);
    _savedHeader =
        new ThemedLabel(QString(), AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, _savedSection);
    _savedHeader->setObjectName(QStringLiteral("savedPrintersHeader"));
    saved->addLayout(headingRow(QStringLiteral("bookmarks"), _savedHeader, _savedSection));
    // The cards get a widget and column of their own because _renderCards empties the whole column
    // it is given, which would take the heading with it.
    auto* savedCards = new QWidget(_savedSection);
    _savedColumn = cardColumn(savedCards);
    saved->addWidget(savedCards);
    column->addWidget(_savedSection);

    column->addWidget(_buildDiscoveredHeader());
    _discoveredCards = new QWidget(this);
    _discoveredColumn = cardColumn(_discoveredCards);
    column->addWidget(_discoveredCards);
    column->addWidget(_buildEmptyState());
    column->addStretch();

    // These two steps come last because _render uses the section pointers set above. The direct
    // call fills in the texts and cards without waiting for a first change.
    connect(_controller, &NotifierBase::changed, this, &PrinterScannerTab::_render);
    _render();
}

// Also sets _discoveredHeader and _scanningMark; the heading's text and the mark's visibility are
// left to _render.
QWidget* PrinterScannerTab::_buildDiscoveredHeader()
{
    auto* header = new QWidget(this);
    _discoveredHeader =
        new ThemedLabel(QString(), AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, header);
    _discoveredHeader->setObjectName(QStringLiteral("discoveredPrintersHeader"));
    auto* row = headingRow(QStringLiteral("devices"), _discoveredHeader, header);
    row->setContentsMargins(0, 0, 0, 0);
    header->setLayout(row);
    _scanningMark = new QWidget(header);
    _scanningMark->setObjectName(QStringLiteral("scanningMark"));
    auto* mark = new QHBoxLayout(_scanningMark);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->setSpacing(6);
    mark->addWidget(new KestroSpinner(14, &KestroColorsExtension::accent, _scanningMark));
    mark->addWidget(new ThemedLabel(QStringLiteral("Scanning..."), AppTypography::caption(),
                                    &KestroColorsExtension::accentStrong, _scanningMark));
    row->addWidget(_scanningMark);
    return header;
}

// Also sets _emptyState, _emptyTitle and _emptyHint; both labels stay blank until _render fills
// them.
QWidget* PrinterScannerTab::_buildEmptyState()
{
    auto* box = new KestroCard(this);
    _emptyState = box;
    box->setObjectName(QStringLiteral("discoveredEmptyState"));
    box->column()->setContentsMargins(20, 24, 20, 24);
    box->column()->addWidget(
        new IconView(QStringLiteral("print_disabled"), 40, &KestroColorsExtension::textSecondary, box), 0,
        Qt::AlignHCenter);
    _emptyTitle = new ThemedLabel(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, box);
    _emptyTitle->setAlignment(Qt::AlignCenter);
    box->column()->addWidget(_emptyTitle);
    _emptyHint = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, box);
    _emptyHint->setAlignment(Qt::AlignCenter);
    _emptyHint->setWordWrap(true);
    box->column()->addWidget(_emptyHint);
    return box;
}

void PrinterScannerTab::_render()
{
    const PrinterDiscoveryState& discovery = _controller->discovery();
    const ScannerListLayout layout = PrinterSettingsController::scannerListFor(discovery);
    _renderManualCard(layout.showsManualPairing);
    _savedSection->setVisible(layout.savedHeader.has_value());
    _savedHeader->setText(layout.savedHeader.value_or(QString()));
    // Runs even when the section has just been hidden, so that the cards of a list that became
    // empty are removed.
    _renderCards(_savedColumn, discovery.savedPrinters, _shownSaved);
    _discoveredHeader->setText(layout.discoveredHeader);
    _scanningMark->setVisible(layout.showsScanningMark);
    _discoveredCards->setVisible(layout.showsDiscoveredCards);
    _renderCards(_discoveredColumn, discovery.discoveredPrinters, _shownDiscovered);
    // The exact opposite of the cards' visibility. During a scan that has found nothing yet, the
    // empty card area is shown and this box stays hidden.
    _emptyState->setVisible(!layout.showsDiscoveredCards);
    _emptyTitle->setText(layout.emptyTitle);
    _emptyHint->setText(layout.emptyHint);
}

void PrinterScannerTab::_renderManualCard(bool isShown)
{
    // A new card at each return of the network transport: its address starts
    // again from the subnet and its guide folded.
    if (isShown && _manualCard == nullptr) {
        _manualCard = new ManualPrinterPairingCard(_controller, _clock, this);
        _manualSlot->addWidget(_manualCard);
    } else if (!isShown && _manualCard != nullptr) {
        // Deletion waits for the event loop, so the card is hidden now. Clearing the pointer at
        // once lets a quick return to the network transport build a new card.
        _manualCard->hide();
        _manualCard->deleteLater();
        _manualCard = nullptr;
    }
}

// The snapshot passed in must be the one that belongs to this column, or a change could be missed.
void PrinterScannerTab::_renderCards(QBoxLayout* column, const QList<DiscoveredPrinter>& printers,
                                     std::optional<QList<QByteArray>>& shown)
{
    const QList<QByteArray> fields = shownFieldsOf(printers);
    // Before the first call the snapshot holds no value, which differs even from an empty list, so
    // the first pass is not skipped.
    if (shown == fields) {
        return;
    }
    shown = fields;
    // takeAt hands over the layout item but not the widget's deletion, so the two are disposed of
    // separately. The column must hold nothing but widgets, because item->widget() is used
    // unchecked.
    while (QLayoutItem* item = column->takeAt(0)) {
        // Later: the tap that changed the list may still be running in the old card.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const DiscoveredPrinter& printer : printers) {
        column->addWidget(new DiscoveredPrinterCard(printer, _controller, _clock, column->parentWidget()));
    }
}
