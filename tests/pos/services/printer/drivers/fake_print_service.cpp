/*
 * Writes small shell scripts that take the place of the printing programs, and reads back what
 * they recorded. A setter installs a script under the program's name, settings() points the driver
 * at the scripts, and after a run the query methods read the files the script left beside itself.
 * Set the programs up before calling settings(), since its limits depend on which of them were
 * told to wait or hang.
 */
#include "pos/services/printer/drivers/fake_print_service.h"

#include "support/file_bytes.h"

#include <QFile>

#include <stdexcept>

using namespace std::chrono_literals;

namespace test {

// Makes any text a single shell word. A quote inside closes the quoted part, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'.
static QString shellQuoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

FakePrintService::FakePrintService()
{
    if (!_folder.isValid()) {
        throw std::runtime_error("cannot create the fake print service's folder");
    }
}

void FakePrintService::setLpr(const FakeProgram& program)
{
    // The last argument says whether the script reads its standard input to the end. That is so
    // for lpr and the USB backend, which receive the document, and not for the two listing
    // programs.
    _install(QStringLiteral("lpr"), program, true);
}

void FakePrintService::setLpinfo(const FakeProgram& program)
{
    _install(QStringLiteral("lpinfo"), program, false);
}

void FakePrintService::setLpstat(const FakeProgram& program)
{
    _install(QStringLiteral("lpstat"), program, false);
}

void FakePrintService::setUsbBackend(const FakeProgram& program)
{
    _install(QStringLiteral("usb"), program, true);
}

UsbPrintSettings FakePrintService::settings() const
{
    UsbPrintSettings settings;
    settings.lprProgram = _path(QStringLiteral("lpr"));
    settings.lpinfoProgram = _path(QStringLiteral("lpinfo"));
    settings.lpstatProgram = _path(QStringLiteral("lpstat"));
    settings.usbBackendProgram = _path(QStringLiteral("usb"));
    // A program meant to end must never lose a race with its limit on a busy
    // machine, so limits are short only where a program is meant to outlast
    // them, and even then long enough for the fake to record its run first.
    // The listings share one limit.
    constexpr auto outlastedLimit = 1500ms;
    if (_outlasting.contains(QStringLiteral("lpr"))) {
        settings.lprExitLimit = outlastedLimit;
    }
    if (_outlasting.contains(QStringLiteral("lpinfo")) || _outlasting.contains(QStringLiteral("lpstat"))) {
        settings.listingExitLimit = outlastedLimit;
    }
    // The other way round from the limits above: a backend meant to outlast its wait keeps the
    // default, and one meant to end gets a generous 30 seconds.
    if (!_outlasting.contains(QStringLiteral("usb"))) {
        settings.backendExitWait = 30s;
    }
    return settings;
}

std::optional<QStringList> FakePrintService::argumentsOf(const QString& program) const
{
    QFile file(_path(program + QStringLiteral(".argv")));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QStringList arguments = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives "a", "b" and an empty last part, which is dropped. A run without
    // arguments leaves an empty file, which splits into one empty part and so ends as an empty
    // list.
    arguments.removeLast(); // every argument ends with a line feed
    return arguments;
}

QString FakePrintService::environmentOf(const QString& program, const QString& variable) const
{
    return QString::fromUtf8(test::fileBytes(_path(program + QLatin1Char('.') + variable)));
}

QByteArray FakePrintService::inputOf(const QString& program) const
{
    return test::fileBytes(_path(program + QStringLiteral(".stdin")));
}

QString FakePrintService::_path(const QString& name) const
{
    return _folder.filePath(name);
}

// `exec sleep` replaces the shell, so killing the program kills the wait too.
void FakePrintService::_install(const QString& name, const FakeProgram& program, bool readsInput)
{
    // Any wait above zero counts as outlasting, however short. Installing a program again replaces
    // its script and its mark, so the latest setup decides the limits.
    if (program.hangs || program.secondsBeforeExit > 0) {
        _outlasting.insert(name);
    } else {
        _outlasting.remove(name);
    }
    // The quoted path is followed directly by the suffix, as in '/tmp/x/lpr'.argv, which the shell
    // joins into one word. Recording comes before the output and the wait, so a program killed at
    // its limit has still left its record.
    const QString record = shellQuoted(_path(name));
    QStringList lines{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > %1.argv").arg(record),
        QStringLiteral("printf '%s' \"$DEVICE_URI\" > %1.DEVICE_URI").arg(record),
        QStringLiteral("printf '%s' \"$PATH\" > %1.PATH").arg(record),
    };
    if (readsInput) {
        // cat ends when the caller closes the input, so the script goes no further until the whole
        // document has been handed over.
        lines.append(QStringLiteral("cat > %1.stdin").arg(record));
    }
    lines.append(QStringLiteral("printf '%s' %1").arg(shellQuoted(program.standardOutput)));
    lines.append(QStringLiteral("printf '%s' %1 >&2").arg(shellQuoted(program.standardError)));
    if (program.hangs) {
        lines.append(QStringLiteral("exec sleep 60"));
    } else {
        lines.append(QStringLiteral("sleep %1").arg(program.secondsBeforeExit));
        lines.append(QStringLiteral("exit %1").arg(program.exitCode));
    }
    QFile script(_path(name));
    if (!script.open(QIODevice::WriteOnly) || script.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0) {
        throw std::runtime_error("cannot write a fake print-service program");
    }
    // The owner's execute permission is what lets the script be started by its path like a real
    // program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace test
