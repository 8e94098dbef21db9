#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace test {

// A D-Bus session of its own with an unlocked keyring (a Secret Service), as
// a desktop session gives a program, kept apart from every other session on
// the machine: its runtime folder (where the accessibility bus it starts on
// demand listens) is a fresh one. Everything it started ends with it.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QString address() const;
    // What a program joining this session runs in: the bus and its runtime folder.
    void addTo(QProcessEnvironment& environment) const;

private:
    QTemporaryDir _folder;
    QProcess _daemon;
    QProcess _keyring;
    QString _address;
};

} // namespace test
