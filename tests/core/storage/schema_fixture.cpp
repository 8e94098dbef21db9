/*
 * Keeps the database schema as one table of data, in which each table, column and index carries
 * the version that introduced it, and turns it into CREATE statements. Both public builders go
 * through statementsOf, which filters the history by version and asks a predicate about each
 * column. They differ only in the columns flagged isAddedAtOpen: the statements of a numbered
 * version leave them out, those of the current shape include them. The statements are only
 * returned here; running them is up to the caller.
 */
#include "core/storage/schema_fixture.h"

namespace test {

// The list is built on the first call and shared by reference afterwards. In a column or index
// entry the number is the version that brought it in, and a trailing true sets isAddedAtOpen.
// Columns are emitted in the order listed, not by version: sort_order of cached_catalog arrives in
// version 8 yet stands before is_available. An index must not have a lower version than the
// columns it names; idx_local_orders_shift_id and shift_id, for example, both start at 5.
const std::vector<TableSpec>& schemaHistory()
{
    static const std::vector<TableSpec> tables = {
        {1,
         "pos_outbox",
         {{1, "id INTEGER PRIMARY KEY AUTOINCREMENT"},
          {1, "client_uuid TEXT NOT NULL UNIQUE"},
          {1, "action_type TEXT NOT NULL"},
          {1, "payload_json TEXT NOT NULL"},
          {1, "status TEXT NOT NULL DEFAULT 'pending'"},
          {1, "retry_count INTEGER NOT NULL DEFAULT 0"},
          {1, "error_message TEXT"},
          {1, "created_at TEXT NOT NULL"},
          {1, "synced_at TEXT"},
          {6, "last_attempt_at TEXT"}},
         {{1, "CREATE INDEX IF NOT EXISTS idx_outbox_status ON pos_outbox(status);"},
          {1, "CREATE INDEX IF NOT EXISTS idx_outbox_created ON pos_outbox(created_at);"}}},
        {1,
         "cached_catalog",
         {{1, "id INTEGER PRIMARY KEY"},
          {1, "category_id INTEGER"},
          {1, "name TEXT NOT NULL"},
          {1, "sku TEXT"},
          {1, "base_price REAL NOT NULL"},
          {8, "sort_order INTEGER DEFAULT 0"},
          {1, "is_available INTEGER NOT NULL DEFAULT 1"},
          {1, "data_json TEXT NOT NULL"},
          {1, "updated_at TEXT NOT NULL"}},
         {{1, "CREATE INDEX IF NOT EXISTS idx_catalog_category ON cached_catalog(category_id);"},
          {1, "CREATE INDEX IF NOT EXISTS idx_catalog_sku ON cached_catalog(sku);"},
          {8, "CREATE INDEX IF NOT EXISTS idx_catalog_sort_order ON cached_catalog(sort_order);"}}},
        {1,
         "cached_categories",
         {{1, "id INTEGER PRIMARY KEY"},
          {1, "name TEXT NOT NULL"},
          {1, "sort_order INTEGER DEFAULT 0"},
          {1, "data_json TEXT NOT NULL"}},
         {}},
        {1,
         "cached_customers",
         {{1, "id INTEGER PRIMARY KEY"},
          {2, "client_uuid TEXT UNIQUE"},
          {1, "name TEXT NOT NULL"},
          {1, "phone TEXT NOT NULL"},
          {1, "credit_limit REAL NOT NULL DEFAULT 0"},
          {1, "current_balance REAL NOT NULL DEFAULT 0"},
          {1, "tab_enabled INTEGER NOT NULL DEFAULT 1"},
          {1, "data_json TEXT NOT NULL"},
          {2, "is_synced INTEGER NOT NULL DEFAULT 1"},
          {1, "updated_at TEXT NOT NULL"}},
         {{1, "CREATE INDEX IF NOT EXISTS idx_customer_phone ON cached_customers(phone);"},
          {1, "CREATE INDEX IF NOT EXISTS idx_customer_name ON cached_customers(name);"},
          {7, "CREATE INDEX IF NOT EXISTS idx_customer_client_uuid ON cached_customers(client_uuid);"},
          {7, "CREATE INDEX IF NOT EXISTS idx_customer_phone_name ON cached_customers(phone, name);"}}},
        {1,
         "local_shifts",
         {{1, "id INTEGER PRIMARY KEY AUTOINCREMENT"},
          {1, "shift_uuid TEXT NOT NULL UNIQUE"},
          {2, "server_shift_id INTEGER"},
          {1, "user_id INTEGER NOT NULL"},
          {1, "user_name TEXT NOT NULL"},
          {1, "opening_float REAL NOT NULL"},
          {1, "current_cash REAL NOT NULL"},
          {3, "paid_in REAL NOT NULL DEFAULT 0.0"},
          {3, "paid_out REAL NOT NULL DEFAULT 0.0"},
          {1, "opened_at TEXT NOT NULL"},
          {1, "closed_at TEXT"},
          {1, "status TEXT NOT NULL DEFAULT 'open'"},
          {1, "denominations_json TEXT"},
          {1, "is_synced INTEGER NOT NULL DEFAULT 0"},
          {8, "tab_settlements_cash REAL NOT NULL DEFAULT 0.0", true},
          {8, "cash_refunded_for_other_shifts REAL NOT NULL DEFAULT 0.0", true}},
         {}},
        {1,
         "cached_settings",
         {{1, "key TEXT PRIMARY KEY"}, {1, "value_json TEXT NOT NULL"}, {1, "updated_at TEXT NOT NULL"}},
         {}},
        {1, "cached_affinities", {{1, "item_id INTEGER PRIMARY KEY"}, {1, "affinities_json TEXT NOT NULL"}}, {}},
        {2,
         "local_orders",
         {{2, "client_uuid TEXT PRIMARY KEY"},
          {2, "server_order_id INTEGER"},
          {2, "daily_seq INTEGER NOT NULL"},
          {2, "display_order_id TEXT NOT NULL"},
          {2, "order_type TEXT NOT NULL"},
          {2, "order_status TEXT NOT NULL"},
          {2, "payment_status TEXT NOT NULL"},
          {2, "payment_method TEXT NOT NULL"},
          {2, "customer_id INTEGER"},
          {2, "customer_client_uuid TEXT"},
          {2, "customer_name TEXT"},
          {2, "customer_phone TEXT"},
          {2, "subtotal REAL NOT NULL"},
          {2, "tax_amount REAL NOT NULL"},
          {2, "discount_amount REAL NOT NULL"},
          {2, "total_amount REAL NOT NULL"},
          {2, "amount_tendered REAL"},
          {2, "change_due REAL"},
          {2, "items_json TEXT NOT NULL"},
          {2, "payments_json TEXT"},
          {2, "kitchen_status TEXT NOT NULL DEFAULT 'not_sent'"},
          {2, "notes TEXT"},
          {2, "created_at TEXT NOT NULL"},
          {2, "updated_at TEXT NOT NULL"},
          {2, "sync_status TEXT NOT NULL DEFAULT 'pending'"},
          {5, "shift_id INTEGER"},
          {8, "local_shift_id INTEGER", true},
          {8, "server_shift_id INTEGER", true},
          {8, "other_terminal_id INTEGER", true}},
         {{2, "CREATE INDEX IF NOT EXISTS idx_local_orders_created ON local_orders(created_at);"},
          {2, "CREATE INDEX IF NOT EXISTS idx_local_orders_sync ON local_orders(sync_status);"},
          {2, "CREATE INDEX IF NOT EXISTS idx_local_orders_payment_status ON local_orders(payment_status);"},
          {4, "CREATE INDEX IF NOT EXISTS idx_local_orders_server_id ON local_orders(server_order_id);"},
          {5, "CREATE INDEX IF NOT EXISTS idx_local_orders_shift_id ON local_orders(shift_id);"}}},
        {6, "daily_sequences", {{6, "seq_date TEXT PRIMARY KEY"}, {6, "last_seq INTEGER NOT NULL"}}, {}},
    };
    return tables;
}

namespace {

// Walks the history in order, so each table's statement comes before those of its indexes. Version
// 1 gives seven tables, because local_orders starts at 2 and daily_sequences at 6; version 0 gives
// an empty list. The predicate decides on columns only, while tables and indexes go by their
// version alone.
QStringList statementsOf(int version, bool (*hasColumn)(const ColumnSpec&, int))
{
    QStringList statements;
    for (const TableSpec& table : schemaHistory()) {
        if (table.since > version) {
            continue;
        }
        QStringList columns;
        for (const ColumnSpec& column : table.columns) {
            if (hasColumn(column, version)) {
                columns.append(QString::fromUtf8(column.definition));
            }
        }
        // For cached_affinities this gives CREATE TABLE IF NOT EXISTS cached_affinities (item_id
        // INTEGER PRIMARY KEY, affinities_json TEXT NOT NULL).
        statements.append(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                              .arg(QString::fromUtf8(table.name), columns.join(QStringLiteral(", "))));
        for (const ColumnSpec& index : table.indexes) {
            // The isAddedAtOpen flag is not looked at here, so an index on a flagged column would
            // be emitted even where the predicate left that column out. No index listed above
            // names such a column.
            if (index.since <= version) {
                statements.append(QString::fromUtf8(index.definition));
            }
        }
    }
    return statements;
}

// Ignores isAddedAtOpen, which is its one difference from isWrittenBy.
bool isInCurrentShape(const ColumnSpec& column, int version)
{
    return column.since <= version;
}

} // namespace

// For version 8 the local_orders statement has shift_id but not local_shift_id, server_shift_id or
// other_terminal_id, since those three are flagged isAddedAtOpen.
QStringList statementsOfVersion(int version)
{
    return statementsOf(version, &isWrittenBy);
}

QStringList statementsOfCurrentShape()
{
    return statementsOf(currentVersion, &isInCurrentShape);
}

// Both conditions must hold: paid_in of local_shifts is written from version 3 on, while
// tab_settlements_cash is written by no version, although its number is 8.
bool isWrittenBy(const ColumnSpec& column, int version)
{
    return column.since <= version && !column.isAddedAtOpen;
}

// Takes the text before the first space, so "retry_count INTEGER NOT NULL DEFAULT 0" gives
// "retry_count". A definition must therefore start with the column name, as a leading space would
// give an empty name. Index entries share the type but begin with CREATE, so this does not suit
// them.
QString columnName(const ColumnSpec& column)
{
    return QString::fromUtf8(column.definition).section(QLatin1Char(' '), 0, 0);
}

} // namespace test
