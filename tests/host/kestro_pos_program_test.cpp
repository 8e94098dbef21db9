#include "support/await.h"
#include "support/hang_timeout.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <qcoro/qcoroprocess.h>

#include <gtest/gtest.h>

namespace {

const QString programPath = QStringLiteral(KESTRO_POS_PATH);

// The program as a user starts it, offscreen, with its folders in a fresh
// temporary place and its debug log on standard error.
class KestroPosProgram : public ::testing::Test {
protected:
    void start(const QString& path)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        _process.setProcessEnvironment(environment);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(path, {});
        ASSERT_TRUE(_process.waitForStarted(test::hangTimeoutMs)) << _process.errorString().toStdString();
    }

    // The output so far, read until it holds `marker` or the program ends.
    QString readUntil(const QString& marker) { return test::await(readUntilTask(_process, marker)); }

    static QCoro::Task<QString> readUntilTask(QProcess& process, QString marker)
    {
        QString output;
        while (!output.contains(marker)) {
            if (!co_await qCoro(process).waitForReadyRead(test::hangTimeout)) {
                break;
            }
            output += QString::fromUtf8(process.readAll());
        }
        co_return output;
    }

    // Waits for the end and returns the whole remaining output.
    QString finish()
    {
        test::await(finishTask(_process));
        return QString::fromUtf8(_process.readAll());
    }

    static QCoro::Task<> finishTask(QProcess& process) { co_await qCoro(process).waitForFinished(test::hangTimeout); }

    test::TempAppFolder _folder;
    QProcess _process;
};

QStringList registeredPlugins(const QString& output)
{
    static const QRegularExpression line(QStringLiteral("\\[Engine\\]: registered plug-in (\\w+)"));
    QStringList keys;
    for (auto match = line.globalMatch(output); match.hasNext();) {
        keys.append(match.next().captured(1));
    }
    return keys;
}

} // namespace

TEST_F(KestroPosProgram, LoadsAppRegistersThePluginsInOrderReadsThePreferencesAndEndsCleanly)
{
    // Two values the register kept from an earlier run, in the host's file.
    const QString preferencesPath = _folder.path() + QStringLiteral("/config/Kestro/kestro_pos/preferences.ini");
    {
        QSettings settings(preferencesPath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("pos_tenant_name"), QStringLiteral("\"Harbour Cafe\""));
        settings.setValue(QStringLiteral("pos_location_id"), QStringLiteral("7"));
    }

    start(programPath);
    const QString output = readUntil(QStringLiteral("preferences opened"));

    EXPECT_TRUE(output.contains(
        QStringLiteral("[Engine]: loaded App from %1").arg(QDir::cleanPath(QStringLiteral(KESTRO_APP_LIBRARY_PATH)))))
        << output.toStdString();
    EXPECT_EQ(registeredPlugins(output),
              (QStringList{"ConnectivityPlugin", "ApplicationInfoPlugin", "ErrorReportingPlugin", "PreferencesPlugin",
                           "SqlitePlugin", "UrlOpenerPlugin", "WakeLockPlugin"}));
    // App asked the host for the preferences over the channel and got both back.
    EXPECT_TRUE(output.contains(QStringLiteral("[AppMain]: preferences opened with 2 keys"))) << output.toStdString();
    EXPECT_LT(output.indexOf(QStringLiteral("registered plug-in WakeLockPlugin")),
              output.indexOf(QStringLiteral("preferences opened")));

    // A termination request closes the window; closing it ends the program.
    _process.terminate();
    finish();
    EXPECT_EQ(_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(_process.exitCode(), 0);
}

// A fresh folder has no terminal paired: pairing is the first screen, and
// nothing asks the back end before it.
TEST_F(KestroPosProgram, AFreshFolderOpensOnPairing)
{
    start(programPath);
    const QString output = readUntil(QStringLiteral("[KestroPosApp]: first screen"));

    EXPECT_TRUE(output.contains(QStringLiteral("[KestroPosApp]: first screen: pairing"))) << output.toStdString();

    _process.terminate();
    finish();
    EXPECT_EQ(_process.exitCode(), 0);
}

TEST_F(KestroPosProgram, WithoutAppItEndsWithAClearMessageAndAFailureStatus)
{
    const QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("Kestro_POS"));
    ASSERT_TRUE(QFile::copy(programPath, copy));

    start(copy);
    const QString output = finish();

    EXPECT_EQ(_process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(_process.exitCode(), 0);
    EXPECT_TRUE(
        output.contains(QStringLiteral("[Engine]: cannot start: the App library libApp.so was not found (looked in %1")
                            .arg(folder.filePath(QStringLiteral("libApp.so")))))
        << output.toStdString();
}

TEST(KestroPosLinkage, TheProgramDoesNotLinkApp)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {programPath});
    ASSERT_TRUE(ldd.waitForFinished(test::hangTimeoutMs));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());

    EXPECT_TRUE(libraries.contains(QStringLiteral("libengine.so"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libApp"))) << libraries.toStdString();
}
