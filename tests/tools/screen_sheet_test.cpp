#include "support/build_speed.h"
#include "support/hang_timeout.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// The sheet draws every page in both themes and for each counter window, and
// Qt has nothing to complain about: a style sheet it cannot parse, a font it
// cannot load, a painter misused or an icon name the icon font lacks would each
// write a warning, which the program marks "QWARN".
TEST(ScreenSheet, DrawsEveryPageInBothThemesWithoutWarnings)
{
    const QTemporaryDir output;
    const QTemporaryDir runtime; // owner-only, as Qt wants its runtime folder
    ASSERT_TRUE(output.isValid() && runtime.isValid());
    QProcess sheet;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    sheet.setProcessEnvironment(environment);
    sheet.start(QStringLiteral(SCREEN_SHEET_PATH), {output.path()});
    // Half a minute alone, minutes on a machine loaded many times over: only a
    // sheet that hangs runs this out.
    ASSERT_TRUE(sheet.waitForFinished(static_cast<int>(test::scaledForThisBuild(15min).count())));
    const QString errors = QString::fromUtf8(sheet.readAllStandardError());
    EXPECT_EQ(sheet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sheet.exitCode(), 0) << errors.toStdString();
    for (const QString& line : errors.split(u'\n', Qt::SkipEmptyParts)) {
        EXPECT_FALSE(line.contains(QStringLiteral("QWARN")) || line.contains(QStringLiteral("QCRITICAL"))
                     || line.contains(QStringLiteral("warning"), Qt::CaseInsensitive))
            << line.toStdString();
    }
    const struct {
        const char* page;
        const char* window; // empty: drawn at the page's own size
    } expected[] = {{"controls", ""},
                    {"update_available", "_1280x800"},
                    {"force_update", "_1024x768"},
                    {"pinpad_manager", "_1280x800"},
                    {"manager_pin", "_1024x768"},
                    {"register_checkout", "_1280x800"},
                    {"register_empty_narrow", ""},
                    {"snack_bar_failure", "_1024x768"}};
    for (const auto& [page, window] : expected) {
        for (const char* theme : {"light", "dark"}) {
            const QString name =
                QStringLiteral("%1_%2%3.png").arg(QLatin1String(page), QLatin1String(theme), QLatin1String(window));
            const QImage image(output.filePath(name));
            EXPECT_FALSE(image.isNull()) << name.toStdString();
        }
    }
    EXPECT_EQ(QImage(output.filePath(QStringLiteral("manager_pin_light_1024x768.png"))).size(), QSize(1024, 768));
}

// Asked for its usage, the sheet prints it and draws nothing.
TEST(ScreenSheet, HelpPrintsTheUsageAndCreatesNothing)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const QString& argument : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        QProcess sheet;
        sheet.setWorkingDirectory(folder.path());
        sheet.start(QStringLiteral(SCREEN_SHEET_PATH), {argument});
        ASSERT_TRUE(sheet.waitForFinished(test::hangTimeoutMs));
        EXPECT_EQ(sheet.exitCode(), 0);
        EXPECT_TRUE(sheet.readAllStandardOutput().startsWith("usage: screen_sheet <output folder>"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
}
