/*
 * Paints one icon, found by name, over the whole of a fixed square. The colour role is turned into
 * a colour at each paint, so a repaint is enough to pick up another theme.
 */
#include "core/controls/icon_view.h"

#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QPainter>

IconView::IconView(QString name, int size, KestroColorRole color, QWidget* parent)
    : QWidget(parent)
    , _name(std::move(name))
    , _color(color)
{
    setFixedSize(size, size);
    setAccessibleName(_name);
}

QString IconView::name() const
{
    return _name;
}

void IconView::setName(QString name)
{
    if (name != _name) {
        _name = std::move(name);
        // The accessible name must follow the icon, or assistive tools would still announce the
        // old one.
        setAccessibleName(_name);
        update();
    }
}

void IconView::setColorRole(KestroColorRole color)
{
    if (color != _color) {
        _color = color;
        update();
    }
}

void IconView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(painter, rect(), _name, KestroColorsBuildContext::colors(this).*_color);
}
