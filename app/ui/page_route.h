#pragma once

#include "ui/route.h"

// A full page: the page widget fills the navigator and hides the routes beneath.
class PageRoute : public Route {
    Q_OBJECT

public:
    // Takes ownership of `page`.
    explicit PageRoute(QWidget* page);

    bool isOpaque() const override;
};
