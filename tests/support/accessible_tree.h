#pragma once

#include "support/hang_timeout.h"

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace test {

// One element a program shows, as a screen reader sees it.
struct AccessibleElement {
    QString role; // "push button", "label", "text", "list item"...
    QString name;
    QRect extents; // on the screen
    // The extents of the elements that hold it, outermost (the window) first.
    QList<QRect> holders;
};

// The accessibility tree of a running Qt program on a session bus (AT-SPI):
// what it shows, where on the screen, found by role and name the way an
// assistive tool finds it. The program runs with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
class AccessibleTree {
public:
    // `application` is the program's name on the accessibility bus ("kestro_pos").
    AccessibleTree(const QString& sessionBusAddress, QString application);
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree&) = delete;
    AccessibleTree& operator=(const AccessibleTree&) = delete;

    // Every element shown now, holders before what they hold.
    QList<AccessibleElement> shown() const;
    // The first shown element that `matches`, waiting up to `timeoutMs` for it
    // to show; none after that.
    std::optional<AccessibleElement> waitFor(const std::function<bool(const AccessibleElement&)>& matches,
                                             int timeoutMs = hangTimeoutMs) const;
    // The shown element of that role and name, waited for; throws when it never shows.
    AccessibleElement waitFor(const QString& role, const QString& name, int timeoutMs = hangTimeoutMs) const;
    // Waits up to `timeoutMs` until no shown element `matches`; whether none does.
    bool waitUntilGone(const std::function<bool(const AccessibleElement&)>& matches,
                       int timeoutMs = hangTimeoutMs) const;

private:
    QString _application;
    QString _connectionName;
    std::optional<QDBusConnection> _bus;
};

} // namespace test
