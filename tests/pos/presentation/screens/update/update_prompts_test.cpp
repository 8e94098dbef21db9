/*
 * Tests how offers and the mandatory barrier share one navigator. offer() returns a task that ends
 * when its dialog has closed, or at once if none was opened, while enforce() returns nothing and
 * puts the barrier in place of all routes. The tests check both the routes on the navigator and
 * the prompt recorded by UpdatePrompts, since the two must agree after a close from either side.
 */
#include "pos/presentation/screens/update/update_prompts.h"

#include "core/services/app_version_service.h"
#include "pos/presentation/screens/update/force_update_barrier_screen.h"
#include "pos/presentation/screens/update/update_available_dialog.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include "pos/presentation/screens/update/fake_url_opener.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

QCoro::Task<int> noWaitingWork()
{
    co_return 0;
}

AppVersionManifest manifest(bool isMandatory)
{
    AppVersionManifest policy;
    policy.latestVersion = QStringLiteral("2.4.0");
    // A mandatory manifest has a minimum equal to the latest version and the force flag set; an
    // optional one has a lower minimum and no flag.
    policy.minSupportedVersion = isMandatory ? QStringLiteral("2.4.0") : QStringLiteral("2.0.0");
    policy.downloadUrl = QStringLiteral("https://dl.kestro.test/pos.pkg");
    policy.forceUpdate = isMandatory;
    return policy;
}

class UpdatePromptsTest : public ::testing::Test {
protected:
    UpdatePromptsTest()
    {
        navigator.resize(1024, 700);
        navigator.push(new PageRoute(new QLabel(QStringLiteral("register"))));
        navigator.show();
    }

    template <typename Prompt> int shown() const
    {
        int count = 0;
        for (const Prompt* prompt : navigator.findChildren<Prompt*>()) {
            // Only visible prompts count, as one that was closed may still be a child of the
            // navigator until it is deleted.
            count += prompt->isVisible() ? 1 : 0;
        }
        return count;
    }

    bool barrierIsTheOnlyRoute() const
    {
        // The depth alone would not do: the register page by itself also gives 1.
        return navigator.depth() == 1 && navigator.topRoute()->findChild<ForceUpdateBarrierScreen*>() != nullptr;
    }

    Navigator navigator;
    test::FakeUrlOpener opener;
    AppVersionService versions;
    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    // Declared last because it is built from the opener, versions and clock above, and so it is
    // destroyed before them.
    UpdatePrompts prompts{opener.client(), versions, [] { return noWaitingWork(); }, clock};
};

} // namespace

TEST_F(UpdatePromptsTest, ASecondOfferWhileOneIsShownOpensNone)
{
    // Held and not awaited, as it ends only when the dialog closes.
    auto first = prompts.offer(navigator, manifest(false));
    test::await(prompts.offer(navigator, manifest(false))); // completes at once: nothing opened

    // The register and one dialog; a second dialog would make it 3.
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(prompts.shown(), UpdatePromptGate::Prompt::optional);

    navigator.pop();
    test::await(std::move(first));
    // The prompt is free again once the first offer's task has ended, so the next offer opens a
    // dialog.
    EXPECT_EQ(prompts.shown(), UpdatePromptGate::Prompt::none);
    auto again = prompts.offer(navigator, manifest(false));
    EXPECT_EQ(navigator.depth(), 2);
    // The dialog must be closed before its task is awaited, or the test would wait for ever.
    navigator.pop();
    test::await(std::move(again));
}

// The barrier takes the place of an open offer and of every screen, and while it
// is shown nothing else opens.
TEST_F(UpdatePromptsTest, TheBarrierReplacesAnOpenOfferAndEveryScreen)
{
    auto offer = prompts.offer(navigator, manifest(false));

    prompts.enforce(navigator, manifest(true));
    // Nobody tapped the dialog: the barrier removed its route, and that must end the task as well.
    test::await(std::move(offer)); // the offer's caller is answered
    test::runPostedEvents();

    EXPECT_TRUE(barrierIsTheOnlyRoute());
    EXPECT_EQ(shown<UpdateAvailableDialog>(), 0);
    // The offer ended after the barrier had opened. Its late close must not reset the prompt to
    // none, or the calls below would open something over the barrier.
    EXPECT_EQ(prompts.shown(), UpdatePromptGate::Prompt::mandatory);

    test::await(prompts.offer(navigator, manifest(false)));
    prompts.enforce(navigator, manifest(true));
    test::runPostedEvents();
    EXPECT_TRUE(barrierIsTheOnlyRoute());
    EXPECT_EQ(shown<ForceUpdateBarrierScreen>(), 1);
}

// Once the routes are replaced from outside (the register locks, say), the
// barrier is gone and a later check may show it again.
TEST_F(UpdatePromptsTest, ABarrierRemovedFromOutsideCanBeShownAgain)
{
    prompts.enforce(navigator, manifest(true));
    navigator.pushAndRemoveAll(new PageRoute(new QLabel(QStringLiteral("PIN pad"))));
    test::runPostedEvents();
    // Nothing told UpdatePrompts about the removal; it must notice that its barrier is gone, here
    // once the pending events have run.
    EXPECT_EQ(prompts.shown(), UpdatePromptGate::Prompt::none);

    prompts.enforce(navigator, manifest(true));
    EXPECT_TRUE(barrierIsTheOnlyRoute());
}
