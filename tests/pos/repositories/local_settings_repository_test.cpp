/*
 * Exercises the register's offline cache of restaurant settings: the bootstrap, its staff and tax
 * parts and the tenant id, held as rows of the cached_settings table. cache() fills the table
 * through the repository and so covers how a bootstrap is split into rows, while storeRaw() writes
 * a single row by hand. Results are read back through the repository's getters and PIN checks, or
 * through rows() and value(), which query the table without it. Several of these tests depend on
 * the order in which rows are written or replaced.
 */
#include "pos/repositories/local_settings_repository.h"

#include "core/storage/local_database_service.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// The staff of the seed restaurant (tenant 12) with the hashes its back end
// computes: SHA-256 of PIN + "warb_tiq_" + tenant id + "_" + staff id.
const Json seedStaff = Json::parse(R"([
    {"id":7,"name":"Bilal Ahmed","role":"Cashier",
     "pin_hash":"6b123b650d9f7cd4eca6f9c5980b0db3cd80935e7d6d379a3a3365d6bbac0777","pin_length":4},
    {"id":8,"name":"Hina Tariq","role":"Cashier",
     "pin_hash":"242d27f7276c40aa18015ab9f13acef7c87a6a70ed8f0a6d30aa6a95a6904b45","pin_length":4},
    {"id":3,"name":"Sana Raza","role":"Manager",
     "pin_hash":"508a786889cc5edb214cf3a61361fd1fa342283a383e46b55ad47b66bdd40972","pin_length":6}])");

// Key order matters: Json keeps insertion order here, and the caching test compares the stored tax
// row as text, starting with is_tax_enabled.
const Json seedTax = {{"is_tax_enabled", true}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}};

Json seedBootstrap()
{
    return {{"tenant_id", 12}, {"settings", {{"auto_lock_timeout", 300}}}, {"tax", seedTax}, {"staff", seedStaff}};
}

// Lets a test build its own staff list with matching hashes. PIN 777777 of staff 20 in tenant 12
// hashes the text "777777warb_tiq_12_20"; toHex() gives lower-case digits, the form the seed
// hashes have.
std::string hashFor(const char* pin, int tenantId, int staffId)
{
    const QByteArray text =
        QByteArray(pin) + "warb_tiq_" + QByteArray::number(tenantId) + "_" + QByteArray::number(staffId);
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toStdString();
}

// The hash is taken as Json and not as text so that a case can pass null as well as an empty
// string. No pin_length is written.
Json member(int id, const char* name, const char* role, Json pinHash)
{
    return {{"id", id}, {"name", name}, {"role", role}, {"pin_hash", std::move(pinHash)}};
}

class LocalSettingsRepositoryTest : public ::testing::Test {
protected:
    struct Row {
        QString key;
        QString value;
        QString updatedAt;
    };

    QList<Row> rows()
    {
        return test::await(_database.run(_database, [](Db& db) {
            QList<Row> rows;
            // Sorting by key fixes the positions that tests index by: bootstrap, staff, tax,
            // tenant_id.
            for (const SqlRow& row : db.query("SELECT key, value_json, updated_at FROM cached_settings ORDER BY key")) {
                rows.append({row.value("key").toString(), row.value("value_json").toString(),
                             row.value("updated_at").toString()});
            }
            return rows;
        }));
    }

    std::optional<QString> value(const QString& key)
    {
        for (const Row& row : rows()) {
            if (row.key == key) {
                return row.value;
            }
        }
        return std::nullopt;
    }

    // A row as an older register, or a damaged file, may have left it.
    void storeRaw(const QString& key, const QString& valueJson)
    {
        test::await(_database.run(_database, [key, valueJson](Db& db) {
            // Replaces the row under the same key, which lets a test damage one row after cache()
            // has written them all. The stamp is fixed, since tests that use this do not look at
            // it.
            db.exec("INSERT OR REPLACE INTO cached_settings (key, value_json, updated_at) VALUES (?, ?, ?)",
                    {key, valueJson, "2025-03-09T10:00:00"});
        }));
    }

    void cache(Json bootstrap, std::optional<qint64> tenantId = std::nullopt)
    {
        test::await(_settings.cacheBootstrap(std::move(bootstrap), tenantId));
    }

    test::TempAppFolder _folder;
    LocalDatabaseService _database;
    LocalSettingsRepository _settings{_database};
};

TEST_F(LocalSettingsRepositoryTest, FreshDatabaseHasNothingCachedAndEveryCheckFails)
{
    // Run twice, first with no database file and then with a table that holds none of the wanted
    // rows. The PINs fit the seed staff and the tenant id is given, so it is the missing staff
    // that fails the checks.
    const auto expectNothingCached = [this] {
        EXPECT_EQ(test::await(_settings.getCachedBootstrap()), std::nullopt);
        EXPECT_TRUE(test::await(_settings.getCachedStaff()).isEmpty());
        EXPECT_EQ(test::await(_settings.getCachedTaxRate("cash")), 0.0);
        EXPECT_FALSE(test::await(_settings.verifyStaffPin(7, "1234", 12)));
        EXPECT_EQ(test::await(_settings.verifyManagerPin("482913", 12)), std::nullopt);
    };
    // A terminal that never stored anything makes no database by looking.
    expectNothingCached();
    // Has to come before storeRaw(), since that write creates the file.
    EXPECT_FALSE(QFile::exists(LocalDatabaseService::filePath()));

    // Made by a write, an empty cache reads the same.
    storeRaw(QStringLiteral("unrelated"), QStringLiteral("{}"));
    expectNothingCached();
}

TEST_F(LocalSettingsRepositoryTest, CachingWritesEveryRowInOneStampAndReadsThemBack)
{
    cache(seedBootstrap());

    const QList<Row> stored = rows();
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0].key, "bootstrap");
    EXPECT_EQ(stored[0].value.toStdString(), seedBootstrap().dump());
    EXPECT_EQ(stored[1].key, "staff");
    EXPECT_EQ(stored[1].value.toStdString(), seedStaff.dump());
    EXPECT_EQ(stored[2].key, "tax");
    EXPECT_EQ(stored[2].value, R"({"is_tax_enabled":true,"cash_tax_rate":16,"card_tax_rate":5})");
    EXPECT_EQ(stored[3].key, "tenant_id");
    EXPECT_EQ(stored[3].value, "12");
    EXPECT_FALSE(stored[0].updatedAt.isEmpty());
    EXPECT_TRUE(std::all_of(stored.cbegin(), stored.cend(),
                            [&](const Row& row) { return row.updatedAt == stored[0].updatedAt; }));

    EXPECT_EQ(test::await(_settings.getCachedBootstrap()), seedBootstrap());
    const QList<StaffUser> staff = test::await(_settings.getCachedStaff());
    ASSERT_EQ(staff.size(), 3);
    EXPECT_EQ(staff[0].name, "Bilal Ahmed");
    EXPECT_EQ(staff[2].id, 3);
    EXPECT_EQ(staff[2].pinLength, 6);
}

TEST_F(LocalSettingsRepositoryTest, LaterBootstrapWithoutStaffOrTaxKeepsTheEarlierOnes)
{
    cache(seedBootstrap());

    // Both parts are present but of the wrong type, text for staff and an array for tax, and count
    // as missing, so the earlier rows stay. The tenant id is absent as well; its row keeps the 12
    // and still serves the PIN check below.
    cache({{"settings", {{"auto_lock_timeout", 60}}}, {"staff", "not a list"}, {"tax", Json::array()}});

    EXPECT_EQ(test::await(_settings.getCachedBootstrap())->at("settings").at("auto_lock_timeout"), 60);
    EXPECT_EQ(test::await(_settings.getCachedStaff()).size(), 3);
    EXPECT_EQ(test::await(_settings.getCachedTaxRate("cash")), 16.0);
    EXPECT_EQ(value("tenant_id"), "12");
    EXPECT_TRUE(test::await(_settings.verifyStaffPin(7, "1234")));
}

struct TenantIdCase {
    const char* name;
    Json bootstrap;
    std::optional<qint64> argument;
    std::optional<QString> storedTenantId;
};

void PrintTo(const TenantIdCase& tenantCase, std::ostream* out)
{
    *out << tenantCase.name;
}

class TenantIdResolution : public LocalSettingsRepositoryTest, public ::testing::WithParamInterface<TenantIdCase> { };

TEST_P(TenantIdResolution, StoresTheArgumentElseTheBootstrapsOwn)
{
    cache(GetParam().bootstrap, GetParam().argument);

    EXPECT_EQ(value("tenant_id"), GetParam().storedTenantId);
}

// An explicit argument goes first (7 over 42), then a numeric tenant_id, with 42.9 cut to 42, then
// the id inside a tenant map. The text "12" is not converted, and a tenant that is plain text has
// no id to give; in both cases no row is written.
INSTANTIATE_TEST_SUITE_P(
    Caching, TenantIdResolution,
    ::testing::Values(TenantIdCase{"bootstrap tenant_id", {{"tenant_id", 42}}, std::nullopt, "42"},
                      TenantIdCase{"argument wins", {{"tenant_id", 42}}, 7, "7"},
                      TenantIdCase{"real number truncated", {{"tenant_id", 42.9}}, std::nullopt, "42"},
                      TenantIdCase{"tenant map", {{"tenant", {{"id", 5}}}}, std::nullopt, "5"},
                      TenantIdCase{"text is no tenant id", {{"tenant_id", "12"}}, std::nullopt, std::nullopt},
                      TenantIdCase{"none at all", {{"tenant", "Karahi"}}, std::nullopt, std::nullopt}),
    test::paramCaseName<TenantIdCase>);

struct StaffPinCase {
    const char* name;
    qint64 staffId;
    QString pin;
    std::optional<qint64> tenantId;
    bool passes;
};

void PrintTo(const StaffPinCase& pinCase, std::ostream* out)
{
    *out << pinCase.name;
}

class StaffPinCheck : public LocalSettingsRepositoryTest, public ::testing::WithParamInterface<StaffPinCase> { };

TEST_P(StaffPinCheck, MatchesTheBackEndsHash)
{
    Json staff = seedStaff;
    staff.push_back(member(9, "New Hire", "Cashier", ""));
    staff.push_back(member(10, "No Hash", "Cashier", nullptr));
    cache({{"tenant_id", 12}, {"staff", staff}});

    const StaffPinCase& pinCase = GetParam();
    EXPECT_EQ(test::await(_settings.verifyStaffPin(pinCase.staffId, pinCase.pin, pinCase.tenantId)), pinCase.passes);
}

// The hash covers PIN, tenant and staff id together, so a change to one of them fails the check:
// 1235 for 1234, tenant 13 for 12, or member 8's PIN on member 7. A trailing space counts as part
// of the PIN. The last two cases pair an empty PIN with an empty or null hash, which must not be
// taken as equal.
INSTANTIATE_TEST_SUITE_P(OfflinePin, StaffPinCheck,
                         ::testing::Values(StaffPinCase{"right pin", 7, "1234", std::nullopt, true},
                                           StaffPinCase{"other member", 8, "5678", std::nullopt, true},
                                           StaffPinCase{"given tenant", 7, "1234", 12, true},
                                           StaffPinCase{"wrong pin", 7, "1235", std::nullopt, false},
                                           StaffPinCase{"another members pin", 7, "5678", std::nullopt, false},
                                           StaffPinCase{"pin not trimmed", 7, "1234 ", std::nullopt, false},
                                           StaffPinCase{"other tenant", 7, "1234", 13, false},
                                           StaffPinCase{"unknown member", 99, "1234", std::nullopt, false},
                                           StaffPinCase{"empty hash", 9, "", std::nullopt, false},
                                           StaffPinCase{"no hash", 10, "", std::nullopt, false}),
                         test::paramCaseName<StaffPinCase>);

// Three members share the PIN 777777, but their hashes differ because the staff id is part of the
// hashed text. Member 20 matches by hash and is passed over for the role Staff; the search goes on
// to 21 and stops there, before 22. The role "manager" in lower case counts too, as the 482913
// lookup shows.
TEST_F(LocalSettingsRepositoryTest, ManagerPinFindsTheFirstMatchingManagerOnly)
{
    cache({{"tenant_id", 12},
           {"staff",
            {member(20, "Counter Staff", "Staff", hashFor("777777", 12, 20)),
             member(21, "Owner", "Owner", hashFor("777777", 12, 21)),
             member(22, "Floor Manager", "Floor Manager", hashFor("777777", 12, 22)),
             member(3, "Sana Raza", "manager", hashFor("482913", 12, 3))}}});

    const auto first = test::await(_settings.verifyManagerPin("777777"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->id, 21);
    EXPECT_EQ(test::await(_settings.verifyManagerPin("482913"))->name, "Sana Raza");
    EXPECT_EQ(test::await(_settings.verifyManagerPin("482914")), std::nullopt);
    EXPECT_EQ(test::await(_settings.verifyManagerPin("482913", 13)), std::nullopt);
}

// The PINs are the right ones for these hashes. Without a tenant id the hashed text cannot be
// rebuilt, and the outcome is a failed check, not an exception.
TEST_F(LocalSettingsRepositoryTest, NoTenantIdAnywhereFailsBothChecks)
{
    cache({{"staff", seedStaff}});

    EXPECT_EQ(value("tenant_id"), std::nullopt);
    EXPECT_FALSE(test::await(_settings.verifyStaffPin(7, "1234")));
    EXPECT_EQ(test::await(_settings.verifyManagerPin("482913")), std::nullopt);
}

TEST_F(LocalSettingsRepositoryTest, TenantIdFallsBackToTheCachedBootstrapOnlyWithoutItsOwnRow)
{
    storeRaw("staff", QString::fromStdString(seedStaff.dump()));
    storeRaw("bootstrap", R"({"tenant":{"id":12}})");
    EXPECT_TRUE(test::await(_settings.verifyStaffPin(7, "1234")));

    // An unreadable bootstrap counts as one without a tenant id and does not throw.
    storeRaw("bootstrap", "not json");
    EXPECT_FALSE(test::await(_settings.verifyStaffPin(7, "1234")));

    storeRaw("bootstrap", R"({"tenant_id":12})");
    // A tenant_id row holding null still counts as the row, so the 12 in the bootstrap is not
    // consulted and the check fails.
    storeRaw("tenant_id", "null");
    EXPECT_FALSE(test::await(_settings.verifyStaffPin(7, "1234")));
}

// Damaged staff data reaches the caller as an exception and not as a failed check: an id given as
// text raises a type_error, a cut-off list a parse_error. A damaged tax row, by contrast, reads as
// rate 0.
TEST_F(LocalSettingsRepositoryTest, UnreadableCachedStaffFailsTheCheck)
{
    cache(seedBootstrap());
    storeRaw("staff", R"([{"id":"7"}])");

    EXPECT_THROW(test::await(_settings.verifyStaffPin(7, "1234")), Json::type_error);

    storeRaw("staff", "[{");
    EXPECT_THROW(test::await(_settings.verifyManagerPin("482913")), Json::parse_error);
}

struct TaxCase {
    const char* name;
    QString tax; // the stored row's text
    QString paymentMethod;
    double rate;
};

void PrintTo(const TaxCase& taxCase, std::ostream* out)
{
    *out << taxCase.name;
}

class CachedTaxRate : public LocalSettingsRepositoryTest, public ::testing::WithParamInterface<TaxCase> { };

TEST_P(CachedTaxRate, FollowsTheTender)
{
    storeRaw("tax", GetParam().tax);

    EXPECT_EQ(test::await(_settings.getCachedTaxRate(GetParam().paymentMethod)), GetParam().rate);
}

// Has no is_tax_enabled, so the cases built on it also show that a missing flag leaves tax on.
const QString splitRates = R"({"card_tax_rate":5,"cash_tax_rate":16})";

// A boolean false switches tax off, the number 0 does not. A null card rate falls through to the
// cash rate, 16, while a card rate given as text ends the search with 0 even though a cash rate is
// there. With neither split rate present, tax_rate is tried before rate: 12.5 over 10 for the
// tender unpaid.
INSTANTIATE_TEST_SUITE_P(
    Tax, CachedTaxRate,
    ::testing::Values(
        TaxCase{"card", splitRates, "card", 5}, TaxCase{"card in capitals", splitRates, "CARD", 5},
        TaxCase{"cash", splitRates, "cash", 16}, TaxCase{"house credit takes cash rate", splitRates, "khata", 16},
        TaxCase{"disabled", R"({"is_tax_enabled":false,"card_tax_rate":5,"cash_tax_rate":16})", "card", 0},
        TaxCase{"enabled flag not boolean", R"({"is_tax_enabled":0,"cash_tax_rate":16})", "cash", 16},
        TaxCase{"card falls back to cash rate", R"({"card_tax_rate":null,"cash_tax_rate":16})", "card", 16},
        TaxCase{"only rate", R"({"rate":10})", "card", 10},
        TaxCase{"tax_rate before rate", R"({"rate":10,"tax_rate":12.5})", "unpaid", 12.5},
        TaxCase{"only value", R"({"value":7})", "cash", 7}, TaxCase{"no rate", R"({"is_tax_enabled":true})", "cash", 0},
        TaxCase{"rate as text", R"({"cash_tax_rate":"16"})", "cash", 0},
        TaxCase{"card rate as text", R"({"card_tax_rate":"5","cash_tax_rate":16})", "card", 0},
        TaxCase{"not json", "{tax", "cash", 0}),
    test::paramCaseName<TaxCase>);

} // namespace
