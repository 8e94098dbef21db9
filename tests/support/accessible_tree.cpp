/*
 * Reads the accessibility tree of a running program over D-Bus, so that a test can find elements
 * by role, name or place and wait for them to come or go. The constructor asks the session bus for
 * the address of the separate accessibility bus and connects to it. Each call of shown() walks
 * from the registry down through the applications of the wanted name. The waits repeat that walk,
 * so they see a fresh snapshot every time and nothing is kept between calls.
 */
#include "support/accessible_tree.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace test {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// AT-SPI's state bit of an element drawn on the screen now.
constexpr int showingState = 25;

// An object path is unique only within its service, and the registry's children live in other
// services, so both parts travel together.
struct Node {
    QString service;
    QString path;
};

// Blocks until an answer, an error or the default time-out. A failure comes back as a message, not
// an exception, so callers must look at the reply before unpacking it.
QDBusMessage ask(const QDBusConnection& bus, const Node& node, const QString& interface, const QString& method,
                 const QList<QVariant>& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    call.setArguments(arguments);
    return bus.call(call);
}

QList<Node> childrenOf(const QDBusConnection& bus, const Node& node)
{
    const QDBusMessage reply = ask(bus, node, accessibleInterface, QStringLiteral("GetChildren"));
    QList<Node> children;
    // An element may vanish between two calls of a walk. The empty list then ends only its branch,
    // and the type check keeps an error's text from being unpacked as an array.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return children;
    }
    const auto list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Node child;
        QDBusObjectPath path;
        // Reading moves a cursor through the argument, so the fields must be taken in wire order,
        // service then path, between a matching begin and end.
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        children.append(child);
    }
    list.endArray();
    return children;
}

QString nameOf(const QDBusConnection& bus, const Node& node)
{
    const QDBusMessage reply = ask(bus, node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {accessibleInterface, QStringLiteral("Name")});
    // Properties.Get wraps its answer in a D-Bus variant, hence the second step to reach the text.
    return reply.arguments().isEmpty() ? QString()
                                       : reply.arguments().first().value<QDBusVariant>().variant().toString();
}

QString roleOf(const QDBusConnection& bus, const Node& node)
{
    const QDBusMessage reply = ask(bus, node, accessibleInterface, QStringLiteral("GetRoleName"));
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

bool isShowing(const QDBusConnection& bus, const Node& node)
{
    const QDBusMessage reply = ask(bus, node, accessibleInterface, QStringLiteral("GetState"));
    if (reply.arguments().isEmpty()) {
        return false;
    }
    QList<uint> words;
    reply.arguments().first().value<QDBusArgument>() >> words;
    // The states come as 32-bit words, lowest first, so bit 25 is in the first word; a state
    // numbered 32 or more would need the next one.
    return !words.isEmpty() && (words.first() & (1u << showingState)) != 0;
}

// The argument is 0u because its C++ type decides the D-Bus type sent, and the method expects an
// unsigned integer.
QRect extentsOf(const QDBusConnection& bus, const Node& node)
{
    // Coordinates on the screen (0), not in the window.
    const QDBusMessage reply = ask(bus, node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                   {QVariant::fromValue(0u)});
    if (reply.arguments().isEmpty()) {
        return {};
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    const auto box = reply.arguments().first().value<QDBusArgument>();
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
}

// Appends in depth-first order, each element before its descendants. `holders` has the extents of
// the enclosing elements, outermost first.
void collect(const QDBusConnection& bus, const Node& node, QList<QRect> holders, QList<AccessibleElement>& shown)
{
    for (const Node& child : childrenOf(bus, node)) {
        // Skips the whole subtree, so a descendant of a hidden element is left out whatever its
        // own state says.
        if (!isShowing(bus, child)) {
            continue;
        }
        const AccessibleElement element{roleOf(bus, child), nameOf(bus, child), extentsOf(bus, child), holders};
        shown.append(element);
        // A separate copy for each child keeps one sibling's extents out of the next one's
        // holders.
        QList<QRect> inner = holders;
        inner.append(element.extents);
        collect(bus, child, inner, shown);
    }
}

// Asks `done` every 100 ms until it holds or `timeoutMs` have passed; whether it held.
bool poll(const std::function<bool()>& done, int timeoutMs)
{
    // Only the sleeps are counted, not the time spent in `done`. The check comes before the limit,
    // so a time-out of 0 still asks once, and 250 asks at 0, 100, 200 and 300.
    for (int waited = 0;; waited += 100) {
        if (done()) {
            return true;
        }
        if (waited >= timeoutMs) {
            return false;
        }
        QThread::msleep(100);
    }
}

} // namespace

// Qt keeps connections by name for the whole process, so the address in the name keeps trees of
// different sessions apart.
AccessibleTree::AccessibleTree(const QString& sessionBusAddress, QString application)
    : _application(std::move(application))
    , _connectionName(QStringLiteral("accessibilityBus") + sessionBusAddress)
{
    const QString sessionName = QStringLiteral("accessibilitySession") + sessionBusAddress;
    QString address;
    {
        // The inner block ends this handle before disconnectFromBus, since Qt closes a connection
        // only once no handle refers to it.
        const QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, sessionName);
        const QDBusMessage reply =
            session.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        address = reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
    }
    // Done before the throw below, because the destructor does not run for an object whose
    // constructor throws.
    QDBusConnection::disconnectFromBus(sessionName);
    if (address.isEmpty()) {
        throw std::runtime_error("the session has no accessibility bus");
    }
    _bus = QDBusConnection::connectToBus(address, _connectionName);
}

AccessibleTree::~AccessibleTree()
{
    // The handle has to go first here too, or the connection would stay open after its name is
    // removed.
    _bus.reset();
    QDBusConnection::disconnectFromBus(_connectionName);
}

// Applications sharing the name all contribute, and none gives an empty list. The holders start
// empty, so an application's own extents are not among them.
QList<AccessibleElement> AccessibleTree::shown() const
{
    QList<AccessibleElement> elements;
    const Node registry{QStringLiteral("org.a11y.atspi.Registry"), rootPath};
    for (const Node& application : childrenOf(*_bus, registry)) {
        if (nameOf(*_bus, application) == _application) {
            collect(*_bus, application, {}, elements);
        }
    }
    return elements;
}

std::optional<AccessibleElement> AccessibleTree::waitFor(const std::function<bool(const AccessibleElement&)>& matches,
                                                         int timeoutMs) const
{
    std::optional<AccessibleElement> found;
    poll(
        [&] {
            const QList<AccessibleElement> elements = shown();
            const auto match = std::find_if(elements.begin(), elements.end(), matches);
            if (match != elements.end()) {
                // Copied out because the iterator points into a list that ends with this pass.
                // With several matches the first in walk order wins, so an outer element comes
                // before those inside it.
                found = *match;
            }
            return found.has_value();
        },
        timeoutMs);
    return found;
}

// An empty tree counts as gone, so this also holds at once for a program that has not appeared yet
// or has ended. Wait for the element to show first if that matters.
bool AccessibleTree::waitUntilGone(const std::function<bool(const AccessibleElement&)>& matches, int timeoutMs) const
{
    return poll(
        [&] {
            const QList<AccessibleElement> elements = shown();
            return std::none_of(elements.begin(), elements.end(), matches);
        },
        timeoutMs);
}

// Role and name must match exactly. Running out of time throws here, whereas the overload taking a
// predicate returns an empty optional.
AccessibleElement AccessibleTree::waitFor(const QString& role, const QString& name, int timeoutMs) const
{
    const std::optional<AccessibleElement> found = waitFor(
        [&](const AccessibleElement& element) { return element.role == role && element.name == name; }, timeoutMs);
    if (!found.has_value()) {
        throw std::runtime_error("the program never showed the " + role.toStdString() + " \"" + name.toStdString()
                                 + "\"");
    }
    return *found;
}

} // namespace test
