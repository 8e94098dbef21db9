#include "support/await.h"
#include "support/kestro_pos_process.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString loopbackProgramPath = QStringLiteral(KESTRO_LOOPBACK_PROGRAM_PATH);
const QString backendPath = QStringLiteral(DEV_BACKEND_PATH);
const QString firstScreen = QStringLiteral("[KestroPosApp]: first screen: ");
const QString pinPadDrawn = QStringLiteral("[PinPadScreen]: first frame drawn");

// The real program against the development back end on a port of its own,
// each test in a folder of its own.
class KestroPosFirstScreen : public ::testing::Test {
protected:
    test::DevBackendProcess _backend{backendPath};
    test::ProgramFolder _folder;
};

} // namespace

// The server override sits in the preferences of a terminal never paired;
// pairing comes first and nothing asks the back end before it.
TEST_F(KestroPosFirstScreen, AFreshFolderOpensOnPairing)
{
    _folder.setPreferences(Json{{"pos_server_url", _backend.apiBaseUrl().toStdString()}});
    test::ProgramRun program(loopbackProgramPath, _folder);

    ASSERT_TRUE(program.waitFor(firstScreen)) << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(firstScreen + QStringLiteral("pairing"))) << program.output().toStdString();
    EXPECT_EQ(program.finish(), 0) << program.output().toStdString();
    EXPECT_EQ(_backend.requests(), QStringList());
}

// A terminal paired in an earlier run (its device token in the platform's
// store) opens on the PIN pad, which reads the staff from this back end's bootstrap.
TEST_F(KestroPosFirstScreen, APairedFolderOpensOnThePinPad)
{
    if (!test::hasSecretService()) {
        GTEST_SKIP() << "no Secret Service on the session bus to keep the pairing in (scripts/test runs one)";
    }
    test::await(_folder.pairWithSeedTerminal(_backend.apiBaseUrl()));
    test::ProgramRun program(loopbackProgramPath, _folder);

    ASSERT_TRUE(program.waitFor(pinPadDrawn)) << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(firstScreen + QStringLiteral("PIN pad"))) << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(QStringLiteral("server override"))) << program.output().toStdString();
    EXPECT_TRUE(_backend.waitForRequest(QStringLiteral("GET /api/pos/v1/bootstrap")))
        << _backend.requests().join(u',').toStdString() << program.output().toStdString();
    EXPECT_EQ(program.finish(), 0) << program.output().toStdString();
}
