/*
 * Measures and paints a flat button whose width follows its label. The size hint and the painting
 * share one font and the same padding and icon constants, so a change to either side must be made
 * in both or the label is cut off.
 */
#include "pos/presentation/screens/shift/till_text_button.h"

#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int buttonHeight = 44;
constexpr int padding = 12;
constexpr int iconPixels = 20;
constexpr int iconGap = 6;

} // namespace

TillTextButton::TillTextButton(const QString& text, KestroColorRole role, QString iconName, QWidget* parent)
    : QAbstractButton(parent)
    , _role(role)
    , _iconName(std::move(iconName))
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

QSize TillTextButton::sizeHint() const
{
    // The gap counts only with an icon. A label 80 pixels wide gives 80 + 26 + 24 = 130 with one
    // and 104 without.
    const int iconWidth = _iconName.isEmpty() ? 0 : iconPixels + iconGap;
    return {QFontMetrics(_labelFont()).horizontalAdvance(text()) + iconWidth + 2 * padding, buttonHeight};
}

QSize TillTextButton::minimumSizeHint() const
{
    return sizeHint();
}

QFont TillTextButton::_labelFont() const
{
    QFont labelFont = font();
    labelFont.setPixelSize(15);
    labelFont.setWeight(QFont::DemiBold);
    return labelFont;
}

void TillTextButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    // The role is a pointer to a member of the theme's colours, resolved at each paint, so no
    // colour is stored that could go stale.
    const QColor color = isEnabled() ? colors.*_role : colors.textMuted;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double left = padding;
    if (!_iconName.isEmpty()) {
        AppIcons::paint(painter, QRectF(left, (height() - iconPixels) / 2.0, iconPixels, iconPixels), _iconName, color);
        left += iconPixels + iconGap;
    }
    painter.setFont(_labelFont());
    painter.setPen(color);
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
