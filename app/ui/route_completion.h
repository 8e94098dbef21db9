#pragma once

#include <any>
#include <coroutine>
#include <memory>
#include <vector>

// The outcome of one route, shared between the route and whoever awaits it, so
// either side may disappear first. A route completes once: with the value it
// closed with, or with an empty std::any when it was dismissed or removed.
// Waiters are resumed from the event loop, never inside the call that completed
// the route, so navigation code is not re-entered.
class RouteCompletion : public std::enable_shared_from_this<RouteCompletion> {
public:
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<RouteCompletion> completion);
        ~Awaiter();
        Awaiter(Awaiter&& other) noexcept;
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        Awaiter& operator=(Awaiter&&) = delete;

        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> waiter);
        std::any await_resume() const;

    private:
        std::shared_ptr<RouteCompletion> _completion;
        std::coroutine_handle<> _waiter;
    };

    bool isComplete() const;
    // The first call wins; later calls change nothing.
    void complete(std::any value);

private:
    void _resumeWaiters();
    void _removeWaiter(std::coroutine_handle<> waiter);

    bool _isComplete = false;
    std::any _value;
    std::vector<std::coroutine_handle<>> _waiters;
};
