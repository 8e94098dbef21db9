#pragma once

#include "ui/route.h"

#include <functional>

// A full page: the page widget fills the navigator and hides the routes beneath.
class PageRoute : public Route {
    Q_OBJECT

public:
    // Makes the page inside `route`.
    using PageBuilder = std::function<QWidget*(QWidget* route)>;

    // Takes ownership of `page`.
    explicit PageRoute(QWidget* page);
    // Builds the page once the route is in its navigator. Under the
    // application's style sheet a page built apart is styled again, widget by
    // widget, for each parent it then moves into.
    explicit PageRoute(PageBuilder buildPage);

    bool isOpaque() const override;

protected:
    void placedInNavigator() override;

private:
    PageRoute();

    PageBuilder _buildPage;
};
