// The seed back end's books written out whole and read back, so that a
// restarted back end goes on where it stopped.
#include "dev_backend/seed_routes.h"

#include "dev_backend/replies.h"

namespace dev_backend {

namespace {

// JSON object keys are text, so each id is written in decimal, 12 as "12"; readById turns it back
// into a number.
Json byId(const std::map<qint64, Json>& records)
{
    Json books = Json::object();
    for (const auto& [id, record] : records) {
        books[std::to_string(id)] = record;
    }
    return books;
}

// Throws when `books` is not an object or a key does not begin with a number. restoreBooks calls
// it before it changes any member, so such a failure leaves the running state alone.
std::map<qint64, Json> readById(const Json& books)
{
    std::map<qint64, Json> records;
    for (const auto& [id, record] : books.get_ref<const Json::object_t&>()) {
        records.emplace(std::stoll(id), record);
    }
    return records;
}

} // namespace

// The next ids are written beside the records, so that a restarted back end does not hand out an
// id it has already used. Of the seed itself, only the customers and their ledgers go into the
// books.
Json SeedRoutes::books() const
{
    return Json{{"version", 1},
                {"orders", _orders.books()},
                {"customers", _seed.at("customers")},
                {"khata_ledgers", _seed.at("khata_ledgers")},
                {"shifts", byId(_shifts)},
                {"report_counts", byId(_reportCounts)},
                {"approvals", byId(_approvals)},
                {"idempotent_replies", replies::toBooks(_idempotentReplies)},
                {"next_shift_id", _nextShiftId},
                {"next_cash_drop_id", _nextCashDropId},
                {"next_customer_id", _nextCustomerId},
                {"next_ledger_entry_id", _nextLedgerEntryId},
                {"next_approval_id", _nextApprovalId}};
}

void SeedRoutes::restoreBooks(const Json& books)
{
    // A missing version throws too, from at(). The number must stay equal to the one books()
    // writes.
    if (books.at("version") != 1) {
        throw std::runtime_error("the books were written by another version of the back end");
    }
    // Everything is read before anything is replaced, so a bad file changes nothing.
    const Json& customers = books.at("customers");
    const Json& ledgers = books.at("khata_ledgers");
    // _customerWithId walks the customers as a list and _ledgerOf looks ledgers up by id as object
    // keys, so both need these shapes.
    if (!customers.is_array() || !ledgers.is_object()) {
        throw std::runtime_error("the books hold no customers or ledgers");
    }
    std::map<qint64, Json> shifts = readById(books.at("shifts"));
    std::map<qint64, Json> reportCounts = readById(books.at("report_counts"));
    std::map<qint64, Json> approvals = readById(books.at("approvals"));
    std::map<QString, ScriptedReply> idempotentReplies = replies::fromBooks(books.at("idempotent_replies"));
    const auto nextShiftId = books.at("next_shift_id").get<qint64>();
    const auto nextCashDropId = books.at("next_cash_drop_id").get<qint64>();
    const auto nextCustomerId = books.at("next_customer_id").get<qint64>();
    const auto nextLedgerEntryId = books.at("next_ledger_entry_id").get<qint64>();
    const auto nextApprovalId = books.at("next_approval_id").get<qint64>();

    // The order book replaces its own state here, so this must stay after the reads above and
    // before the assignments below: if it throws, no member below has changed.
    _orders.restoreBooks(books.at("orders")); // the last that may throw
    _seed["customers"] = customers;
    _seed["khata_ledgers"] = ledgers;
    _shifts = std::move(shifts);
    _reportCounts = std::move(reportCounts);
    _approvals = std::move(approvals);
    _idempotentReplies = std::move(idempotentReplies);
    _nextShiftId = nextShiftId;
    _nextCashDropId = nextCashDropId;
    _nextCustomerId = nextCustomerId;
    _nextLedgerEntryId = nextLedgerEntryId;
    _nextApprovalId = nextApprovalId;
}

} // namespace dev_backend
