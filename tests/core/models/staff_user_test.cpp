/*
 * Checks the records behind sign-in: staff users, the PIN session, the pairing reply with its
 * locations and terminals, and manager approval. Replies may wrap their values in a data map or
 * hold them at the root, and several fields accept alternative keys or fall back to defaults.
 * Staff, session and location records are also written and read back as text, so their key order
 * is fixed. Some misplaced values are passed over while others throw, and the cases mark that
 * border for each record.
 */
#include "core/models/available_location.h"
#include "core/models/manager_authorization_result.h"
#include "core/models/staff_session.h"
#include "core/models/staff_user.h"
#include "core/models/tenant_login_response.h"

#include "record_json.h"
#include "support/qstring_printer.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Keys stand in the order toJson writes them, and unset fields are explicit nulls, because the
// tests compare this text with a dump. The session test embeds it as well, so a change here
// affects both.
constexpr const char* kManager =
    R"({"id":3,"name":"Sana Raza","email":"sana@karahicorner.test","role":"Manager","avatar_url":null,)"
    R"("pin_hash":"508a786889cc5edb214cf3a61361fd1fa342283a383e46b55ad47b66bdd40972","pin_length":6})";

} // namespace

TEST(StaffUser, RoundTripsStaffOfTheBootstrap)
{
    EXPECT_EQ(test::roundTrip<StaffUser>(kManager), kManager);
    const std::string cashier =
        R"({"id":7,"name":"Bilal Ahmed","email":null,"role":"Cashier","avatar_url":null,)"
        R"("pin_hash":"6b123b650d9f7cd4eca6f9c5980b0db3cd80935e7d6d379a3a3365d6bbac0777","pin_length":4})";
    EXPECT_EQ(test::roundTrip<StaffUser>(cashier), cashier);
}

TEST(StaffUser, AlternativeKeysAndDefaults)
{
    // Here staff_id and username stand in for id and name; the role defaults to "Staff" and the
    // PIN length to 4.
    const StaffUser staff = StaffUser::fromJson(Json::parse(R"({"staff_id": 7, "username": "ali"})"));
    EXPECT_EQ(staff.id, 7);
    EXPECT_EQ(staff.name, QStringLiteral("ali"));
    EXPECT_EQ(staff.role, QStringLiteral("Staff"));
    EXPECT_EQ(staff.pinLength, 4);
    EXPECT_FALSE(staff.email.has_value());
    EXPECT_FALSE(staff.avatarUrl.has_value());
    EXPECT_FALSE(staff.pinHash.has_value());
    // A null id counts as missing, so the search goes on to user_id.
    EXPECT_EQ(StaffUser::fromJson(Json::parse(R"({"id": null, "user_id": 9})")).id, 9);
    // An empty object gives user 1 named "Cashier" rather than an error, so an id of 1 doesn't
    // prove that the input held one.
    EXPECT_EQ(
        StaffUser::fromJson(Json::object()).toJson().dump(),
        R"({"id":1,"name":"Cashier","email":null,"role":"Staff","avatar_url":null,"pin_hash":null,"pin_length":4})");
    // Text is refused for the id, and 4.0 for the PIN length, because integer fields take neither
    // text nor reals.
    EXPECT_THROW(StaffUser::fromJson(Json::parse(R"({"id": "7"})")), Json::type_error);
    EXPECT_THROW(StaffUser::fromJson(Json::parse(R"({"pin_length": 4.0})")), Json::type_error);
}

TEST(StaffUser, ManagerRule)
{
    struct Case {
        const char* json;
        bool manager;
    };
    // The role text decides. The word manager counts in any letter case and inside a longer role,
    // as in "Shift MANAGER", while "administrator" does not count as admin. The is_manager flag
    // matters when no role is given: it must be the boolean true, and it can't raise a cashier.
    const Case cases[] = {
        {R"({"is_manager": true})", true},       {R"({"is_manager": 1})", false},
        {R"({"role": "Manager"})", true},        {R"({"role": "Shift MANAGER"})", true},
        {R"({"role": "OWNER"})", true},          {R"({"role": "admin"})", true},
        {R"({"role": "administrator"})", false}, {R"({"role": "cashier", "is_manager": true})", false},
        {R"({"role": "Staff"})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StaffUser::fromJson(Json::parse(c.json)).isManager(), c.manager) << c.json;
    }
    // The flag isn't stored on its own; it turns into the role "Manager", which is what isManager
    // then looks at.
    EXPECT_EQ(StaffUser::fromJson(Json::parse(R"({"is_manager": true})")).role, QStringLiteral("Manager"));
}

TEST(StaffUser, EqualByIdAlone)
{
    const StaffUser first{7, QStringLiteral("Bilal"), {}, QStringLiteral("Cashier"), {}, {}, 4};
    const StaffUser renamed{7, QStringLiteral("Bilal Ahmed"), {}, QStringLiteral("Manager"), {}, {}, 6};
    const StaffUser other{8, QStringLiteral("Bilal"), {}, QStringLiteral("Cashier"), {}, {}, 4};
    // The same id makes two records equal even though name, role and PIN length differ, so
    // equality can't be used to detect that a staff record was edited.
    EXPECT_EQ(first, renamed);
    EXPECT_NE(first, other);
    // The hash must agree with equality, or the set could hold user 7 twice; ids 7, 7 and 8 leave
    // two entries.
    EXPECT_EQ(QSet<StaffUser>({first, renamed, other}).size(), 2);
}

TEST(StaffSession, ReadsThePinSignInReply)
{
    const StaffSession session = StaffSession::fromJson(Json::parse(
        R"({"success":true,"data":{"token":"stf_7_c41d9e0b","staff":{"id":7,"name":"Bilal Ahmed","role":"Cashier",)"
        R"("pin_length":4},"active_shift_id":null,"expires_at":"2025-03-09T23:59:59+05:00"}})"));
    EXPECT_EQ(session.token, QStringLiteral("stf_7_c41d9e0b"));
    EXPECT_EQ(session.staff.id, 7);
    EXPECT_EQ(session.staff.role, QStringLiteral("Cashier"));
    // A null shift id means that the staff member has no open shift, and it stays an empty
    // optional rather than 0.
    EXPECT_FALSE(session.activeShiftId.has_value());
    EXPECT_EQ(session.expiresAt, QStringLiteral("2025-03-09T23:59:59+05:00"));

    const std::string written =
        std::string(R"({"token":"stf_3_9a0b","staff":)") + kManager + R"(,"active_shift_id":41,"expires_at":null})";
    // The written form has no data wrapper, so this also shows that a session is read from the
    // root when data is missing.
    EXPECT_EQ(test::roundTrip<StaffSession>(written), written);
}

TEST(StaffSession, StaffAndShiftFallbacks)
{
    // The staff value is text and not a map, so it is passed over and the staff fields are taken
    // from beside the token.
    const StaffSession flat =
        StaffSession::fromJson(Json::parse(R"({"data": {"token": "t", "id": 3, "name": "Sana Raza", "staff": "x"}})"));
    EXPECT_EQ(flat.staff.id, 3);
    EXPECT_EQ(flat.staff.name, QStringLiteral("Sana Raza"));

    // The id inside active_shift is a fallback; when active_shift_id is present as well, 5 beats
    // 12.
    EXPECT_EQ(StaffSession::fromJson(Json::parse(R"({"active_shift": {"id": 12}})")).activeShiftId, 12);
    EXPECT_EQ(
        StaffSession::fromJson(Json::parse(R"({"active_shift_id": 5, "active_shift": {"id": 12}})")).activeShiftId, 5);
    // An active_shift that isn't a map is ignored, but a direct active_shift_id of the wrong kind
    // throws.
    EXPECT_FALSE(StaffSession::fromJson(Json::parse(R"({"active_shift": [12]})")).activeShiftId.has_value());
    EXPECT_THROW(StaffSession::fromJson(Json::parse(R"({"active_shift_id": "5"})")), Json::type_error);
}

TEST(TenantLoginResponse, ReadsThePairingReply)
{
    const TenantLoginResponse response = TenantLoginResponse::fromJson(Json::parse(
        R"({"success":true,"data":{"token":"dvt_karahicorner_7f3a91c2","tenant":{"id":12,"name":"Karahi Corner",)"
        R"("subdomain":"karahicorner"},"locations":[{"id":1,"name":"Gulberg Branch","terminals":[{"id":1,)"
        R"("name":"Front Counter","is_default":true},{"id":2,"name":"Patio Register","is_default":false}]}],)"
        R"("default_location_id":1}})"));
    EXPECT_EQ(response.token, QStringLiteral("dvt_karahicorner_7f3a91c2"));
    // The nested tenant map is flattened into the id, name and subdomain of the response.
    EXPECT_EQ(response.tenantId, 12);
    EXPECT_EQ(response.tenantName, QStringLiteral("Karahi Corner"));
    EXPECT_EQ(response.subdomain, QStringLiteral("karahicorner"));
    EXPECT_EQ(response.defaultLocationId, 1);
    // Stops the test before locations[0] is read from an empty list.
    ASSERT_EQ(response.locations.size(), 1);
    EXPECT_EQ(response.locations[0].toJson().dump(),
              R"({"id":1,"name":"Gulberg Branch","terminals":[{"id":1,"name":"Front Counter","is_default":true},)"
              R"({"id":2,"name":"Patio Register","is_default":false}]})");

    // A null tenant reads as a missing one and gives defaults, with no locations; text in its
    // place throws, as the last check shows.
    const TenantLoginResponse bare = TenantLoginResponse::fromJson(Json::parse(R"({"tenant": null})"));
    EXPECT_EQ(bare.tenantId, 1);
    EXPECT_EQ(bare.tenantName, QStringLiteral("Kestro Restaurant"));
    EXPECT_EQ(bare.subdomain, QStringLiteral("bare"));
    EXPECT_TRUE(bare.locations.isEmpty());
    EXPECT_THROW(TenantLoginResponse::fromJson(Json::parse(R"({"tenant": "karahicorner"})")), Json::type_error);
}

TEST(AvailableLocation, AlternativeKeysFallbacksAndRoundTrip)
{
    const AvailableLocation location =
        AvailableLocation::fromJson(Json::parse(R"({"location_id": 4, "location_name": "DHA Branch"})"));
    EXPECT_EQ(location, (AvailableLocation{4, QStringLiteral("DHA Branch"), {}}));
    // Unlike the strict flags elsewhere, is_default takes 1 as false instead of throwing.
    EXPECT_FALSE(AvailableTerminal::fromJson(Json::parse(R"({"is_default": 1})")).isDefault);
    // A terminal read from an empty object is not the same as fallback(): both have id 1, but the
    // names differ and only the fallback is marked as default.
    EXPECT_EQ(AvailableTerminal::fromJson(Json::object()),
              (AvailableTerminal{1, QStringLiteral("POS Terminal"), false}));
    EXPECT_EQ(AvailableLocation::fallback().toJson().dump(), R"({"id":1,"name":"Default Branch","terminals":[]})");
    EXPECT_EQ(AvailableTerminal::fallback().toJson().dump(),
              R"({"id":1,"name":"Main Counter Register","is_default":true})");
    const std::string written =
        R"({"id":1,"name":"Gulberg Branch","terminals":[{"id":2,"name":"Patio Register","is_default":false}]})";
    EXPECT_EQ(test::roundTrip<AvailableLocation>(written), written);
}

TEST(ManagerAuthorizationResult, SuccessAtTheRootOrInsideData)
{
    struct Case {
        const char* json;
        bool success;
    };
    // Success at the root or inside data is enough, so a false root doesn't cancel a true one in
    // data. It must be the boolean true, not the text "true". When data is a list it is passed
    // over and the manager id comes from the root.
    const Case cases[] = {
        {R"({"success": true, "data": {"manager_id": 2}})", true},
        {R"({"data": {"success": true, "manager_id": 2}})", true},
        {R"({"success": false, "data": {"success": true, "manager_id": 2}})", true},
        {R"({"success": "true", "data": {"manager_id": 2}})", false},
        {R"({"success": true, "data": [1], "manager_id": 2})", true},
    };
    for (const Case& c : cases) {
        const ManagerAuthorizationResult result = ManagerAuthorizationResult::fromJson(Json::parse(c.json));
        EXPECT_EQ(result.success, c.success) << c.json;
        EXPECT_EQ(result.managerId, 2) << c.json;
    }

    // The PIN is in both places with different values to show which one wins; the name, reason and
    // approval id are found in data because the root lacks them.
    const ManagerAuthorizationResult approved = ManagerAuthorizationResult::fromJson(
        Json::parse(R"({"success":true,"pin":"REMOTE_314","data":{"manager_id":3,"manager_name":"Sana Raza",)"
                    R"("reason_code":"void_order","pin":"482913","approval_id":314}})"));
    EXPECT_EQ(approved.managerName, QStringLiteral("Sana Raza"));
    EXPECT_EQ(approved.reasonCode, QStringLiteral("void_order"));
    EXPECT_EQ(approved.pin, QStringLiteral("REMOTE_314")); // the root first
    EXPECT_EQ(approved.approvalId, 314);
    EXPECT_FALSE(approved.errorMessage.has_value());

    // The ready-made refusal carries a message but no manager id or PIN, so nothing in it can be
    // mistaken for an approval.
    const ManagerAuthorizationResult refused = ManagerAuthorizationResult::invalidPin();
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.errorMessage, QStringLiteral("Invalid Manager PIN."));
    EXPECT_FALSE(refused.managerId.has_value());
    EXPECT_FALSE(refused.pin.has_value());
}
