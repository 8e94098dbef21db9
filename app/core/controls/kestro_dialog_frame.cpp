/*
 * Paints a panel behind whatever a subclass lays out on it: the fill, then an optional tinted
 * band, then the border over both. The band's header is held in a QPointer, so once that widget is
 * destroyed the next paint simply leaves the band out.
 */
#include "core/controls/kestro_dialog_frame.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double bandOpacity = 0.12;

} // namespace

KestroDialogFrame::KestroDialogFrame(QWidget* parent)
    : KestroDialogFrame(Look{}, parent)
{
}

KestroDialogFrame::KestroDialogFrame(const Look& look, QWidget* parent)
    : QWidget(parent)
    , _look(look)
{
}

void KestroDialogFrame::setHeaderBand(QWidget* header, KestroColorRole tone)
{
    _bandHeader = header;
    _bandTone = tone;
    update();
}

void KestroDialogFrame::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A sheet's bottom edge runs past the widget, so only its top corners show round.
    const double bottomOverhang = _look.isSheet ? _look.radius : 0;
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, bottomOverhang - 0.5), _look.radius, _look.radius);
    painter.fillPath(panel, colors.*_look.fill);
    if (_bandHeader) {
        painter.save();
        // The band is a plain rectangle; without the clip its corners would stick out past the
        // rounded panel.
        painter.setClipPath(panel);
        // Mapping lets the header sit inside nested widgets, but it must be a descendant of this
        // frame.
        const int bottom = _bandHeader->mapTo(this, QPoint(0, _bandHeader->height())).y();
        painter.fillRect(QRect(0, 0, width(), bottom), ControlPainting::withOpacity(colors.*_bandTone, bandOpacity));
        painter.restore();
    }
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(panel);
}
