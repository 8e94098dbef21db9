/*
 * Tests the controller behind the mandatory update barrier: its requirement text, its count of
 * waiting orders and its download. The controller takes a manifest, a URL opener client and a
 * function that returns the count as a coroutine task, so a test can make the count succeed, throw
 * or wait. Reloads and downloads are tasks as well, and test::await runs them to their end before
 * the results are checked.
 */
#include "pos/presentation/screens/update/force_update_barrier_controller.h"

#include "core/services/log_capture.h"
#include "pos/presentation/screens/update/fake_url_opener.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

AppVersionManifest requirement(const char* minimum, const char* latest, const char* downloadUrl = "")
{
    AppVersionManifest manifest;
    manifest.minSupportedVersion = QString::fromUtf8(minimum);
    manifest.latestVersion = QString::fromUtf8(latest);
    manifest.downloadUrl = QString::fromUtf8(downloadUrl);
    manifest.forceUpdate = true;
    return manifest;
}

QCoro::Task<int> countOf(int count)
{
    co_return count;
}

QCoro::Task<int> unreadableCount()
{
    throw std::runtime_error("database is locked");
    // The co_return is never reached but must stay: it makes this function a coroutine, so the
    // exception is kept in the task and rethrown where the task is awaited, not thrown at the
    // call.
    co_return 0;
}

// A count that answers only when the test releases it.
class HeldCount : public QObject {
    Q_OBJECT

public:
    QCoro::Task<int> read(int count)
    {
        // The signal must come after this wait has begun, since an earlier emit would be missed
        // and the task would never end.
        co_await qCoro(this, &HeldCount::released);
        co_return count;
    }

signals:
    void released();
};

} // namespace

TEST(ForceUpdateBarrierController, NamesTheMinimumVersionElseTheLatest)
{
    test::FakeUrlOpener opener;
    // With both versions given the minimum is named (2.4.0, not 2.6.1); an empty minimum falls
    // back to the latest.
    const struct {
        const char* minimum;
        const char* latest;
        const char* expected;
    } cases[] = {
        {"2.4.0", "2.6.1", "Kestro POS requires version 2.4.0 to stay compatible with the restaurant cloud."},
        {"", "2.6.1", "Kestro POS requires version 2.6.1 to stay compatible with the restaurant cloud."},
    };
    for (const auto& testCase : cases) {
        const ForceUpdateBarrierController controller(requirement(testCase.minimum, testCase.latest), opener.client(),
                                                      [] { return countOf(0); });
        EXPECT_EQ(controller.requirementText(), QString::fromUtf8(testCase.expected));
    }
}

TEST(ForceUpdateBarrierController, ThePillCountsWaitingWorkAndShowsZeroUntilReadOrWhenUnreadable)
{
    test::FakeUrlOpener opener;
    // Captured by reference, so changing it later makes the next reload of the same controller
    // fail.
    bool isReadable = true;
    ForceUpdateBarrierController controller(requirement("2.4.0", "2.4.0"), opener.client(),
                                            [&isReadable] { return isReadable ? countOf(3) : unreadableCount(); });
    EXPECT_EQ(controller.state().pendingCount, 0);
    EXPECT_EQ(ForceUpdateBarrierController::pendingText(0),
              QStringLiteral("0 offline orders safely preserved on device"));

    test::await(controller.reloadPendingCount());
    EXPECT_EQ(controller.state().pendingCount, 3);

    isReadable = false;
    const test::LogCapture log;
    test::await(controller.reloadPendingCount());
    // The failed read drops the 3 read before: the pill goes back to zero and does not keep an old
    // count.
    EXPECT_EQ(controller.state().pendingCount, 0);
    EXPECT_EQ(log.linesContaining(QStringLiteral("database is locked")).size(), 1);
}

TEST(ForceUpdateBarrierController, AnOvertakenCountChangesNothing)
{
    test::FakeUrlOpener opener;
    HeldCount older;
    HeldCount newer;
    int reads = 0;
    // The first reload gets the held 7 and the second the held 2. Both are under way before either
    // is released.
    ForceUpdateBarrierController controller(requirement("2.4.0", "2.4.0"), opener.client(),
                                            [&] { return ++reads == 1 ? older.read(7) : newer.read(2); });
    auto first = controller.reloadPendingCount();
    auto second = controller.reloadPendingCount();

    // Released in reverse order: the second reload ends first and sets 2, then the first one ends
    // with 7, which must be dropped because a newer reload has started since.
    emit newer.released();
    test::await(std::move(second));
    emit older.released();
    test::await(std::move(first));

    EXPECT_EQ(controller.state().pendingCount, 2);
}

// The barrier never closes: the download either goes quietly or tells why it
// did not. Only https links are opened.
TEST(ForceUpdateBarrierController, DownloadTellsWhyTheLinkDidNotOpen)
{
    using Answer = test::FakeUrlOpener::Answer;
    // A notice of nullopt means the download went quietly, and `opened` lists the links that
    // reached the opener. The blank link gives no notice and reaches no opener, although the
    // answer is set to `opened`.
    const struct {
        const char* name;
        const char* link;
        Answer answer;
        std::optional<QString> notice;
        QStringList opened;
    } cases[] = {
        {"opened, trimmed",
         " https://dl.kestro.test/pos.pkg ",
         Answer::opened,
         std::nullopt,
         {"https://dl.kestro.test/pos.pkg"}},
        {"not opened",
         "https://dl.kestro.test/pos.pkg",
         Answer::notOpened,
         QStringLiteral("Could not open download URL. Please check internet connection."),
         {"https://dl.kestro.test/pos.pkg"}},
        {"failed",
         "https://dl.kestro.test/pos.pkg",
         Answer::fails,
         QStringLiteral("Error launching download URL: no default browser"),
         {"https://dl.kestro.test/pos.pkg"}},
        {"no link", "  ", Answer::opened, std::nullopt, {}},
    };
    for (const auto& testCase : cases) {
        // A new opener for each case, so links() holds nothing from the case before.
        test::FakeUrlOpener opener;
        opener.setAnswer(testCase.answer, QStringLiteral("no default browser"));
        ForceUpdateBarrierController controller(requirement("2.4.0", "2.4.0", testCase.link), opener.client(),
                                                [] { return countOf(0); });

        EXPECT_EQ(test::await(controller.launchDownload()), testCase.notice) << testCase.name;
        EXPECT_EQ(opener.links(), testCase.opened) << testCase.name;
    }

    // The host's plug-in refuses the http link with an error, which gets the same prefix as the
    // failed case above.
    test::RefusingUrlOpener refusing;
    ForceUpdateBarrierController controller(requirement("2.4.0", "2.4.0", "http://dl.kestro.test/pos.pkg"),
                                            refusing.client(), [] { return countOf(0); });
    EXPECT_EQ(test::await(controller.launchDownload()),
              QStringLiteral("Error launching download URL: link is not https"));
}

#include "force_update_barrier_controller_test.moc"
