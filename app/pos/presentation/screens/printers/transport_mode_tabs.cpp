#include "pos/presentation/screens/printers/transport_mode_tabs.h"

#include "core/controls/control_painting.h"
#include "core/controls/eased_selection.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_segmented_choice.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "pos/presentation/screens/printers/printer_hardware_controller.h"
#include "pos/presentation/screens/printers/wrap_layout.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int chipHeight = 52;
constexpr int chipIconSize = 22;
constexpr int animationMs = 180;

// One transport: its icon, label and badge in its own colour, filled while
// selected. The change of look animates.
class ChannelChip : public QAbstractButton {
public:
    ChannelChip(KestroColorRole color, const QString& icon, const QString& label, const QString& badge, QWidget* parent)
        : QAbstractButton(parent)
        , _color(color)
        , _icon(icon)
        , _badge(badge)
        , _selection(new EasedSelection(this, animationMs))
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    void setSelected(bool isSelected)
    {
        if (isSelected == isChecked()) {
            return;
        }
        setChecked(isSelected);
        _selection->easeTo(isSelected);
    }

    QSize sizeHint() const override
    {
        return {chipIconSize + _labelMetrics().horizontalAdvance(text()) + _badgeWidth() + 52, chipHeight};
    }

protected:
    void nextCheckState() override { }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        using ControlPainting::withOpacity;
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        const QColor own = colors.*_color;
        const double t = _selection->value();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double outline = 1 + 0.5 * t;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2), 12, 12);
        painter.fillPath(shape, KestroColorsExtension::lerpColor(colors.surface, withOpacity(own, 0.12), t));
        painter.setPen(QPen(withOpacity(own, 0.3 + 0.7 * t), outline));
        painter.drawPath(shape);
        QRectF area = QRectF(rect()).adjusted(14, 0, -14, 0);
        AppIcons::paint(painter,
                        QRectF(area.left(), area.center().y() - chipIconSize / 2.0, chipIconSize, chipIconSize), _icon,
                        own);
        area.setLeft(area.left() + chipIconSize + 10);
        QFont label = _labelFont();
        label.setBold(isChecked());
        painter.setFont(label);
        painter.setPen(KestroColorsExtension::lerpColor(colors.textSecondary, colors.textPrimary, t));
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text());
        const QFont badgeFont = AppTypography::caption().font();
        const QRectF badge(area.right() - _badgeWidth(), area.center().y() - 11, _badgeWidth(), 22);
        QPainterPath pill;
        pill.addRoundedRect(badge, 11, 11);
        painter.fillPath(pill, withOpacity(own, 0.12 + 0.13 * t));
        painter.setFont(badgeFont);
        painter.setPen(own);
        painter.drawText(badge, Qt::AlignCenter, _badge);
    }

private:
    static QFont _labelFont() { return AppTypography::labelLarge().font(); }
    QFontMetrics _labelMetrics() const
    {
        QFont bold = _labelFont();
        bold.setBold(true);
        return QFontMetrics(bold);
    }
    int _badgeWidth() const { return QFontMetrics(AppTypography::caption().font()).horizontalAdvance(_badge) + 16; }

    KestroColorRole _color;
    QString _icon;
    QString _badge;
    EasedSelection* _selection;
};

} // namespace

TransportModeTabs::TransportModeTabs(PrinterHardwareController* controller, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
{
    setObjectName(QStringLiteral("transportModeTabs"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new KestroCard(this);
    outer->addWidget(card);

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
        _controller->setPaperWidth(index == 0 ? PrinterPaperWidth::mm80 : PrinterPaperWidth::mm58);
    });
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

    connect(_controller, &NotifierBase::changed, this, &TransportModeTabs::_render);
    _render();
}

QAbstractButton* TransportModeTabs::_buildChannelChip(KestroColorRole color, const QString& icon, const QString& label,
                                                      PrinterTransportType transport, const QString& badge)
{
    auto* chip = new ChannelChip(color, icon, label, badge, this);
    connect(chip, &QAbstractButton::clicked, this, [this, transport] { _controller->selectTransport(transport); });
    return chip;
}

void TransportModeTabs::_render()
{
    const PrinterDiscoveryState& discovery = _controller->discovery();
    _paper->setSelected(discovery.defaultPaperWidth == PrinterPaperWidth::mm80 ? 0 : 1);
    static_cast<ChannelChip*>(_networkChip)->setSelected(discovery.selectedTransport == PrinterTransportType::network);
    static_cast<ChannelChip*>(_usbChip)->setSelected(discovery.selectedTransport == PrinterTransportType::usb);
}
