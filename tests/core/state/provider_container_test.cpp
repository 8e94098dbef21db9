/*
 * Exercises a container that builds objects from providers on first read, keeps one instance of
 * each and destroys them in reverse order. The providers form a small chain in which a factory
 * reads its dependency from the container it is handed. Each built object writes to the log of the
 * running test through a shared pointer, so a test reads or invalidates providers and then
 * compares the event list. Tests clear that list between steps to see the effects of one call
 * alone.
 */
#include "core/state/provider_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every object built here records its construction and destruction in a log
// shared by the test, so order and count can be checked.
struct Log {
    std::vector<std::string> events;
    // Whole entries are compared, so "database" matches just "build database" and no destroy
    // event.
    int builds(const std::string& name) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), "build " + name));
    }
};

// Both the constructor and the destructor of `Service` follow this pointer without a check, so it
// must be set as long as any such object is created or alive.
Log* currentLog = nullptr;

class Service {
public:
    explicit Service(std::string name, Service* dependency = nullptr)
        : _name(std::move(name))
        , _dependency(dependency)
    {
        currentLog->events.push_back("build " + _name);
    }
    // Virtual because a `FakeService` is held and deleted as a `Service`. Its destruction is
    // logged here too, under the name "fake" passed to the base.
    virtual ~Service() { currentLog->events.push_back("destroy " + _name); }
    virtual std::string describe() const { return _name; }
    Service* dependency() const { return _dependency; }

private:
    // Kept apart from `describe()`, which a subclass overrides; the log uses this name.
    std::string _name;
    // Not owned. It dangles once the container destroys the dependency, unless the holder is
    // destroyed first.
    Service* _dependency;
};

class FakeService : public Service {
public:
    FakeService()
        : Service("fake")
    {
    }
    std::string describe() const override { return "fake"; }
};

// database <- repository <- notifier ; clock stands alone.
const Provider<Service> databaseProvider{"databaseProvider",
                                         [](ProviderContainer&) { return std::make_unique<Service>("database"); }};
const Provider<Service> repositoryProvider{"repositoryProvider", [](ProviderContainer& container) {
                                               // The inner read is an argument, so it finishes
                                               // before this object is constructed. That is why
                                               // "build database" comes before "build repository"
                                               // in the log.
                                               return std::make_unique<Service>("repository",
                                                                                &container.read(databaseProvider));
                                           }};
const Provider<Service> notifierProvider{"notifierProvider", [](ProviderContainer& container) {
                                             return std::make_unique<Service>("notifier",
                                                                              &container.read(repositoryProvider));
                                         }};
const Provider<Service> clockProvider{"clockProvider",
                                      [](ProviderContainer&) { return std::make_unique<Service>("clock"); }};

// Looks the repository up without depending on it, as a holder does that
// reads another at each load (the first load runs inside its build).
const Provider<Service> lookingUpProvider{"lookingUpProvider", [](ProviderContainer& container) {
                                              // `find` gives null when the repository is not built
                                              // yet, so this object may end up without a
                                              // dependency.
                                              return std::make_unique<Service>("lookup",
                                                                               container.find(repositoryProvider));
                                          }};

// Follows the repository, building it when needed, without being rebuilt with it.
const Provider<Service> followingProvider{"followingProvider", [](ProviderContainer& container) {
                                              return std::make_unique<Service>(
                                                  "follower", &container.readWithoutDepending(repositoryProvider));
                                          }};

const Provider<Service> selfReadingProvider{"selfReadingProvider", [](ProviderContainer& container) {
                                                // The name can be used inside its own initialiser
                                                // because the lambda runs later, at the first read.
                                                // That read asks for the object still being built,
                                                // which the container reports as a fault.
                                                return std::make_unique<Service>("self",
                                                                                 &container.read(selfReadingProvider));
                                            }};
const Provider<Service> emptyProvider{"emptyProvider", [](ProviderContainer&) { return std::unique_ptr<Service>(); }};

// Counts runs of the throwing factory, which leaves no log entry. It outlives a single test, so
// the fixture resets it.
int unboundReads = 0;
// The return type is written out because a body that only throws would otherwise be deduced as
// returning void.
const Provider<Service> unboundProvider{"unboundProvider", [](ProviderContainer&) -> std::unique_ptr<Service> {
                                            ++unboundReads;
                                            throw std::runtime_error(
                                                "unboundProvider must be overridden in the root provider container");
                                        }};

const Provider<Service> dependentProvider{"dependentProvider", [](ProviderContainer& container) {
                                              return std::make_unique<Service>("dependent",
                                                                               &container.read(unboundProvider));
                                          }};

// Points the shared log pointer at this test's own log. A container local to a test body is gone
// before the fixture's destructor runs, so its objects can still log their destruction.
class ProviderContainerTest : public ::testing::Test {
protected:
    ProviderContainerTest()
    {
        currentLog = &log;
        unboundReads = 0;
    }
    ~ProviderContainerTest() override { currentLog = nullptr; }

    Log log;
};

} // namespace

TEST_F(ProviderContainerTest, BuildsOnFirstReadAndKeepsOneInstance)
{
    ProviderContainer container;
    EXPECT_TRUE(log.events.empty());

    Service& first = container.read(notifierProvider);
    Service& second = container.read(notifierProvider);

    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.dependency(), &container.read(repositoryProvider));
    EXPECT_EQ(first.dependency()->dependency(), &container.read(databaseProvider));
    // The extra reads in the checks above must add no entry: three builds, dependencies first.
    EXPECT_EQ(log.events, (std::vector<std::string>{"build database", "build repository", "build notifier"}));
}

TEST_F(ProviderContainerTest, DestroysInReverseOrderOfCreation)
{
    {
        ProviderContainer container;
        // Read first and unrelated to the chain, so the clock must go last. The creation order is
        // clock, database, repository, notifier.
        container.read(clockProvider);
        container.read(notifierProvider);
        log.events.clear();
    }
    EXPECT_EQ(
        log.events,
        (std::vector<std::string>{"destroy notifier", "destroy repository", "destroy database", "destroy clock"}));
}

TEST_F(ProviderContainerTest, InvalidateRebuildsTheObjectAndEverythingBuiltOnIt)
{
    ProviderContainer container;
    container.read(notifierProvider);
    Service& clock = container.read(clockProvider);
    log.events.clear();

    container.invalidate(repositoryProvider);

    // The notifier held the old repository; it must not outlive it.
    EXPECT_EQ(log.events, (std::vector<std::string>{"destroy notifier", "destroy repository"}));
    log.events.clear();
    // One read brings back both destroyed objects. The database was not invalidated, so it is
    // reused and its build count since the clearing stays 0.
    Service& notifier = container.read(notifierProvider);
    EXPECT_EQ(log.events, (std::vector<std::string>{"build repository", "build notifier"}));
    EXPECT_EQ(notifier.dependency(), &container.read(repositoryProvider));
    EXPECT_EQ(&container.read(clockProvider), &clock);
    EXPECT_EQ(log.builds("database"), 0);
}

TEST_F(ProviderContainerTest, FindHandsOutOnlyWhatIsBuiltAndMakesNoDependency)
{
    ProviderContainer container;
    EXPECT_EQ(container.find(repositoryProvider), nullptr);
    EXPECT_EQ(log.builds("repository"), 0);

    Service& repository = container.read(repositoryProvider);
    EXPECT_EQ(container.find(repositoryProvider), &repository);
    Service& lookup = container.read(lookingUpProvider);
    EXPECT_EQ(lookup.dependency(), &repository);
    log.events.clear();

    // The lookup survives with its old pointer, so from here on its `dependency()` may be neither
    // followed nor relied on.
    container.invalidate(repositoryProvider);

    EXPECT_EQ(log.events, (std::vector<std::string>{"destroy repository"}));
    EXPECT_EQ(container.find(repositoryProvider), nullptr);
    EXPECT_EQ(&container.read(lookingUpProvider), &lookup);
}

TEST_F(ProviderContainerTest, ReadWithoutDependingBuildsWhatIsMissingAndMakesNoDependency)
{
    ProviderContainer container;
    Service& follower = container.read(followingProvider);
    Service& repository = container.read(repositoryProvider);
    EXPECT_EQ(follower.dependency(), &repository);
    EXPECT_EQ(log.events, (std::vector<std::string>{"build database", "build repository", "build follower"}));
    log.events.clear();

    // Reaches the repository through its dependency on the database and stops there. The follower
    // stays, although its own build was what created both.
    container.invalidate(databaseProvider);

    EXPECT_EQ(log.events, (std::vector<std::string>{"destroy repository", "destroy database"}));
    EXPECT_EQ(&container.read(followingProvider), &follower);
}

TEST_F(ProviderContainerTest, InvalidatingAnUnbuiltProviderChangesNothing)
{
    ProviderContainer container;
    container.read(databaseProvider);
    log.events.clear();

    // The database lies below the notifier in the chain; invalidation goes towards dependents,
    // never down to dependencies, and builds nothing.
    container.invalidate(notifierProvider);

    EXPECT_TRUE(log.events.empty());
}

TEST_F(ProviderContainerTest, FactoryOverrideReplacesTheProviderAndFeedsItsDependents)
{
    ProviderContainer container;
    container.overrideWith(databaseProvider, [](ProviderContainer&) { return std::make_unique<FakeService>(); });

    Service& repository = container.read(repositoryProvider);

    EXPECT_EQ(repository.dependency()->describe(), "fake");
    EXPECT_EQ(log.builds("database"), 0);
}

TEST_F(ProviderContainerTest, OverrideAfterABuildReplacesTheBuiltObjectAndItsDependents)
{
    ProviderContainer container;
    container.read(repositoryProvider);
    log.events.clear();

    // Setting the override already discards the old database and the repository built on it,
    // dependents first. The replacement is built by the next read.
    container.overrideWith(databaseProvider, [](ProviderContainer&) { return std::make_unique<FakeService>(); });

    EXPECT_EQ(log.events, (std::vector<std::string>{"destroy repository", "destroy database"}));
    EXPECT_EQ(container.read(repositoryProvider).dependency()->describe(), "fake");
}

TEST_F(ProviderContainerTest, ValueOverrideIsHandedOutButNeverDestroyed)
{
    // Declared outside the container's block because the container only refers to it. Its own
    // destruction is logged after the final check, when the function returns.
    FakeService fake;
    {
        ProviderContainer container;
        container.overrideWithValue(databaseProvider, static_cast<Service&>(fake));

        EXPECT_EQ(&container.read(databaseProvider), &fake);
        // Invalidation cannot discard an object the container does not own, so the same address is
        // handed out again.
        container.invalidate(databaseProvider);
        EXPECT_EQ(&container.read(databaseProvider), &fake);
        log.events.clear();
    }
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ProviderContainerTest, FailingFactoryLeavesNothingBehindAndIsTriedAgain)
{
    ProviderContainer container;

    // The factory of `unboundProvider` throws while the argument is evaluated, before the
    // dependent object exists, so nothing is logged. The failure is not remembered: the direct
    // read below runs the factory a second time, making two runs.
    EXPECT_THROW(container.read(dependentProvider), std::runtime_error);
    EXPECT_THROW(container.read(unboundProvider), std::runtime_error);
    EXPECT_EQ(unboundReads, 2);
    EXPECT_TRUE(log.events.empty());

    // A build that failed half-way must not leave a stale dependency behind.
    FakeService fake;
    container.overrideWithValue(unboundProvider, static_cast<Service&>(fake));
    EXPECT_EQ(container.read(dependentProvider).dependency(), &fake);
}

TEST_F(ProviderContainerTest, FaultyProvidersAreReportedWithTheirName)
{
    struct Case {
        const Provider<Service>* provider;
        const char* expected;
    };
    const Case cases[] = {
        {&selfReadingProvider, "Provider depends on itself: selfReadingProvider"},
        {&emptyProvider, "Provider built nothing: emptyProvider"},
    };
    for (const auto& testCase : cases) {
        // A fresh container per case keeps one fault from affecting the next.
        ProviderContainer container;
        try {
            container.read(*testCase.provider);
            // Reached only when the read did not throw.
            ADD_FAILURE() << testCase.expected;
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), testCase.expected);
        }
        // The container stays usable after the fault.
        EXPECT_EQ(container.read(clockProvider).describe(), "clock");
    }
}
