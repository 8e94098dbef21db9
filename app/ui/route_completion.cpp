#include "ui/route_completion.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <utility>

RouteCompletion::Awaiter::Awaiter(std::shared_ptr<RouteCompletion> completion)
    : _completion(std::move(completion))
{
}

RouteCompletion::Awaiter::Awaiter(Awaiter&& other) noexcept
    : _completion(std::move(other._completion))
    , _waiter(std::exchange(other._waiter, {}))
{
}

RouteCompletion::Awaiter::~Awaiter()
{
    // A coroutine frame destroyed while suspended must not be resumed later.
    if (_completion && _waiter) {
        _completion->_removeWaiter(_waiter);
    }
}

bool RouteCompletion::Awaiter::await_ready() const
{
    return _completion->isComplete();
}

void RouteCompletion::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    _waiter = waiter;
    _completion->_waiters.push_back(waiter);
}

std::any RouteCompletion::Awaiter::await_resume() const
{
    return _completion->_value;
}

bool RouteCompletion::isComplete() const
{
    return _isComplete;
}

void RouteCompletion::complete(std::any value)
{
    if (_isComplete) {
        return;
    }
    _isComplete = true;
    _value = std::move(value);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = shared_from_this()] { self->_resumeWaiters(); }, Qt::QueuedConnection);
}

void RouteCompletion::_resumeWaiters()
{
    // One at a time from the member list: a resumed caller may destroy another
    // waiter's frame, which then removes itself before its turn.
    while (!_waiters.empty()) {
        const auto waiter = _waiters.front();
        _waiters.erase(_waiters.begin());
        waiter.resume();
    }
}

void RouteCompletion::_removeWaiter(std::coroutine_handle<> waiter)
{
    _waiters.erase(std::remove(_waiters.begin(), _waiters.end(), waiter), _waiters.end());
}
