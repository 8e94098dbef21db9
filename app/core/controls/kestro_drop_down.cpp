#include "core/controls/kestro_drop_down.h"

#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace {

constexpr double arrowSize = 22;
constexpr double arrowInset = 8;

} // namespace

KestroDropDown::KestroDropDown(QWidget* parent)
    : QComboBox(parent)
{
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    // A passing wheel takes no focus either: a focused drop-down would take
    // the arrow keys meant for the page.
    setFocusPolicy(Qt::StrongFocus);
    // The list's rows as an item view sizes them, which the theme makes a
    // finger high; the style's own menu-like rows would ignore it.
    setItemDelegate(new QStyledItemDelegate(this));
}

void KestroDropDown::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    AppIcons::paint(painter, QRectF(width() - arrowSize - arrowInset, (height() - arrowSize) / 2, arrowSize, arrowSize),
                    QStringLiteral("expand_more"), isEnabled() ? colors.textSecondary : colors.textMuted);
}

// The stock drop-down steps its choice on every wheel notch, focused or not: a
// cashier scrolling the printer settings would re-route a kitchen unseen. Left
// unhandled, the wheel goes up to the page, which scrolls.
void KestroDropDown::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
