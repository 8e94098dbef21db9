/*
 * Registers itself as a messenger channel's handler, notes each method name and passes the call to
 * the test's answer function.
 */
#include "core/services/fake_channel.h"

#include "engine/messenger.h"

namespace test {

FakeChannel::FakeChannel(Messenger& messenger, const QString& channel, Answer answer)
    : _answer(std::move(answer))
{
    messenger.setMethodCallHandler(channel, this, &FakeChannel::handle);
}

const QStringList& FakeChannel::calls() const
{
    return _calls;
}

QCoro::Task<Json> FakeChannel::handle(QString method, Json arguments)
{
    // Recorded before answering, so a call whose answer throws still counts.
    _calls.append(method);
    co_return _answer(method, arguments);
}

} // namespace test
