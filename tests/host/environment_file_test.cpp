/*
 * Loads environment files written to a temporary folder and checks the parsed values or the reason
 * a load fails with, then loads the one embedded in the application. Each case goes through
 * EnvironmentFile::load, which returns the entries or throws LoadError.
 */
#include "core/platform/environment_file.h"

#include "app_main.h"

#include "support/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class EnvironmentFileTest : public ::testing::Test {
protected:
    QString write(const QByteArray& content)
    {
        const QString path = _dir.filePath(QStringLiteral("env"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir _dir;
};

} // namespace

TEST_F(EnvironmentFileTest, ReadsKeyValueLinesSkippingCommentsAndBlanks)
{
    // Spaces around key and value go, and so does one pair of quotes. QUOTED="a = b" splits at its
    // first equals sign, so the second stays in the value.
    const auto file =
        EnvironmentFile::load(write("# comment\n\n  NAME = Kestro  \nQUOTED=\"a = b\"\nSINGLE='x'\nEMPTY=\n"));

    EXPECT_EQ(file.size(), 4);
    EXPECT_EQ(file.value(QStringLiteral("NAME")), QStringLiteral("Kestro"));
    EXPECT_EQ(file.value(QStringLiteral("QUOTED")), QStringLiteral("a = b"));
    EXPECT_EQ(file.value(QStringLiteral("SINGLE")), QStringLiteral("x"));
    // A key with nothing after the equals sign is still an entry, one of the four counted above;
    // only an absent key gives nullopt.
    EXPECT_EQ(file.value(QStringLiteral("EMPTY")), QString());
    EXPECT_EQ(file.value(QStringLiteral("MISSING")), std::nullopt);
}

TEST_F(EnvironmentFileTest, AFileThatCannotServeFailsWithItsReason)
{
    struct Case {
        const char* name;
        // nullopt means no file is written and the load gets a path to nothing, unlike an empty
        // array, which makes an empty file.
        std::optional<QByteArray> content;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "No such file"},
        {"empty", QByteArray(), "the file is empty"},
        {"only comments", QByteArray("# nothing\n\n"), "the file is empty"},
        {"line without =", QByteArray("A=1\njust words\n"), "line 2 is not key=value"},
        {"line without key", QByteArray("=value\n"), "line 1 is not key=value"},
    };
    for (const Case& testCase : cases) {
        const QString path = testCase.content ? write(*testCase.content) : _dir.filePath(QStringLiteral("absent"));
        try {
            EnvironmentFile::load(path);
            // Reached only when load did not throw. It records the failure without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << testCase.name << ": loaded";
        } catch (const EnvironmentFile::LoadError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromLatin1(testCase.reason)))
                << testCase.name << ": " << error.what();
        }
    }
}

TEST(ShippedEnvironmentFile, IsEmbeddedInTheApplication)
{
    EXPECT_EQ(EnvironmentFile::load(AppMain::environmentFilePath).value(QStringLiteral("KESTRO_ENVIRONMENT")),
              QStringLiteral("production"));
}
