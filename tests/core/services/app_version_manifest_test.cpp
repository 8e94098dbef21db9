/*
 * Checks how the update policy is read from JSON and written back. Reading goes through
 * `fromJson`, which accepts snake_case and camelCase keys, and writing through `toJson`, which
 * emits the snake_case ones. The last test joins the two directions, so a change to one side's
 * keys or types has to be matched on the other.
 */
#include "core/services/app_version_manifest.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(AppVersionManifest, FromJsonPrefersSnakeCaseAndKeepsTextForms)
{
    // Each field takes a different route: both spellings present, a number where text is expected,
    // a null that gives way to the camelCase key, and a plain snake_case text.
    const Json json = Json::parse(R"({
        "latest_version": "1.5.0", "latestVersion": "9.9.9",
        "minSupportedVersion": 2,
        "download_url": null, "downloadUrl": "https://example.invalid/app",
        "release_notes": "Faster checkout"
    })");
    const AppVersionManifest manifest = AppVersionManifest::fromJson(json);
    EXPECT_EQ(manifest.latestVersion, QStringLiteral("1.5.0"));
    EXPECT_EQ(manifest.minSupportedVersion, QStringLiteral("2"));
    EXPECT_EQ(manifest.downloadUrl, QStringLiteral("https://example.invalid/app"));
    EXPECT_EQ(manifest.releaseNotes, QStringLiteral("Faster checkout"));
    EXPECT_FALSE(manifest.forceUpdate);
    // An empty object is valid input and yields the default manifest.
    EXPECT_EQ(AppVersionManifest::fromJson(Json::object()), AppVersionManifest{});
}

TEST(AppVersionManifest, ForceUpdateOnlyFromJsonTrueUnderEitherKey)
{
    // Unlike the text fields, a false snake_case flag does not win: `false` with a camelCase
    // `true` still gives true. The number 1 and the text "true" do not count as true.
    const struct {
        const char* json;
        bool expected;
    } cases[] = {
        {R"({"force_update": true})", true},  {R"({"force_update": false, "forceUpdate": true})", true},
        {R"({"force_update": 1})", false},    {R"({"force_update": "true"})", false},
        {R"({"force_update": null})", false}, {R"({"forceUpdate": 1})", false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AppVersionManifest::fromJson(Json::parse(testCase.json)).forceUpdate, testCase.expected)
            << testCase.json;
    }
}

TEST(AppVersionManifest, ToJsonWritesTheSnakeCaseKeysInOrder)
{
    const AppVersionManifest manifest{.latestVersion = QStringLiteral("1.5.0"),
                                      .minSupportedVersion = QStringLiteral("1.2.0"),
                                      .downloadUrl = QStringLiteral("https://example.invalid/app"),
                                      .releaseNotes = QStringLiteral("Notes"),
                                      .forceUpdate = true};
    // Comparing the dumped text pins the key order as well as the values.
    EXPECT_EQ(manifest.toJson().dump(),
              R"({"latest_version":"1.5.0","min_supported_version":"1.2.0",)"
              R"("download_url":"https://example.invalid/app","release_notes":"Notes","force_update":true})");
    EXPECT_EQ(AppVersionManifest::fromJson(manifest.toJson()), manifest);
}
