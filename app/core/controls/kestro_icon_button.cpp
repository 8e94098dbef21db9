/*
 * Draws a round icon button that keeps no busy flag of its own: setBusy shows or hides the child
 * spinner, and isBusy reads that back for painting and for mouse presses. While busy, the glyph is
 * left out and a press stops before the base class can begin a click. No layout places the
 * spinner, so resizeEvent centres it.
 */
#include "core/controls/kestro_icon_button.h"

#include "core/controls/control_painting.h"
#include "core/controls/kestro_spinner.h"
#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KestroIconButton::KestroIconButton(QString iconName, const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
    , _iconName(std::move(iconName))
    , _spinner(new KestroSpinner(18, &KestroColorsExtension::textSecondary, this))
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A child that isn't hidden explicitly appears along with its parent, and the button would
    // start out busy.
    _spinner->hide();
}

QString KestroIconButton::iconName() const
{
    return _iconName;
}

void KestroIconButton::setIconName(QString iconName)
{
    if (iconName != _iconName) {
        _iconName = std::move(iconName);
        update();
    }
}

void KestroIconButton::setColorRole(KestroColorRole color)
{
    if (color != _color) {
        _color = color;
        _spinner->setColorRole(color);
        update();
    }
}

void KestroIconButton::setGlyphSize(int size)
{
    _glyphSize = size;
    update();
}

void KestroIconButton::setOutlined(bool isOutlined)
{
    if (isOutlined != _isOutlined) {
        _isOutlined = isOutlined;
        update();
    }
}

bool KestroIconButton::isBusy() const
{
    // Asks whether the spinner would show if the button did, so the answer holds in a window not
    // yet shown. With isVisible() a busy button in a hidden window would count as idle, and
    // setBusy(false) would return early and leave the spinner on.
    return _spinner->isVisibleTo(this);
}

void KestroIconButton::setBusy(bool isBusy)
{
    if (isBusy == this->isBusy()) {
        return;
    }
    _spinner->setVisible(isBusy);
    setCursor(isBusy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QSize KestroIconButton::sizeHint() const
{
    return {minimumSide, minimumSide};
}

QSize KestroIconButton::minimumSizeHint() const
{
    return sizeHint();
}

void KestroIconButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    // Half the height as the radius makes a circle of a square button and a pill of a wider one.
    // At 44 × 44 the face is 43 across and the radius 21.5.
    shape.addRoundedRect(face, face.height() / 2, face.height() / 2);
    if (_isOutlined) {
        painter.fillPath(shape, colors.surface);
    }
    ControlPainting::paintPressFeedback(painter, shape, *this, colors);
    if (_isOutlined) {
        painter.setPen(QPen(colors.border, 1));
        painter.drawPath(shape);
    }
    if (!isBusy()) {
        const QRectF glyph(0, 0, _glyphSize, _glyphSize);
        // Shifts the glyph's box from the origin to the middle: in a 44 button a 22 glyph moves by
        // 22 - 11 = 11 each way.
        AppIcons::paint(painter, glyph.translated(QRectF(rect()).center() - glyph.center()), _iconName,
                        isEnabled() ? colors.*_color : colors.textMuted);
    }
}

void KestroIconButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void KestroIconButton::mousePressEvent(QMouseEvent* event)
{
    // Busy, the press is taken and dropped, so it never reaches what lies beneath.
    if (isBusy()) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}
