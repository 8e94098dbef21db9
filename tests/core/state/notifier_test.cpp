/*
 * Checks when a notifier tells its listeners about a new state. A test connects a lambda to
 * `changed` and then sets states: `setState` drops an equal record, `setStateAlways` lets it
 * through, and a type without a comparison is announced at each call. The signal must come after
 * the new record is stored, because a listener reads it back through `state()`.
 */
#include "core/state/notifier.h"

#include <gtest/gtest.h>

#include <QString>

#include <utility>

namespace {

struct CounterState {
    int count = 0;
    QString label;

    // Both members take part, so {1, "a"} and {1, "b"} count as different states.
    bool operator==(const CounterState&) const = default;
};

// A record without operator== cannot tell a change from a repeat.
struct OpaqueState {
    int count = 0;
};

template <typename State> class TestNotifier : public Notifier<State> {
public:
    explicit TestNotifier(State initial = State{})
        : Notifier<State>(std::move(initial))
    {
    }

    using Notifier<State>::setState;
    using Notifier<State>::setStateAlways;
};

} // namespace

TEST(Notifier, EmitsOnlyWhenTheStateChanges)
{
    TestNotifier<CounterState> notifier(CounterState{1, QStringLiteral("a")});
    int emitted = 0;
    QObject::connect(&notifier, &NotifierBase::changed, &notifier, [&emitted] { ++emitted; });

    notifier.setState({1, QStringLiteral("a")});
    EXPECT_EQ(emitted, 0);

    notifier.setState({1, QStringLiteral("b")});
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(notifier.state().label, QStringLiteral("b"));

    // The comparison is with the record set last, not with the initial one.
    notifier.setState({1, QStringLiteral("b")});
    EXPECT_EQ(emitted, 1);
}

TEST(Notifier, SetStateAlwaysEmitsAnEqualRecordToo)
{
    TestNotifier<CounterState> notifier(CounterState{1, QStringLiteral("a")});
    int emitted = 0;
    QObject::connect(&notifier, &NotifierBase::changed, &notifier, [&emitted] { ++emitted; });

    notifier.setStateAlways({1, QStringLiteral("a")});

    EXPECT_EQ(emitted, 1);
}

TEST(Notifier, StateWithoutEqualityAlwaysEmits)
{
    TestNotifier<OpaqueState> notifier;
    int emitted = 0;
    QObject::connect(&notifier, &NotifierBase::changed, &notifier, [&emitted] { ++emitted; });

    // Equal to the initial state too, so with a comparison the count would stay 0.
    notifier.setState({0});
    notifier.setState({0});

    EXPECT_EQ(emitted, 2);
}

TEST(Notifier, WatchersReadTheNewStateWhenNotified)
{
    TestNotifier<CounterState> notifier;
    // A missing signal would leave -1 and a stale read would give 0.
    int seen = -1;
    QObject::connect(&notifier, &NotifierBase::changed, &notifier,
                     [&seen, &notifier] { seen = notifier.state().count; });

    notifier.setState({7, {}});

    EXPECT_EQ(seen, 7);
}
