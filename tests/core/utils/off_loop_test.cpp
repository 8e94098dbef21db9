#include "core/utils/off_loop.h"

#include "core/utils/json.h"
#include "support/await.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Ran {
    Json value;
    QThread* thread = nullptr;
};

QCoro::Task<QThread*> resumedOn(QCoro::Task<Ran> work, Ran& ran)
{
    ran = co_await std::move(work);
    co_return QThread::currentThread();
}

} // namespace

// The work runs on another thread; its caller goes on on its own thread with
// the value whole.
TEST(OffLoop, RunsTheWorkElsewhereAndResumesTheCallerOnItsThreadWithTheValue)
{
    const Json expected = Json{{"orders", Json::array({{{"client_uuid", "ord_1"}}, {{"client_uuid", "ord_2"}}})}};
    auto work = [expected] { return Ran{expected, QThread::currentThread()}; };
    Ran ran;

    QThread* resumed = test::await(resumedOn(offLoop(std::move(work)), ran));

    EXPECT_EQ(ran.value, expected);
    EXPECT_NE(ran.thread, QThread::currentThread());
    EXPECT_EQ(resumed, QThread::currentThread());
}

// A failure reaches the caller as the exception the work threw.
TEST(OffLoop, AFailureReachesTheCallerAsItsOwnException)
{
    auto parse = [] { return Json::parse("{\"orders\": [1, 2"); };
    auto fail = [] { throw std::out_of_range("no such order"); };

    EXPECT_THROW(test::await(offLoop(std::move(parse))), Json::parse_error);
    EXPECT_THROW(test::await(offLoop(std::move(fail))), std::out_of_range);
}
