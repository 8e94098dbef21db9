#pragma once

#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/pos_settings_model.h"
#include "core/state/notifier.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

class CartState;
class PrinterOrderDispatcher;

// What the kitchen still needs of a settled ticket. Lines fired in earlier
// rounds are on its rail already and must not be cooked twice: a ticket with
// rounds leaves only its other lines, as the round after its last.
struct KitchenShare {
    bool hasRounds = false;
    QList<CartItem> newLines;
    qint64 nextRound = 1;

    static KitchenShare of(const CartState& ticket);
};

// The automatic prints of a settled sale: the customer receipt, then the
// kitchen docket, each when the settings ask for it. They belong to the sale,
// not to the screen that shows it: they start when checkout completes and run
// to the end however soon the success stage clears. Nothing is shown: no
// failure dialog opens, and failures are logged.
class SettledSalePrints : public QObject {
public:
    // `settings` are the branch's settings as they stand. Both must outlive
    // every print started here.
    SettledSalePrints(PrinterOrderDispatcher& dispatcher, const Notifier<PosSettingsModel>& settings);

    // Starts the prints of `result`, settled from `ticket`, without waiting for them.
    void start(const CheckoutResult& result, const CartState& ticket);
    // The prints of `result`, one after the other; never fails.
    QCoro::Task<> print(CheckoutResult result, KitchenShare kitchen);

private:
    PrinterOrderDispatcher& _dispatcher;
    const Notifier<PosSettingsModel>& _settings;
};
