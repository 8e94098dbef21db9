/*
 * Shows the automatic printer search as one card with two parts that trade places: a start button
 * while no search runs, and a spinner, percentage, progress bar and stop button while one does.
 * The card keeps no scan state of its own. Presses go to the controller, its changed signal leads
 * back to _render, and _render reads the discovery state afresh to set texts, progress and
 * visibility. The constructor must build both parts before the first _render, which uses the
 * widgets the builders store.
 */
#include "pos/presentation/screens/printers/auto_printer_scanner_card.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_icon_tile.h"
#include "core/controls/kestro_progress_bar.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/screens/printers/printer_hardware_controller.h"
#include "pos/presentation/screens/printers/printer_settings_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The labels start empty because their wording depends on the selected transport, which _render
// looks up. The controller is held as a plain pointer and not deleted here, so it has to outlive
// the card.
AutoPrinterScannerCard::AutoPrinterScannerCard(PrinterHardwareController* controller, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
{
    setObjectName(QStringLiteral("autoPrinterScannerCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new KestroCard(this);
    outer->addWidget(card);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(new KestroIconTile(QStringLiteral("radar"), PrinterSettingsParts::iconBoxSide,
                                         &KestroColorsExtension::accent, card),
                      0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    _title = new ThemedLabel(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, card);
    _subtitle = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, card);
    _subtitle->setWordWrap(true);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    header->addLayout(texts, 1);
    card->column()->addLayout(header);

    // Both parts sit in the same column. A layout gives a hidden widget no room, so one appears to
    // replace the other.
    card->column()->addWidget(_buildIdle(card));
    _running = _buildRunning(card);
    card->column()->addWidget(_running);

    // The signal tells of later changes only. Without the direct call that follows, the labels
    // would stay blank and both parts would show until the first change.
    connect(_controller, &NotifierBase::changed, this, &AutoPrinterScannerCard::_render);
    _render();
}

// Returns the button itself as the idle part, so _render can hide that part through _startButton
// without a container.
QWidget* AutoPrinterScannerCard::_buildIdle(QWidget* parent)
{
    _startButton = new KestroAsyncButton(QString(), parent);
    _startButton->setObjectName(QStringLiteral("startScanButton"));
    _startButton->setExpanded(true);
    _startButton->setFixedHeight(44);
    _startButton->setOnTap([this] { _controller->startScan(); });
    return _startButton;
}

// Parents the pieces to one container, so a single setVisible on _running shows or hides them
// together.
QWidget* AutoPrinterScannerCard::_buildRunning(QWidget* parent)
{
    auto* running = new QWidget(parent);
    auto* column = new QVBoxLayout(running);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(new KestroSpinner(16, &KestroColorsExtension::accent, running));
    _searchingText =
        new ThemedLabel(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, running);
    row->addWidget(_searchingText, 1);
    _percent = new ThemedLabel(QString(), AppTypography::tabular(AppTypography::labelLarge()),
                               &KestroColorsExtension::accentStrong, running);
    _percent->setObjectName(QStringLiteral("scanPercent"));
    row->addWidget(_percent);
    column->addLayout(row);
    _progress = new KestroProgressBar(6, &KestroColorsExtension::accent, running);
    _progress->setObjectName(QStringLiteral("scanProgressBar"));
    column->addWidget(_progress);
    auto* stop = new KestroTextButton(QStringLiteral("Stop Search"), &KestroColorsExtension::danger,
                                      QStringLiteral("stop"), running);
    stop->setObjectName(QStringLiteral("stopScanButton"));
    stop->setOutlined(true);
    stop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stop->setFixedHeight(40);
    // Goes straight to the controller. The card turns back to the start button once isScanning
    // reads false in _render.
    connect(stop, &QAbstractButton::clicked, _controller, &PrinterHardwareController::stopScan);
    column->addWidget(stop);
    return running;
}

void AutoPrinterScannerCard::_render()
{
    const PrinterDiscoveryState& discovery = _controller->discovery();
    // Looked up on each render, so a change of transport rewords the card as soon as the
    // controller reports it.
    const ScannerCardTexts texts = PrinterHardwareController::scannerTextsFor(discovery.selectedTransport);
    _title->setText(texts.title);
    _subtitle->setText(texts.subtitle);
    _startButton->setText(texts.startLabel);
    _startButton->setIcon(AppIcons::icon(texts.startIcon));
    _searchingText->setText(texts.searchingText);
    _percent->setVisible(texts.showsPercent);
    _percent->setText(PrinterHardwareController::percentText(discovery.scanProgress));
    // A USB listing has no measure: the bar runs without a value.
    _progress->setFraction(texts.showsPercent ? std::optional<double>(discovery.scanProgress) : std::nullopt);
    // Both lines read the same flag with opposite sense, so exactly one part is shown.
    _startButton->setVisible(!discovery.isScanning);
    _running->setVisible(discovery.isScanning);
}
