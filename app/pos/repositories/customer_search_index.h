#pragma once

#include "core/storage/db.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// What the customer search reads of `cached_customers` (id, name, telephone,
// balance, time of the last write), held in memory so that a search does not
// decode and match every row in SQL. It answers with the ids of the customers
// the SQL search would list, in the same order, equal names included.
//
// It lives on the database worker: only jobs given to LocalDatabaseService::run
// use it, one after another. Temporary triggers of the connection log every
// customer row written through it, whoever writes it, so each search first
// rereads only the rows changed since the last one. A commit from another
// connection, or a connection opened afresh, makes it read the table again.
class CustomerSearchIndex {
public:
    static constexpr int limit = 30;

    // Customers whose name or telephone holds `query` (already trimmed, not
    // empty), letters A to Z in either case, by name. None when the query holds
    // a typed wildcard ("%" or "_") or anything else it cannot match exactly as
    // SQL's LIKE does, or when a stored row holds a value of an unusual type:
    // the SQL search answers those.
    std::optional<QList<qint64>> matches(Db& database, const QString& query);
    // The largest debtors first, then the latest written, then by name; none
    // when a stored row holds a value of an unusual type.
    std::optional<QList<qint64>> largestDebtors(Db& database);

private:
    struct Entry {
        qint64 id = 0;
        double balance = 0;
        // Name, telephone and time of the last write, each followed by a NUL
        // but the last; `folded` the same with A to Z in lower case.
        QByteArray text;
        QByteArray folded;
        qsizetype nameEnd = 0;
        qsizetype phoneEnd = 0;
        // Text name, telephone and time without NULs and a numeric balance,
        // as the table declares them; anything else is left to SQL.
        bool isPlain = true;

        std::string_view name() const;
        std::string_view phone() const;
        std::string_view updatedAt() const;
        std::string_view foldedName() const;
        std::string_view foldedPhone() const;
    };

    bool _catchUp(Db& database);
    void _rebuild(Db& database, qint64 token, qint64 dataVersion);
    void _applyLoggedChanges(Db& database);
    static std::vector<Entry> _read(Db& database, const QString& sql, const QVariantList& values = {});
    static bool _byName(const Entry& left, const Entry& right);
    static bool _byDebt(const Entry* left, const Entry* right);

    // In the order of the SQL search's scan: name, telephone, id.
    std::vector<Entry> _entries;
    bool _isBuilt = false;
    qint64 _token = 0;
    qint64 _dataVersion = 0;
    qint64 _seenChange = 0;
    qsizetype _unusualRows = 0;
};
