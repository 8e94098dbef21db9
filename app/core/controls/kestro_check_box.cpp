/*
 * Draws a tick box with a label on top of QAbstractButton, which keeps the text and checked state
 * and handles taps and keys. The constructor sets up that behaviour; the rest measures and paints
 * from the current state, theme and text scale. The size is fixed to the hint, so the hint must
 * cover all that is painted.
 */
#include "core/controls/kestro_check_box.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int boxSize = 22;
constexpr int gap = 10;
constexpr int padding = 11; // (44 - 22) / 2: the box sits in a square of its own
constexpr double boxRadius = 6;

} // namespace

KestroCheckBox::KestroCheckBox(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the control when the pointer enters or leaves, which the feedback in
    // paintEvent() needs.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KestroCheckBox::sizeHint() const
{
    // A label 60 wide gives 44 + 10 + 60 + 11 = 125; without a label the control is a 44 square.
    const int labelWidth = text().isEmpty() ? 0 : gap + QFontMetrics(_labelFont()).horizontalAdvance(text()) + padding;
    return {minimumSide + labelWidth, minimumSide};
}

QSize KestroCheckBox::minimumSizeHint() const
{
    // The label is never elided, so nothing narrower than the hint will do.
    return sizeHint();
}

void KestroCheckBox::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath whole;
    whole.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // Painted first, so that the box and label lie on top of the feedback.
    ControlPainting::paintPressFeedback(painter, whole, *this, colors);

    const QRectF box(padding, (height() - boxSize) / 2.0, boxSize, boxSize);
    QPainterPath shape;
    // The frame's pen is 2 wide and centred on the path; one pixel in, it stays within the 22
    // square.
    shape.addRoundedRect(box.adjusted(1, 1, -1, -1), boxRadius, boxRadius);
    const QColor tone = isEnabled() ? colors.accent : colors.textMuted;
    if (isChecked()) {
        painter.fillPath(shape, tone);
        // The mark's colour is derived from the tone beneath it, so it follows both the theme and
        // the disabled state.
        AppIcons::paint(painter, box.adjusted(3, 3, -3, -3), QStringLiteral("check"),
                        ControlPainting::readableOn(tone));
    } else {
        painter.fillPath(shape, colors.surface);
        painter.setPen(QPen(isEnabled() ? colors.textSecondary : colors.textMuted, 2));
        painter.drawPath(shape);
    }
    if (!text().isEmpty()) {
        painter.setFont(_labelFont());
        painter.setPen(isEnabled() ? colors.textPrimary : colors.textMuted);
        // A QRectF's right edge is x plus width, here 11 + 22 = 33, so the label starts at 43.
        const double left = box.right() + gap;
        painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

void KestroCheckBox::changeEvent(QEvent* event)
{
    // A new theme or text scale reaches the box as a style change.
    if (event->type() == QEvent::StyleChange) {
        updateGeometry();
        update();
    }
    // The base class still gets each event, style changes included, for its own handling.
    QAbstractButton::changeEvent(event);
}

QFont KestroCheckBox::_labelFont() const
{
    return AppTypography::bodyMedium().font(UiScaleBuildContext::textScale(this));
}
