#pragma once

#include "core/models/order_summary.h"

#include <QList>
#include <QString>

#include <optional>

class Db;

// Brings the back end's order lists into `local_orders`. The back end is the
// truth about an order once it has it, except where this terminal still has
// work for the order in the outbox (a void, refund or settlement on its way):
// such a row keeps its local statuses and stays "pending".
namespace ServerOrderMerge {

// Merges the summaries in list order; runs on the database worker inside the
// caller's transaction. `now` is the `updated_at` of every row written;
// `thisTerminal` is this terminal's number, none when it has none: an order
// the back end names another terminal for is kept apart from this terminal's
// shifts.
void merge(Db& database, const QList<OrderSummary>& summaries, const QString& now, std::optional<qint64> thisTerminal);

} // namespace ServerOrderMerge
