/*
 * Paints a rounded, optionally outlined box behind whatever child widgets the owner puts on it.
 * The look holds theme roles rather than colours; each paint resolves them against the current
 * theme. The finished picture then comes from the application-wide QPixmapCache, or is drawn and
 * stored there for other cards of the same size and look.
 */
#include "core/controls/kestro_card.h"

#include "core/controls/control_painting.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QVBoxLayout>

namespace {

constexpr double tintOpacity = 0.10;

} // namespace

// Outline opacity and radius keep their defaults, so the border is the full tone around a 10%
// tint.
KestroCard::Look KestroCard::Look::tinted(KestroColorRole tone, double outlineWidth)
{
    return {.fill = tone, .fillOpacity = tintOpacity, .outline = tone, .outlineWidth = outlineWidth};
}

KestroCard::KestroCard(QWidget* parent)
    : KestroCard(Look{}, parent)
{
}

KestroCard::KestroCard(const Look& look, QWidget* parent)
    : QWidget(parent)
    , _look(look)
{
}

const KestroCard::Look& KestroCard::look() const
{
    return _look;
}

void KestroCard::setLook(const Look& look)
{
    _look = look;
    update();
}

void KestroCard::setFill(KestroColorRole fill, double opacity)
{
    _look.fill = fill;
    _look.fillOpacity = opacity;
    update();
}

// The outline's opacity stays as the current look has it; only setLook() changes it.
void KestroCard::setOutline(KestroColorRole outline, double width)
{
    _look.outline = outline;
    _look.outlineWidth = width;
    update();
}

QBoxLayout* KestroCard::column()
{
    // The new layout installs itself on the card, which then owns it. A widget holds one layout,
    // so an owner that sets its own must not call this.
    if (_column == nullptr) {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(16, 14, 16, 14);
        _column->setSpacing(12);
    }
    return _column;
}

// A list shows many cards of one size and colour, and filling an antialiased
// rounded shape costs far more than copying it: each look is drawn once.
void KestroCard::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // An empty size would give a null pixmap, which cannot be painted on.
    if (width() <= 0 || height() <= 0) {
        return;
    }
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    // A tint is laid over the surface, so the card is opaque whatever lies behind it.
    const QColor fill = KestroColorsExtension::lerpColor(colors.surface, colors.*_look.fill, _look.fillOpacity);
    const QColor outline = ControlPainting::withOpacity(colors.*_look.outline, _look.outlineOpacity);
    const qreal ratio = devicePixelRatioF();
    // The key must name everything that affects the pixels: a look field that is drawn but left
    // out would make differing cards share one picture. Resolved colours are used, so a theme
    // change leads to a new entry.
    const QString key = QStringLiteral("KestroCard %1x%2@%3 r%4 %5 %6/%7")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(_look.radius)
                            .arg(fill.rgba(), 0, 16)
                            .arg(outline.rgba(), 0, 16)
                            .arg(_look.outlineWidth);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        // Sized in device pixels: 200 x 80 at a ratio of 1.5 makes 300 x 120. The ratio set next
        // lets the drawing below use widget coordinates.
        card = QPixmap((QSizeF(size()) * ratio).toSize());
        card.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and the corners outside the shape must stay clear.
        card.fill(Qt::transparent);
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        // An outline of 2 is drawn 1 to each side of its path, so an inset of 1 keeps it inside
        // the card.
        const double inset = _look.outlineWidth / 2;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), _look.radius, _look.radius);
        painter.fillPath(shape, fill);
        if (_look.outlineWidth > 0) {
            painter.setPen(QPen(outline, _look.outlineWidth));
            painter.drawPath(shape);
        }
        painter.end();
        QPixmapCache::insert(key, card);
    }
    QPainter(this).drawPixmap(0, 0, card);
}
