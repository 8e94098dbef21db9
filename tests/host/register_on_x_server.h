#pragma once

#include "support/accessible_tree.h"
#include "support/kestro_pos_process.h"
#include "support/private_session_bus.h"
#include "support/virtual_display.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

namespace test {

// Where the programs a run needs are built, and where it keeps its looks.
struct XServerRunPaths {
    QString program;
    QString backend;
    QString looksFolder;
};

// The real register on a real X server of `screen`'s size without a window
// manager or a compositor, against the development back end's seed, driven
// with the X server's own mouse and keys, found through its accessibility
// tree: one start of the program.
class RegisterOnAnXServer {
public:
    RegisterOnAnXServer(QSize screen, const XServerRunPaths& paths);
    ~RegisterOnAnXServer();
    RegisterOnAnXServer(const RegisterOnAnXServer&) = delete;
    RegisterOnAnXServer& operator=(const RegisterOnAnXServer&) = delete;

    void tap(const AccessibleElement& element);
    // The screen once drawn, the pointer out of the way; kept for review
    // under `name`.
    QImage look(const QString& name);
    // Where the pointer waits while look() reads the screen: its lower left.
    QPoint pointerRest() const;
    // Pairs the terminal with the seed tenant and waits for the PIN pad's
    // greeting of its first cashier.
    void pair();
    // Pairs, signs the first cashier in and opens the register.
    void pairAndSignIn();
    AccessibleTree& tree();

    VirtualDisplay& display() { return _display; }

private:
    QString _looksFolder;
    VirtualDisplay _display;
    PrivateSessionBus _session;
    DevBackendProcess _backend;
    ProgramFolder _folder;
    std::unique_ptr<ProgramRun> _program;
    std::unique_ptr<AccessibleTree> _tree;
};

std::function<bool(const AccessibleElement&)> buttonStartingWith(const QString& start);

} // namespace test
