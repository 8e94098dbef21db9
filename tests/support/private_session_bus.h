#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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
    // A new keyring daemon takes the running one's place, as an update or a
    // desktop restarting it does: same keyrings, unlocked with the same
    // password, a new owner of the Secret Service's name.
    void replaceKeyring();

private:
    // Starts a keyring daemon with `options` and waits until it owns the
    // Secret Service's name.
    void _startKeyring(const QStringList& options);

    QTemporaryDir _folder;
    QProcess _daemon;
    QProcessEnvironment _keyringEnvironment;
    std::unique_ptr<QProcess> _keyring;
    QString _address;
};

} // namespace test
