/*
 * Runs the register's credential store against a scripted Secret Service over a real private bus,
 * covering replies of the wrong shape, lost sessions, a service that is replaced or leaves, and
 * unlock prompts. A test puts copies of the token on the service and scripts its behaviour, then
 * reads or writes through the store. It checks the value or the error text, and often the
 * service's log of calls and secrets read, which shows how the store got there.
 */
#include "core/storage/secret_service_client.h"

#include "core/storage/keychain_credential_store.h"
#include "core/storage/scripted_secret_service.h"
#include "core/storage/secret_service_call.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using test::ScriptedSecretService;

const QString clientTestService = QStringLiteral("kestro_pos_test");
const QString deviceTokenKey = QStringLiteral("pos_device_token");
// The paths that addItem gives to numbers 1 and 2, so they name what storeToken(1, ...) and
// storeToken(2, ...) put there.
const QString firstCopy = ScriptedSecretService::keyringPath + QStringLiteral("/1");
const QString secondCopy = ScriptedSecretService::keyringPath + QStringLiteral("/2");

// Has to equal, entry for entry, what the store writes: the service replaces an item only if the
// whole map is the same, and a search finds it only if every wanted attribute agrees.
QMap<QString, QString> tokenAttributes(const QString& key)
{
    return {{QStringLiteral("user"), key},
            {QStringLiteral("server"), clientTestService},
            {QStringLiteral("type"), QStringLiteral("plaintext")},
            {QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")}};
}

// Sessions a client opened and kept: one in 256 key agreements is ambiguous,
// and its session is closed for a fresh one.
qsizetype sessionsKept(const ScriptedSecretService& service)
{
    // Three OpenSession calls and one Close give 2, so the expected counts hold whether or not an
    // agreement had to be repeated.
    return service.calls().count(QStringLiteral("OpenSession")) - service.calls().count(QStringLiteral("Close"));
}

// The message of the store's error a task fails with; a task that succeeds,
// or fails otherwise, fails the test.
template <typename T> QString storeFailureOf(QCoro::Task<T> task)
{
    return QString::fromUtf8(test::failureOf<CredentialStoreError>(std::move(task)).what());
}

// The register's store on a bus whose only Secret Service is scripted by the
// test, its prompts timed on a clock the test moves.
class SecretServiceClientTest : public ::testing::Test {
protected:
    void storeToken(int copy, const QByteArray& secret, bool isLocked = false)
    {
        _service.addItem(copy, tokenAttributes(deviceTokenKey), secret, isLocked);
    }

    // The order of these members matters: the service and the client's connection need the running
    // bus, and the store needs the connection and the clock. Destroyed in reverse, the bus goes
    // last.
    test::BareBus _bus;
    ScriptedSecretService _service{_bus};
    // Stands still until a test advances it, so a prompt's timeout cannot run out by itself.
    test::ManualClock _clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
    // Separate from the service's connection, so calls pass through the daemon as between two
    // processes.
    QDBusConnection _clientBus = _bus.connect();
    KeychainCredentialStore _store{clientTestService, _clientBus, _clock};
};

// Replies built by hand, as a service of another make (or a broken one) might
// send them: nothing of the client's marshalling goes into them.
// GetSecrets answered with the item mapped straight to `secret`: no session,
// IV or content type around it.
template <typename Secret> QDBusMessage secretsMappedTo(const QDBusMessage& call, const Secret& secret)
{
    QDBusArgument secrets;
    // The types given here set the map's signature, so the reply is well formed on the bus and
    // only its value type differs from the structure a client expects.
    secrets.beginMap(QMetaType::fromType<QDBusObjectPath>(), QMetaType::fromType<Secret>());
    secrets.beginMapEntry();
    secrets << QDBusObjectPath(firstCopy) << secret;
    secrets.endMapEntry();
    secrets.endMap();
    return call.createReply(QVariantList{QVariant::fromValue(secrets)});
}

QDBusMessage secretsAsText(const QDBusMessage& call)
{
    return secretsMappedTo(call, QStringLiteral("dvt_karahicorner_7f3a91c2"));
}

QDBusMessage secretsAsBareBytes(const QDBusMessage& call)
{
    return secretsMappedTo(call, QByteArray("dvt_karahicorner_7f3a91c2"));
}

// Serves two cases: a search should return two lists, and an unlock a list and a prompt path.
// Either way the second argument is missing.
QDBusMessage oneListOfPaths(const QDBusMessage& call)
{
    return call.createReply(QVariantList{QVariant::fromValue(QList<QDBusObjectPath>())});
}

// The right number of lists, but of strings instead of object paths.
QDBusMessage listsOfText(const QDBusMessage& call)
{
    return call.createReply(QVariantList{QStringList(), QStringList()});
}

QDBusMessage emptyReply(const QDBusMessage& call)
{
    return call.createReply();
}

// Only the key is off: the variant holds text instead of bytes, while the session path beside it
// has the right type.
QDBusMessage keyAsText(const QDBusMessage& call)
{
    return call.createReply(QVariantList{QVariant::fromValue(QDBusVariant(QStringLiteral("key"))),
                                         QVariant::fromValue(QDBusObjectPath("/org/freedesktop/secrets/session/s1"))});
}

// The item's path is sent as a plain string, while the prompt path beside it is a proper object
// path.
QDBusMessage pathAsText(const QDBusMessage& call)
{
    return call.createReply(QVariantList{QStringLiteral("/org/freedesktop/secrets/collection/login/1"),
                                         QVariant::fromValue(QDBusObjectPath("/"))});
}

enum class Operation { read, write };

// One malformed reply and the way to reach it: `answer` replaces the service's own handling of
// `member`, and `operation` is what makes the store call that member.
struct ShapeCase {
    const char* name;
    const char* member;
    ScriptedSecretService::Answer answer;
    Operation operation = Operation::read;
    // Set where the reply under test is to Unlock, which a read calls only if no unlocked copy is
    // found.
    bool isTokenLocked = false;
};

class AnswerOfAnotherShape : public SecretServiceClientTest, public ::testing::WithParamInterface<ShapeCase> { };

// The other members keep their normal answers, so the operation runs properly up to the malformed
// one.
TEST_P(AnswerOfAnotherShape, IsAnErrorOfTheStoreNeverACrashNorAMissingItem)
{
    storeToken(1, "dvt_karahicorner_7f3a91c2", GetParam().isTokenLocked);
    _service.answer(QString::fromLatin1(GetParam().member), GetParam().answer);

    const QString failure = GetParam().operation == Operation::read
        ? storeFailureOf(_store.read(deviceTokenKey))
        : storeFailureOf(_store.write(deviceTokenKey, QStringLiteral("dvt_2")));

    // Only the start is compared, as the rest of the message depends on the case.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("unexpected answer from the Secret Service: ")))
        << failure.toStdString();
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Replies, AnswerOfAnotherShape,
                         ::testing::Values(ShapeCase{"SecretsAsText", "GetSecrets", secretsAsText},
                                           ShapeCase{"SecretsAsBareBytes", "GetSecrets", secretsAsBareBytes},
                                           ShapeCase{"SearchWithOneList", "SearchItems", oneListOfPaths},
                                           ShapeCase{"SearchWithListsOfText", "SearchItems", listsOfText},
                                           ShapeCase{"SearchAnsweredWithNothing", "SearchItems", emptyReply},
                                           ShapeCase{"SessionKeyAsText", "OpenSession", keyAsText},
                                           ShapeCase{"UnlockWithoutItsPrompt", "Unlock", oneListOfPaths,
                                                     Operation::read, true},
                                           ShapeCase{"StoredItemAsText", "CreateItem", pathAsText, Operation::write}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SecretServiceClientTest, OnlyAnEmptySearchIsAMissingItem)
{
    // Nothing is stored, so the service answers with two empty lists of the right type. That gives
    // nullopt instead of an error.
    EXPECT_EQ(test::await(_store.read(deviceTokenKey)), std::nullopt);
}

// A keyring daemon restarted (an update, a crash) no longer knows the session:
// the next operation opens a new one and runs again under it, a write sealed
// again with the new session's key.
TEST_F(SecretServiceClientTest, ASessionTheServiceForgotIsOpenedAgainOnce)
{
    storeToken(1, "dvt_karahicorner_7f3a91c2");
    ASSERT_EQ(test::await(_store.read(deviceTokenKey)), "dvt_karahicorner_7f3a91c2");

    _service.forgetSessions();
    EXPECT_EQ(test::await(_store.read(deviceTokenKey)), "dvt_karahicorner_7f3a91c2");
    _service.forgetSessions();
    test::await(_store.write(deviceTokenKey, QStringLiteral("dvt_2")));

    // The write carries the same attributes as the stored token, so it replaces item 0 in place.
    // The right bytes here also show that they were sealed with the key of the session named in
    // the call.
    EXPECT_EQ(_service.items().value(0).secret, QByteArray("dvt_2"));
    // One session for the first read, one for the read after the first loss and one for the write
    // after the second.
    EXPECT_EQ(sessionsKept(_service), 3);
}

TEST_F(SecretServiceClientTest, ASessionLostTwiceFailsTheOperation)
{
    storeToken(1, "dvt_karahicorner_7f3a91c2");
    _service.forgetSessionsAlways();

    EXPECT_TRUE(storeFailureOf(_store.read(deviceTokenKey)).endsWith(QStringLiteral("The session does not exist")));
    // The read opens a session, is refused, opens a second and is refused again, then stops: 2
    // sessions and no endless retry. The write below does the same, which makes 4.
    EXPECT_EQ(sessionsKept(_service), 2);
    EXPECT_TRUE(storeFailureOf(_store.write(deviceTokenKey, QStringLiteral("dvt_2")))
                    .endsWith(QStringLiteral("The session does not exist")));
    EXPECT_EQ(sessionsKept(_service), 4);
}

// Another process under the service's name hands out the same session paths:
// the one this client opened may name another client's session there, whose
// key it does not hold.
TEST_F(SecretServiceClientTest, AServiceStartedInAnothersPlaceIsGivenASessionOfItsOwn)
{
    storeToken(1, "dvt_karahicorner_7f3a91c2");
    ASSERT_EQ(test::await(_store.read(deviceTokenKey)), "dvt_karahicorner_7f3a91c2");
    // The name has to be free before the successor is constructed, or its constructor throws.
    _service.leaveTheBus();
    ScriptedSecretService successor(_bus);
    successor.addItem(1, tokenAttributes(deviceTokenKey), "dvt_karahicorner_7f3a91c2");
    // Reads first so that it takes the successor's first session. Unless a key agreement was
    // repeated, that is s1, the very path _store still holds from the old service.
    KeychainCredentialStore otherClient(clientTestService, _bus.connect(), _clock);
    ASSERT_EQ(test::await(otherClient.read(deviceTokenKey)), "dvt_karahicorner_7f3a91c2");

    EXPECT_EQ(test::await(_store.read(deviceTokenKey)), "dvt_karahicorner_7f3a91c2");
    // One session for the other client and one for _store, which must open its own instead of
    // using the path it kept.
    EXPECT_EQ(sessionsKept(successor), 2);
}

// Only a bus where no Secret Service ever answered is a system without one.
TEST_F(SecretServiceClientTest, AServiceThatLeavesTheBusAfterItsSearchFailsTheRead)
{
    storeToken(1, "dvt_karahicorner_7f3a91c2");
    _service.answer(QStringLiteral("SearchItems"), [this](const QDBusMessage& call) {
        // Leaves before the reply goes out, yet the reply still arrives because the connection
        // stays open. The store thus learns of an unlocked copy and finds nobody to ask for its
        // secret.
        _service.leaveTheBus();
        return call.createReply(QVariantList{QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(firstCopy)}),
                                             QVariant::fromValue(QList<QDBusObjectPath>())});
    });

    EXPECT_TRUE(storeFailureOf(_store.read(deviceTokenKey))
                    .startsWith(QStringLiteral("Credential store lost its Secret Service: ")));
}

TEST_F(SecretServiceClientTest, AServiceThatLeavesTheBusDuringAPromptRefusesTheRead)
{
    storeToken(1, "dvt_karahicorner_7f3a91c2", true);
    // The Prompt call itself is answered, but no Completed signal follows, so the read can end
    // only by noticing that the name has lost its owner.
    _service.setPromptAnswer(ScriptedSecretService::PromptAnswer::leaveTheBus);

    EXPECT_EQ(
        storeFailureOf(_store.read(deviceTokenKey)),
        "Credential store could not unlock its keyring: the Secret Service left the bus while its prompt was open");
}

// Nobody at the register to answer: the prompt is dismissed after five
// minutes, so that no dialog stays on screen, and the read fails.
TEST_F(SecretServiceClientTest, APromptNobodyAnswersIsDismissedAfterFiveMinutes)
{
    storeToken(1, "dvt_karahicorner_7f3a91c2", true);
    _service.setPromptAnswer(ScriptedSecretService::PromptAnswer::ignore);
    // Started but not awaited, because it cannot finish until the clock is moved further down.
    QCoro::Task<std::optional<QString>> reading = _store.read(deviceTokenKey);
    // The clock must not move before the prompt is shown, or that time might not count towards its
    // five minutes.
    ASSERT_TRUE(test::waitUntil(&_service, &ScriptedSecretService::called,
                                [&] { return _service.calls().contains(QStringLiteral("Prompt")); }));

    // At 4 minutes 59.999 seconds the prompt must still be open; the last millisecond is added
    // below.
    _clock.advance(std::chrono::minutes(5) - std::chrono::milliseconds(1));
    // A call on the client's connection arrives after anything it sent before.
    const QVariantList defaultAlias{QStringLiteral("default")};
    // ReadAlias changes nothing on the service. Once it is answered, a Dismiss sent earlier would
    // already be in the log, so its absence below is no matter of timing.
    test::await(secret_service_call::call(_clientBus, QStringLiteral("/org/freedesktop/secrets"),
                                          QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"),
                                          defaultAlias));
    EXPECT_FALSE(_service.calls().contains(QStringLiteral("Dismiss")));
    _clock.advance(std::chrono::milliseconds(1));

    EXPECT_EQ(storeFailureOf(std::move(reading)),
              "Credential store could not unlock its keyring: its prompt went unanswered for 5 minutes and was "
              "dismissed");
    // Waited for, since the read may fail before the Dismiss call has reached the service.
    EXPECT_TRUE(test::waitUntil(&_service, &ScriptedSecretService::called,
                                [&] { return _service.calls().contains(QStringLiteral("Dismiss")); }));
}

TEST_F(SecretServiceClientTest, AnUnlockedCopyIsReadWithoutAPrompt)
{
    storeToken(1, "dvt_locked_copy", true);
    storeToken(2, "dvt_karahicorner_7f3a91c2");
    // Were a prompt shown after all, it would be dismissed and the read would fail instead of
    // passing unnoticed.
    _service.setPromptAnswer(ScriptedSecretService::PromptAnswer::dismiss);

    EXPECT_EQ(test::await(_store.read(deviceTokenKey)), "dvt_karahicorner_7f3a91c2");
    EXPECT_FALSE(_service.calls().contains(QStringLiteral("Unlock")));
    // The locked copy must not even be asked for: one locked item makes the service refuse the
    // whole GetSecrets call.
    EXPECT_EQ(_service.secretsRead(), QStringList{secondCopy});
}

// What an accepted prompt unlocks out of two locked copies, and what the read must make of it. No
// `token` means that the read has to fail.
struct UnlockCase {
    const char* name;
    QStringList unlockedByPrompt;
    std::optional<QString> token;
    QStringList secretsRead;
};

class UnlockPrompt : public SecretServiceClientTest, public ::testing::WithParamInterface<UnlockCase> { };

TEST_P(UnlockPrompt, ReadsOnlyACopyItReportsUnlocked)
{
    storeToken(1, "dvt_first_copy", true);
    storeToken(2, "dvt_second_copy", true);
    // An empty list is not the same as leaving this out: it makes the prompt unlock nothing, where
    // the default unlocks all it was made for.
    _service.setUnlockedByPrompt(GetParam().unlockedByPrompt);

    std::optional<QString> token;
    QString failure;
    // One body serves the cases that succeed and those that fail. Any other exception escapes and
    // fails the test.
    try {
        token = test::await(_store.read(deviceTokenKey));
    } catch (const CredentialStoreError& error) {
        failure = QString::fromUtf8(error.what());
    }

    EXPECT_EQ(token, GetParam().token);
    // Tells a failed read from a missing item: both leave `token` empty, but only the failure has
    // a message.
    EXPECT_EQ(failure.isEmpty(), GetParam().token.has_value()) << failure.toStdString();
    EXPECT_EQ(_service.secretsRead(), GetParam().secretsRead);
}

// In "TheSecond" the prompt is made for both copies and only /2 is unlocked, so only /2 may be
// asked for. In "None" the prompt is accepted with an empty result, and no secret may be requested
// at all.
INSTANTIATE_TEST_SUITE_P(
    Copies, UnlockPrompt,
    ::testing::Values(UnlockCase{"TheSecond", {secondCopy}, QStringLiteral("dvt_second_copy"), {secondCopy}},
                      UnlockCase{"None", {}, std::nullopt, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
