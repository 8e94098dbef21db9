/*
 * Lets the user pick a paper width and one of two transports, and mirrors both from the
 * controller. Taps only call the controller; its change signal then runs _render, which sets the
 * marks on the segments and chips from the discovery state. The view keeps no copy of either
 * choice. The controller is not owned here and must stay alive while the tabs can be used.
 */
#include "pos/presentation/screens/printers/transport_mode_tabs.h"

#include "core/controls/kestro_card.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_segmented_choice.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/components/wrap_layout.h"
#include "pos/presentation/screens/printers/printer_hardware_controller.h"

#include <QHBoxLayout>

TransportModeTabs::TransportModeTabs(PrinterHardwareController* controller, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
{
    setObjectName(QStringLiteral("transportModeTabs"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new KestroCard(this);
    outer->addWidget(card);

    // The row has no parent until it joins the card's column, so its labels and the paper choice
    // are given the card as parent directly.
    auto* top = new QHBoxLayout();
    top->addWidget(new ThemedLabel(QStringLiteral("HARDWARE CHANNELS"), AppTypography::labelLarge(),
                                   &KestroColorsExtension::textPrimary, card));
    top->addStretch();
    top->addWidget(new ThemedLabel(QStringLiteral("Paper:"), AppTypography::bodySmall(),
                                   &KestroColorsExtension::textSecondary, card));
    _paper = new KestroSegmentedChoice({{QStringLiteral("80mm"), QString(), QStringLiteral("paper80Segment")},
                                        {QStringLiteral("58mm"), QString(), QStringLiteral("paper58Segment")}},
                                       card);
    connect(_paper, &KestroSegmentedChoice::chosen, this, [this](int index) {
        // Index 0 is the 80mm segment because it comes first in the list above. Reordering the
        // segments means changing this line and the matching one in _render.
        _controller->setPaperWidth(index == 0 ? PrinterPaperWidth::mm80 : PrinterPaperWidth::mm58);
    });
    // Pins the choice to its preferred width, so its stretching segments don't take room from the
    // row.
    _paper->setFixedWidth(_paper->sizeHint().width());
    top->addWidget(_paper);
    card->column()->addLayout(top);

    auto* chips = new QWidget(card);
    auto* wrap = new WrapLayout(chips, 10);
    _networkChip =
        _buildChannelChip(&KestroColorsExtension::success, QStringLiteral("wifi"), QStringLiteral("Wi-Fi / LAN"),
                          PrinterTransportType::network, QStringLiteral("Port 9100"));
    _networkChip->setObjectName(QStringLiteral("networkTransportChip"));
    _usbChip = _buildChannelChip(&KestroColorsExtension::accent, QStringLiteral("usb"), QStringLiteral("USB Direct"),
                                 PrinterTransportType::usb, QStringLiteral("Countertop"));
    _usbChip->setObjectName(QStringLiteral("usbTransportChip"));
    wrap->addWidget(_networkChip);
    wrap->addWidget(_usbChip);
    card->column()->addWidget(chips);

    // Connected and run once only after the paper choice and both chips exist, since _render uses
    // all three without a check. The direct call shows the current state before any change
    // arrives.
    connect(_controller, &NotifierBase::changed, this, &TransportModeTabs::_render);
    _render();
}

// Sets up what stays fixed for a chip: icon, badge, colour and the way selection looks. Whether it
// is selected is left to _render. The transport is captured by value, so each chip keeps asking
// for its own.
KestroChip* TransportModeTabs::_buildChannelChip(KestroColorRole color, const QString& icon, const QString& label,
                                                 PrinterTransportType transport, const QString& badge)
{
    // Drawn in its transport's colour, selected or not.
    auto* chip = new KestroChip(label, this);
    chip->setIconName(icon);
    chip->setBadge(badge);
    chip->setTone(color);
    chip->setSelectedLook(KestroChip::SelectedLook::outlinedInTone);
    connect(chip, &QAbstractButton::clicked, this, [this, transport] { _controller->selectTransport(transport); });
    return chip;
}

void TransportModeTabs::_render()
{
    const PrinterDiscoveryState& discovery = _controller->discovery();
    // Any width other than 80mm marks the 58mm segment, so a further paper width would need its
    // own case here.
    _paper->setSelected(discovery.defaultPaperWidth == PrinterPaperWidth::mm80 ? 0 : 1);
    // Each chip is compared with the selected transport separately; a value that is neither of the
    // two would leave both unmarked.
    _networkChip->setSelected(discovery.selectedTransport == PrinterTransportType::network);
    _usbChip->setSelected(discovery.selectedTransport == PrinterTransportType::usb);
}
