/*
 * Paints a whole button row by hand: background, icon, chevron, then title and subtitle in the
 * space left between the two. The title is kept as the button's own text, while the subtitle, icon
 * name and destructive flag are set once at construction. Enabled and pressed states are read from
 * the button during painting.
 */
#include "pos/presentation/screens/shift/till_operation_row.h"

#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// The text positions in the paint code are fixed numbers that fit this height: the title spans 14
// to 36 and the subtitle 38 to 58, leaving 14 below. A new height needs new positions.
constexpr int rowHeight = 72;
constexpr int iconPixels = 26;
constexpr int padding = 16;

QFont sized(QFont font, int pixelSize, QFont::Weight weight)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

TillOperationRow::TillOperationRow(QString title, QString subtitle, QString iconName, bool isDestructive,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , _subtitle(std::move(subtitle))
    , _iconName(std::move(iconName))
    , _isDestructive(isDestructive)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TillOperationRow::sizeHint() const
{
    return {480, rowHeight};
}

QSize TillOperationRow::minimumSizeHint() const
{
    // Narrower than the preferred width because the texts are elided to fit; at 280 they still get
    // 178.
    return {280, rowHeight};
}

void TillOperationRow::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QColor accent = _isDestructive ? colors.danger : colors.textPrimary;
    const QColor fill =
        _isDestructive ? KestroColorsExtension::lerpColor(colors.surface, colors.danger, 0.08) : colors.surfaceSubtle;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn after it, so it stands before the first fill to fade the box,
    // icons and texts of a disabled row alike.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The fill darkens slightly while the row is held down, as the only sign of a press.
    painter.fillPath(path, isDown() ? fill.darker(104) : fill);
    painter.setPen(QPen(_isDestructive ? colors.danger : colors.border, 1));
    painter.drawPath(path);

    const QColor iconColor = _isDestructive ? colors.danger : colors.accent;
    AppIcons::paint(painter, QRectF(padding, (height() - iconPixels) / 2.0, iconPixels, iconPixels), _iconName,
                    iconColor);
    const int chevronSize = 22;
    AppIcons::paint(painter,
                    QRectF(width() - padding - chevronSize, (height() - chevronSize) / 2.0, chevronSize, chevronSize),
                    QStringLiteral("chevron_right"), _isDestructive ? colors.danger : colors.textMuted);

    const double textLeft = padding + iconPixels + 14;
    // Takes off the right padding, the chevron and a gap of 8. At a width of 480 the text starts
    // at 56 and gets 480 - 56 - 16 - 22 - 8 = 378.
    const double textWidth = width() - textLeft - padding - chevronSize - 8;
    const QFont titleFont = sized(font(), 15, QFont::Bold);
    const QFont subtitleFont = sized(font(), 13, QFont::Normal);
    painter.setFont(titleFont);
    painter.setPen(accent);
    // Must be measured with the font it is drawn in, hence the separate metrics for title and
    // subtitle; a long text ends in an ellipsis instead of running under the chevron.
    const QString title = QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, static_cast<int>(textWidth));
    painter.drawText(QRectF(textLeft, 14, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.setFont(subtitleFont);
    painter.setPen(colors.textSecondary);
    const QString subtitle =
        QFontMetrics(subtitleFont).elidedText(_subtitle, Qt::ElideRight, static_cast<int>(textWidth));
    painter.drawText(QRectF(textLeft, 38, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
}
