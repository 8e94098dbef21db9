#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QAbstractScrollArea;
class QWidget;

// What a walk of a shown page sees of one widget on it.
struct WalkedWidget {
    QWidget* widget = nullptr;
    // In the page's coordinates.
    QRect rect;
    // The part of `rect` that the page and every widget around it leave in view.
    QRect visibleRect;
    // The part of `rect` that is in view or that scrolling brings into view:
    // what the page and the widgets around it leave, scroll areas apart in
    // the ways they scroll.
    QRect reachableRect;
    // The nearest scroll area the widget scrolls in, or null.
    QAbstractScrollArea* scrollArea = nullptr;

    bool isWhollyInView() const { return visibleRect == rect; }
    // Part of it lies where no scrolling brings it.
    bool isCutOff() const { return reachableRect != rect; }
    // "<object name> (<class>)", or the class alone for a widget without a name.
    QString description() const;
};

// Every widget shown on `page` that takes up room, parents before children.
// What lies under the top route of a navigator (dimmed by a barrier, or hidden
// by a page) is left out.
QList<WalkedWidget> walkPage(QWidget& page);
