/*
 * Fills a route with one page through a layout without margins, the page being given ready or
 * built on insertion.
 */
#include "ui/page_route.h"

#include <QVBoxLayout>

#include <utility>

PageRoute::PageRoute()
{
    setObjectName(QStringLiteral("pageRoute"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

PageRoute::PageRoute(QWidget* page)
    : PageRoute()
{
    layout()->addWidget(page);
}

PageRoute::PageRoute(PageBuilder buildPage)
    : PageRoute()
{
    _buildPage = std::move(buildPage);
}

bool PageRoute::isOpaque() const
{
    return true;
}

void PageRoute::placedInNavigator()
{
    if (_buildPage) {
        // The builder is emptied as it is called, so it runs only once.
        layout()->addWidget(std::exchange(_buildPage, {})(this));
    }
}
