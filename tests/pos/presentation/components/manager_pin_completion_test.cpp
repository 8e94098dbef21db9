/*
 * Checks how three readers interpret one and the same outcome of the manager PIN dialog: whether
 * it approves, which PIN text it gives and which authorisation record it gives. An outcome is
 * absent, a bool, a text or a record, and a single table holds the expected answer of all three
 * readers for each shape.
 */
#include "pos/presentation/components/manager_pin_completion.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

ManagerAuthorizationResult record(bool success, std::optional<QString> pin, std::optional<qint64> approvalId)
{
    ManagerAuthorizationResult result;
    result.success = success;
    result.managerId = 3;
    result.managerName = QStringLiteral("Sana Raza");
    result.pin = std::move(pin);
    result.approvalId = approvalId;
    return result;
}

} // namespace

TEST(ManagerPinCompletions, EachEntryPointReadsEveryCompletion)
{
    using Completion = std::optional<ManagerPinCompletion>;
    const ManagerAuthorizationResult byPin = record(true, QStringLiteral("482913"), std::nullopt);
    const ManagerAuthorizationResult remote = record(true, std::nullopt, 42);
    const ManagerAuthorizationResult bare = record(true, std::nullopt, std::nullopt);
    // Carries a PIN although it was refused, to prove that pinOf looks at success before it hands
    // out a record's PIN.
    const ManagerAuthorizationResult refused = record(false, QStringLiteral("482913"), std::nullopt);
    // What a bare true turns into when a record is asked for: success is set and the other fields
    // keep their defaults.
    ManagerAuthorizationResult onlySuccess;
    onlySuccess.success = true;

    // A plain text is handed on by pinOf but does not count as approval. "0042" keeps its leading
    // zeros, and a record with approval id 42 and no PIN reads as "REMOTE_42".
    const struct {
        const char* name;
        Completion completion;
        bool approved;
        std::optional<QString> pin;
        std::optional<ManagerAuthorizationResult> authorisation;
    } cases[] = {
        {"removed without closing", std::nullopt, false, std::nullopt, std::nullopt},
        {"cancelled", ManagerPinCompletion(false), false, std::nullopt, std::nullopt},
        {"true", ManagerPinCompletion(true), true, std::nullopt, onlySuccess},
        {"a PIN text", ManagerPinCompletion(QStringLiteral("0042")), false, QStringLiteral("0042"), std::nullopt},
        {"a remote text", ManagerPinCompletion(QStringLiteral("REMOTE_42")), false, QStringLiteral("REMOTE_42"),
         std::nullopt},
        {"a record with a PIN", ManagerPinCompletion(byPin), true, QStringLiteral("482913"), byPin},
        {"a remote record", ManagerPinCompletion(remote), true, QStringLiteral("REMOTE_42"), remote},
        {"a record without PIN or approval", ManagerPinCompletion(bare), true, std::nullopt, bare},
        {"a refused record", ManagerPinCompletion(refused), false, std::nullopt, refused},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ManagerPinCompletions::approvedOf(testCase.completion), testCase.approved) << testCase.name;
        EXPECT_EQ(ManagerPinCompletions::pinOf(testCase.completion), testCase.pin) << testCase.name;
        EXPECT_EQ(ManagerPinCompletions::authorisationOf(testCase.completion), testCase.authorisation) << testCase.name;
    }
}
