#include "support/wait_until.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// What held when the loop was told to stop but no longer holds once it has
// stopped (a list built anew in between) is waited for again, not reported
// as never come.
TEST(WaitUntil, WaitsOnWhenWhatHeldAtTheSignalIsGoneOnceTheLoopStops)
{
    QObject list;
    bool isShown = false;
    QTimer shown;
    shown.setSingleShot(true);
    QObject::connect(&shown, &QTimer::timeout, &list, [&list, &isShown] {
        isShown = true;
        list.setObjectName(QStringLiteral("shown"));
        isShown = false;
        QTimer::singleShot(20ms, &list, [&list, &isShown] {
            isShown = true;
            list.setObjectName(QStringLiteral("shown anew"));
        });
    });
    shown.start(0);

    EXPECT_TRUE(test::waitUntil(&list, &QObject::objectNameChanged, [&isShown] { return isShown; }));
    EXPECT_EQ(list.objectName(), QStringLiteral("shown anew"));
}

TEST(WaitUntil, YieldsFalseWhenItNeverHolds)
{
    QObject list;
    EXPECT_FALSE(test::waitUntil(
        &list, &QObject::objectNameChanged, [] { return false; }, 20ms));
}
