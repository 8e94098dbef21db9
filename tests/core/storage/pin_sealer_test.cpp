/*
 * Runs PIN sealers over JSON payloads and checks which values become "sealed:v1:" texts, and that
 * unsealing gives the same payload back. The key comes from a credential store, a key file or
 * another sealer, and what one sealer wrote opens in another only if both hold the same key.
 * Payloads are compared as dumped text, so a changed key order fails as well as a changed value.
 * Each test has its own fixture, so a key saved in one test's store does not reach the next.
 */
#include "core/storage/pin_sealer.h"

#include "core/storage/in_memory_credential_store.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Only "pin", "manager_pin" and "approver_pin" hold texts to seal. The rest are near misses that
// must stay as they are: "pin" as a value, the keys "pin_count" and "spin", and PIN keys holding a
// number or null.
const Json payload = Json::parse(R"({"order_id":5,"pin":"1234","customer":{"name":"pin","manager_pin":"9876"},)"
                                 R"("approvals":[{"approver_pin":"2468","note":"ok"}],"pin_count":3,"spin":"1357",)"
                                 R"("staff_pin":4321,"void_pin":null})");

std::string sealedText(const Json& sealed, const Json::json_pointer& at)
{
    return sealed.at(at).get<std::string>();
}

class PinSealerTest : public ::testing::Test {
protected:
    test::TempAppFolder _folder;
    InMemoryCredentialStore _store;
};

TEST_F(PinSealerTest, SealsEveryTextUnderAPinKeyAtAnyDepthAndUnsealsToTheSamePayload)
{
    const auto sealer = test::await(PinSealer::fromCredentialStore(_store));

    const Json sealed = sealer->sealPins(payload);

    for (const char* at : {"/pin", "/customer/manager_pin", "/approvals/0/approver_pin"}) {
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // text begins with the prefix.
        EXPECT_EQ(sealedText(sealed, Json::json_pointer(at)).rfind("sealed:v1:", 0), 0u) << at;
    }
    const std::string text = sealed.dump();
    for (const char* pin : {"1234", "9876", "2468"}) {
        EXPECT_EQ(text.find(pin), std::string::npos) << pin;
    }
    // Keys keep their order; values that are not PIN texts stay as they were.
    Json others = sealed;
    // With the three plain texts put back, any difference left in the dump is a change that
    // sealing should not have made.
    others["pin"] = payload["pin"];
    others["customer"]["manager_pin"] = payload["customer"]["manager_pin"];
    others["approvals"][0]["approver_pin"] = payload["approvals"][0]["approver_pin"];
    EXPECT_EQ(others.dump(), payload.dump());

    EXPECT_EQ(sealer->unsealPins(sealed).dump(), payload.dump());
}

// The start-up shows its first screen before the key is read: until it is,
// nothing is sealed or opened (and no sealed row is taken for damaged), then
// the key is the store's.
TEST_F(PinSealerTest, ASealerWhoseKeyIsToComeTouchesNoPinUntilItHasTheStoresKey)
{
    const auto keyed = test::await(PinSealer::fromCredentialStore(_store));
    const Json sealed = keyed->sealPins(payload);
    const auto later = PinSealer::withKeyToCome();

    // This payload has no plain PIN left to seal, so the missing key is not needed and nothing
    // throws.
    EXPECT_EQ(later->sealPins(sealed).dump(), sealed.dump());
    EXPECT_THROW(later->sealPins(payload), std::logic_error);
    EXPECT_THROW(later->unsealPins(sealed), std::logic_error);

    later->takeKeyOf(*keyed);

    EXPECT_EQ(later->unsealPins(sealed).dump(), payload.dump());
    EXPECT_EQ(keyed->unsealPins(later->sealPins(payload)).dump(), payload.dump());
}

TEST_F(PinSealerTest, SealedValuesSurviveResealingAndEachSealIsFresh)
{
    const auto sealer = test::await(PinSealer::fromCredentialStore(_store));
    const Json once = sealer->sealPins(payload);

    EXPECT_EQ(sealer->sealPins(once).dump(), once.dump());
    // The same PIN under the same key gives a different text each time, so sealed values cannot be
    // compared to find equal PINs.
    EXPECT_NE(sealer->sealPins(payload)["pin"], once["pin"]);
    EXPECT_EQ(sealer->unsealPins(payload).dump(), payload.dump());
}

TEST_F(PinSealerTest, UnopenableValuesFailWithTheDeadLetterMessage)
{
    const auto sealer = test::await(PinSealer::fromCredentialStore(_store));
    const std::string good = sealer->sealPins(Json{{"pin", "1234"}})["pin"].get<std::string>();
    InMemoryCredentialStore otherStore;
    const std::string otherKey = test::await(PinSealer::fromCredentialStore(otherStore))
                                     ->sealPins(Json{{"pin", "1234"}})["pin"]
                                     .get<std::string>();
    // 'A' turns into 'B' and anything else into 'A', so the character always changes but stays in
    // the base64 alphabet.
    std::string flipped = good;
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';

    // In order: an altered text, one sealed under another store's key, one that is not base64, and
    // valid base64 that holds just three bytes.
    for (const std::string& value :
         {flipped, otherKey, std::string("sealed:v1:not base64!"), std::string("sealed:v1:AAAA")}) {
        try {
            sealer->unsealPins(Json{{"customer", {{"manager_pin", value}}}});
            ADD_FAILURE() << value << " was opened";
        } catch (const SealedPinError& error) {
            EXPECT_STREQ(error.what(), "Stored PIN cannot be unsealed.");
        }
    }
}

TEST_F(PinSealerTest, KeyIsKeptInTheCredentialStoreAndADamagedOneIsReplaced)
{
    const Json sealed = test::await(PinSealer::fromCredentialStore(_store))->sealPins(payload);
    const auto stored = test::await(_store.read(QStringLiteral("pos_outbox_key")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QByteArray::fromBase64(stored->toLatin1()).size(), 32);

    EXPECT_EQ(test::await(PinSealer::fromCredentialStore(_store))->unsealPins(sealed).dump(), payload.dump());

    // This text decodes to five bytes instead of 32, so it cannot serve as a key.
    test::await(_store.write(QStringLiteral("pos_outbox_key"), QStringLiteral("damaged")));
    const auto replaced = test::await(PinSealer::fromCredentialStore(_store));
    EXPECT_NE(test::await(_store.read(QStringLiteral("pos_outbox_key"))), QStringLiteral("damaged"));
    EXPECT_EQ(replaced->unsealPins(replaced->sealPins(payload)).dump(), payload.dump());
}

TEST_F(PinSealerTest, WithoutACredentialStoreTheKeyLivesInAnOwnerOnlyFile)
{
    const Json sealed = PinSealer::fromKeyFile()->sealPins(payload);

    const QString path = _folder.appDataPath() + QStringLiteral("/pos_outbox.key");
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(PinSealer::fromKeyFile()->unsealPins(sealed).dump(), payload.dump());
}

} // namespace
