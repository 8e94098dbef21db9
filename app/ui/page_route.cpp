#include "ui/page_route.h"

#include <QVBoxLayout>

PageRoute::PageRoute(QWidget* page)
{
    setObjectName(QStringLiteral("pageRoute"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

bool PageRoute::isOpaque() const
{
    return true;
}
