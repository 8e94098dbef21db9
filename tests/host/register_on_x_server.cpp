/*
 * Starts the register program against its own virtual display, session bus and back end, then
 * drives it by finding elements in the accessibility tree and clicking or typing on the display.
 * The constructor prepares preferences and environment before the start. An ASSERT in a helper
 * returns from that helper only, so callers wrap pair() and pairAndSignIn() in
 * ASSERT_NO_FATAL_FAILURE.
 */
#include "host/register_on_x_server.h"

#include <QDir>

#include <gtest/gtest.h>

namespace test {

RegisterOnAnXServer::RegisterOnAnXServer(QSize screen, const XServerRunPaths& paths)
    : _looksFolder(paths.looksFolder)
    , _display(screen)
    , _backend(paths.backend)
{
    // Written before the program starts, so it finds this run's back end from the outset.
    _folder.setPreferences(Json{{"pos_server_url", _backend.apiBaseUrl().toStdString()}});
    QProcessEnvironment environment = _folder.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), _display.name());
    // Qt otherwise may leave its accessibility bridge off when no assistive technology is running,
    // and tree() depends on it.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    _session.addTo(environment);
    _program = std::make_unique<ProgramRun>(paths.program, environment);
}

RegisterOnAnXServer::~RegisterOnAnXServer()
{
    // Ended here, before the members are destroyed, so display, bus and back end outlast the
    // program.
    _program->finish();
}

void RegisterOnAnXServer::tap(const AccessibleElement& element)
{
    _display.click(element.extents.center());
}

QImage RegisterOnAnXServer::look(const QString& name)
{
    _display.moveMouse(pointerRest());
    const QImage screen = _display.grabSettled();
    QDir().mkpath(_looksFolder);
    screen.save(QStringLiteral("%1/%2.png").arg(_looksFolder, name));
    return screen;
}

QPoint RegisterOnAnXServer::pointerRest() const
{
    return {4, _display.size().height() - 4};
}

void RegisterOnAnXServer::pair()
{
    ASSERT_TRUE(_program->waitFor(QStringLiteral("first screen: pairing"))) << _program->output().toStdString();
    AccessibleTree& screen = tree();
    screen.waitFor(QStringLiteral("push button"), QStringLiteral("Pair Register"));
    QList<AccessibleElement> fields;
    for (const AccessibleElement& element : screen.shown()) {
        if (element.role == QLatin1String("text")) {
            fields.append(element);
        }
    }
    // Texts are matched to fields by position, so a fourth field would read past the end of typed.
    ASSERT_EQ(fields.size(), 3);
    const QString typed[] = {QStringLiteral("karahicorner"), QStringLiteral("owner@karahicorner.test"),
                             QStringLiteral("devpass123")};
    for (qsizetype index = 0; index < fields.size(); ++index) {
        tap(fields[index]);
        _display.type(typed[index]);
    }
    tap(screen.waitFor(QStringLiteral("push button"), QStringLiteral("Pair Register")));
    screen.waitFor(QStringLiteral("label"), QStringLiteral("Hello, Bilal"));
}

void RegisterOnAnXServer::pairAndSignIn()
{
    ASSERT_NO_FATAL_FAILURE(pair());
    // No field is tapped first: pair() returned with the PIN pad's greeting showing, and the pad
    // takes the keys.
    _display.type(QStringLiteral("1234"));
    const std::optional<AccessibleElement> open = tree().waitFor(buttonStartingWith(QStringLiteral("Open Register")));
    ASSERT_TRUE(open.has_value());
    tap(*open);
}

AccessibleTree& RegisterOnAnXServer::tree()
{
    if (!_tree) {
        _tree = std::make_unique<AccessibleTree>(_session.address(), QStringLiteral("kestro_pos"));
    }
    return *_tree;
}

std::function<bool(const AccessibleElement&)> buttonStartingWith(const QString& start)
{
    // Captures start by value, since the predicate outlives this call and its argument may be a
    // temporary.
    return [start](const AccessibleElement& element) {
        return element.role == QLatin1String("push button") && element.name.startsWith(start);
    };
}

} // namespace test
