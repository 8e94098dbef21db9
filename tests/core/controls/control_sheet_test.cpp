#include "support/qstring_printer.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The sample sheet renders in both themes, and Qt has nothing to complain about:
// a style sheet it cannot parse, a font it cannot load or a painter misused would
// each write a warning, which the program marks "QWARN".
TEST(ControlSheet, RendersBothThemesWithoutWarnings)
{
    const QTemporaryDir output;
    const QTemporaryDir runtime; // owner-only, as Qt wants its runtime folder
    ASSERT_TRUE(output.isValid() && runtime.isValid());
    QProcess sheet;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    sheet.setProcessEnvironment(environment);
    sheet.start(QStringLiteral(CONTROL_SHEET_PATH), {output.path()});
    ASSERT_TRUE(sheet.waitForFinished(60000));
    const QString errors = QString::fromUtf8(sheet.readAllStandardError());
    EXPECT_EQ(sheet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sheet.exitCode(), 0) << errors.toStdString();
    for (const QString& line : errors.split(u'\n', Qt::SkipEmptyParts)) {
        EXPECT_FALSE(line.contains(QStringLiteral("QWARN"))
                     || line.contains(QStringLiteral("warning"), Qt::CaseInsensitive))
            << line.toStdString();
    }
    for (const char* name : {"control_sheet_light.png", "control_sheet_dark.png"}) {
        const QImage image(output.filePath(QString::fromLatin1(name)));
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_GE(image.width(), 800) << name;
    }
}
