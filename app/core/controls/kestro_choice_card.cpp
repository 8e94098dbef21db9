/*
 * Draws a card whose chosen state is the button's own checked flag, and leaves every change of
 * that flag to the owner. A tap goes through QAbstractButton to the empty nextCheckState, so
 * nothing flips, and then to clicked(), whose handler is expected to call setChosen. Painting
 * reads isChecked() afresh to pick the tint, the border and the radio mark.
 */
#include "core/controls/kestro_choice_card.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double cornerRadius = 12;
constexpr int radioSize = 22;
constexpr int radioLeft = 16;
// The content starts after the radio and a gap as wide as its margin.
constexpr int radioRoom = radioLeft + radioSize;
constexpr double chosenTint = 0.10;

} // namespace

KestroChoiceCard::KestroChoiceCard(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(44);
}

bool KestroChoiceCard::isChosen() const
{
    return isChecked();
}

void KestroChoiceCard::setChosen(bool isChosen)
{
    setChecked(isChosen);
}

void KestroChoiceCard::setShowsRadio(bool showsRadio)
{
    _showsRadio = showsRadio;
    // The margin moves whatever layout sits on the card clear of the mark: 16 + 22 = 38 from the
    // left edge.
    setContentsMargins(showsRadio ? radioRoom : 0, 0, 0, 0);
    update();
}

void KestroChoiceCard::nextCheckState()
{
    // The owner decides what a tap chooses.
}

void KestroChoiceCard::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool isChosen = isChecked();
    const double borderWidth = isChosen ? 1.5 : 1;
    // A pen is centred on its path, so half its width is taken off each side; at 1.5 the inset is
    // 0.75 and the border stays whole inside the widget.
    const double inset = borderWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    painter.fillPath(
        shape, isChosen ? KestroColorsExtension::lerpColor(colors.surface, colors.accent, chosenTint) : colors.surface);
    // Comes after the fill, which would cover it, and before the border, which stays on top.
    ControlPainting::paintPressFeedback(painter, shape, *this, colors);
    painter.setPen(QPen(isChosen ? colors.accent : colors.border, borderWidth));
    painter.drawPath(shape);
    if (!_showsRadio) {
        return;
    }
    const QRectF radio(radioLeft, (height() - radioSize) / 2.0, radioSize, radioSize);
    if (isChosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.accent);
        painter.drawEllipse(radio.adjusted(1, 1, -1, -1));
        AppIcons::paint(painter, radio.adjusted(4, 4, -4, -4), QStringLiteral("check"),
                        ControlPainting::readableOn(colors.accent));
    } else {
        painter.setPen(QPen(colors.textSecondary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(radio.adjusted(1, 1, -1, -1));
    }
}
