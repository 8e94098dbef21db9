#pragma once

#include "core/storage/local_database_service.h"
#include "support/await.h"
#include "support/next_turn.h"

namespace test {

// Lets every database job started so far end, and the few that their endings
// start in turn, so that no awaiting coroutine resumes after its objects are gone.
inline void drainDatabaseJobs(LocalDatabaseService& database)
{
    constexpr int chainedJobs = 4;
    for (int round = 0; round < chainedJobs; ++round) {
        await(database.run(database, [](Db&) { return true; }));
        runPostedEvents();
    }
}

} // namespace test
