#include "support/qstring_printer.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The sheet draws every page in both themes, and Qt has nothing to complain
// about: a style sheet it cannot parse, a font it cannot load, a painter misused
// or an icon name the icon font lacks would each write a warning, which the
// program marks "QWARN".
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
    ASSERT_TRUE(sheet.waitForFinished(60000));
    const QString errors = QString::fromUtf8(sheet.readAllStandardError());
    EXPECT_EQ(sheet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sheet.exitCode(), 0) << errors.toStdString();
    for (const QString& line : errors.split(u'\n', Qt::SkipEmptyParts)) {
        EXPECT_FALSE(line.contains(QStringLiteral("QWARN")) || line.contains(QStringLiteral("QCRITICAL"))
                     || line.contains(QStringLiteral("warning"), Qt::CaseInsensitive))
            << line.toStdString();
    }
    for (const char* page :
         {"controls", "update_available", "update_available_no_notes", "force_update", "force_update_no_notes",
          "display_preferences", "pairing_empty", "pairing_errors", "pairing_busy", "pinpad_no_staff", "pinpad_manager",
          "pinpad_error", "pinpad_lockout", "damaged_data_banner", "printer_failure", "printer_failure_no_backup",
          "printer_failure_retrying"}) {
        for (const char* theme : {"light", "dark"}) {
            const QString name = QStringLiteral("%1_%2.png").arg(QString::fromLatin1(page), QString::fromLatin1(theme));
            const QImage image(output.filePath(name));
            EXPECT_FALSE(image.isNull()) << name.toStdString();
            EXPECT_GE(image.width(), 900) << name.toStdString();
        }
    }
}
