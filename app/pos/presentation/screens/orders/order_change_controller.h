#pragma once

#include "core/state/notifier.h"
#include "engine/while_alive.h"
#include "pos/presentation/screens/orders/order_change_outcome.h"
#include "pos/providers/orders_notifier.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

#include <utility>

// What a void and a refund draft share: a reason code, free notes and a busy
// flag that freezes the choices while the change is sent. `State` carries
// `reasonCode`, `notes` and `isBusy`.
template <typename State> class OrderChangeController : public Notifier<State> {
public:
    void selectReason(const QString& code)
    {
        if (this->state().isBusy) {
            return;
        }
        State next = this->state();
        next.reasonCode = code;
        this->setState(std::move(next));
    }

    void setNotes(const QString& notes)
    {
        State next = this->state();
        next.notes = notes;
        this->setState(std::move(next));
    }

protected:
    OrderChangeController(State initial, QObject* parent)
        : Notifier<State>(std::move(initial), parent)
    {
    }

    // Awaits the hub's void or refund call `change`, busy meanwhile. None when
    // it went through (the caller words the success); otherwise the failure as
    // the cashier reads it, the hub's message or `fallback`, with every choice
    // kept and the busy flag cleared.
    QCoro::Task<std::optional<OrderChangeOutcome>> _awaitChange(QCoro::Task<bool> change, const OrdersNotifier& orders,
                                                                QString fallback)
    {
        _setBusy(true);
        bool isDone = false;
        try {
            isDone = co_await whileAlive(this, std::move(change));
        } catch (const std::exception& error) {
            _setBusy(false);
            co_return OrderChangeOutcome{
                false, OrderChangeNotice{QStringLiteral("Error: ") + QString::fromUtf8(error.what()), Tone::danger}};
        }
        if (isDone) {
            co_return std::nullopt;
        }
        _setBusy(false);
        const QString message = orders.state().errorMessage.value_or(QString());
        co_return OrderChangeOutcome{false, OrderChangeNotice{message.isEmpty() ? fallback : message, Tone::danger}};
    }

    void _setBusy(bool isBusy)
    {
        State next = this->state();
        next.isBusy = isBusy;
        this->setState(std::move(next));
    }
};
