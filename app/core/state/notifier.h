#pragma once

#include "core/state/notifier_base.h"

#include <concepts>
#include <utility>

// A state holder: publishes one immutable State record, replaced whole on change.
template <typename State> class Notifier : public NotifierBase {
public:
    const State& state() const { return _state; }

protected:
    explicit Notifier(State initial = State{}, QObject* parent = nullptr)
        : NotifierBase(parent)
        , _state(std::move(initial))
    {
    }

    // An equal record changes nothing and emits nothing; a State without operator== always emits.
    void setState(State next)
    {
        if constexpr (std::equality_comparable<State>) {
            if (next == _state) {
                return;
            }
        }
        _state = std::move(next);
        emit changed();
    }

    // Publishes `next` even when it equals the current record: for a holder
    // whose watchers must hear every new source, not only every new value.
    void setStateAlways(State next)
    {
        _state = std::move(next);
        emit changed();
    }

private:
    State _state;
};
