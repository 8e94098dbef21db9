#include "pos/presentation/screens/customers/customer_hub_pieces.h"

#include "core/controls/control_painting.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QCoro::Task<> nothingToAwait()
{
    co_return;
}

} // namespace

namespace CustomerHubPieces {

KestroColorRole colorOf(CustomerTone tone)
{
    switch (tone) {
    case CustomerTone::success:
        return &KestroColorsExtension::success;
    case CustomerTone::warning:
        return &KestroColorsExtension::warning;
    case CustomerTone::danger:
        return &KestroColorsExtension::danger;
    case CustomerTone::neutral:
        return &KestroColorsExtension::textSecondary;
    case CustomerTone::normal:
        break;
    }
    return &KestroColorsExtension::textPrimary;
}

KestroBadgeVariant badgeOf(CustomerTone tone)
{
    switch (tone) {
    case CustomerTone::success:
        return KestroBadgeVariant::success;
    case CustomerTone::warning:
        return KestroBadgeVariant::warning;
    case CustomerTone::danger:
        return KestroBadgeVariant::danger;
    case CustomerTone::neutral:
    case CustomerTone::normal:
        break;
    }
    return KestroBadgeVariant::neutral;
}

ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, QWidget* parent)
{
    return new ThemedLabel(text, std::move(style), color, parent);
}

KestroAsyncButton* button(const QString& objectName, const QString& text, const QString& iconName,
                          KestroButtonVariant variant, QWidget* parent)
{
    auto* made = new KestroAsyncButton(text, parent);
    made->setObjectName(objectName);
    // The button takes presses only with an action; taps whose work needs no
    // waiting are handled through clicked().
    made->setOnPressed([] { return nothingToAwait(); });
    made->setVariant(variant);
    if (!iconName.isEmpty()) {
        made->setIcon(AppIcons::icon(iconName));
    }
    return made;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new HubCard(parent, 0);
    line->setFill(&KestroColorsExtension::border);
    line->setBorder(&KestroColorsExtension::border, 0);
    line->setFixedHeight(1);
    return line;
}

QStackedWidget* pagesForSelectedCustomer(QWidget* view)
{
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QStackedWidget(view);
    outer->addWidget(pages);
    auto* noCustomer = label(QStringLiteral("No customer selected."), AppTypography::bodyMedium(),
                             &KestroColorsExtension::textSecondary, pages);
    noCustomer->setAlignment(Qt::AlignCenter);
    pages->addWidget(noCustomer);
    return pages;
}

QWidget* titledSection(const QString& title, QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(label(title, AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, section));
    return section;
}

} // namespace CustomerHubPieces

HubCard::HubCard(QWidget* parent, double radius)
    : QWidget(parent)
    , _radius(radius)
{
}

void HubCard::setFill(KestroColorRole fill, double opacity)
{
    _fill = fill;
    _fillOpacity = opacity;
    update();
}

void HubCard::setBorder(KestroColorRole border, double width)
{
    _border = border;
    _borderWidth = width;
    update();
}

// A list shows many cards of one size and colour, and filling an antialiased
// rounded shape costs far more than copying it: each look is drawn once.
void HubCard::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    if (width() <= 0 || height() <= 0) {
        return;
    }
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QColor fill = ControlPainting::withOpacity(colors.*_fill, _fillOpacity);
    const QColor border = colors.*_border;
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("HubCard %1x%2@%3 r%4 %5 %6/%7")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(_radius)
                            .arg(fill.rgba(), 0, 16)
                            .arg(border.rgba(), 0, 16)
                            .arg(_borderWidth);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        card = QPixmap((QSizeF(size()) * ratio).toSize());
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = _borderWidth / 2;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), _radius, _radius);
        painter.fillPath(shape, fill);
        if (_borderWidth > 0) {
            painter.setPen(QPen(border, _borderWidth));
            painter.drawPath(shape);
        }
        painter.end();
        QPixmapCache::insert(key, card);
    }
    QPainter(this).drawPixmap(0, 0, card);
}

RoundIconButton::RoundIconButton(const QString& objectName, const QString& iconName, const QString& accessibleName,
                                 QWidget* parent, int size)
    : QAbstractButton(parent)
    , _iconName(iconName)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void RoundIconButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surfaceSubtle);
        painter.drawEllipse(QRectF(rect()));
    }
    const double iconSize = width() * 0.55;
    const QRectF icon(0, 0, iconSize, iconSize);
    AppIcons::paint(painter, icon.translated(QRectF(rect()).center() - icon.center()), _iconName, colors.textSecondary);
}

BusyRing::BusyRing(QWidget* parent, int size, KestroColorRole color)
    : QWidget(parent)
    , _color(color)
{
    setFixedSize(size, size);
}

void BusyRing::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = std::max(2.0, width() / 10.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(ControlPainting::withOpacity(colors.*_color, 0.2), stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(colors.*_color, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, 90 * 16, -100 * 16);
}
