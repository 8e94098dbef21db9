#pragma once

#include "pos/services/printer/drivers/usb_print_settings.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace test {

// What one fake print-service program does once it has recorded its run.
struct FakeProgram {
    QString standardOutput = {};
    QString standardError = {};
    int exitCode = 0;
    double secondsBeforeExit = 0; // after reading its input
    bool hangs = false;           // never exits on its own
};

// Stand-ins for lpr, lpinfo, lpstat and the USB backend: small scripts in a
// temporary folder that record their arguments, DEVICE_URI, PATH and standard
// input, then behave as told. Programs not set up are missing.
class FakePrintService {
public:
    FakePrintService();

    void setLpr(const FakeProgram& program);
    void setLpinfo(const FakeProgram& program);
    void setLpstat(const FakeProgram& program);
    void setUsbBackend(const FakeProgram& program);

    // The fake programs, with short limits where a program is meant to outlast
    // them, so a hung program costs little.
    UsbPrintSettings settings() const;

    // What the program recorded of its last run; none when it never ran.
    std::optional<QStringList> argumentsOf(const QString& program) const;
    QString environmentOf(const QString& program, const QString& variable) const;
    QByteArray inputOf(const QString& program) const;

private:
    QString _path(const QString& name) const;
    void _install(const QString& name, const FakeProgram& program, bool readsInput);

    QTemporaryDir _folder;
    QSet<QString> _outlasting; // programs meant to run past their limit
};

} // namespace test
