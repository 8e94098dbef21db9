/*
 * Builds the SQL text for the local SQLite file; nothing here runs it. One table list feeds both
 * ways to the current shape: createStatements() writes it out for a file marked version 0, and
 * upgradeStatements() picks the blocks an older file still lacks, which reuse index texts and some
 * table texts from here. The columns of columnsAddedAtOpen() stand outside that list, and the
 * service adds them after either way. Editing a shared text can therefore change what new files
 * and upgraded files get.
 */
#include "core/storage/local_database_schema.h"

namespace {

// One table as data. Each entry of `columns` is a full column definition, and their order is the
// column order in the file. Each entry of `indexes` is a complete statement; the list may be
// empty.
struct TableDefinition {
    QString name;
    QStringList columns;
    QStringList indexes;
};

// For daily_sequences this gives "CREATE TABLE IF NOT EXISTS daily_sequences (seq_date TEXT
// PRIMARY KEY, last_seq INTEGER NOT NULL)". A table that already exists is left as it is, even
// when its columns differ, so changing a definition here does not alter existing files.
QString createTable(const QString& name, const QStringList& columns)
{
    // SQLite keeps the column text as written, so even a different separator would make new files
    // read differently from earlier ones.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, columns.join(QStringLiteral(", ")));
}

// Index statements named once: the create step and the upgrades share them.
const QString outboxStatusIndex = QStringLiteral("CREATE INDEX IF NOT EXISTS idx_outbox_status ON pos_outbox(status);");
const QString outboxCreatedIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_outbox_created ON pos_outbox(created_at);");
const QString catalogCategoryIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_catalog_category ON cached_catalog(category_id);");
const QString catalogSkuIndex = QStringLiteral("CREATE INDEX IF NOT EXISTS idx_catalog_sku ON cached_catalog(sku);");
const QString catalogSortOrderIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_catalog_sort_order ON cached_catalog(sort_order);");
const QString customerPhoneIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_phone ON cached_customers(phone);");
const QString customerNameIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_name ON cached_customers(name);");
// Files upgraded from version 1 get client_uuid through ADD COLUMN, which SQLite does not allow to
// carry UNIQUE. This index gives them a fast look-up but does not refuse duplicates.
const QString customerClientUuidIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_client_uuid ON cached_customers(client_uuid);");
const QString customerPhoneNameIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_phone_name ON cached_customers(phone, name);");
const QString localOrdersCreatedIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_local_orders_created ON local_orders(created_at);");
const QString localOrdersSyncIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_local_orders_sync ON local_orders(sync_status);");
const QString localOrdersPaymentStatusIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_local_orders_payment_status ON local_orders(payment_status);");
const QString localOrdersServerIdIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_local_orders_server_id ON local_orders(server_order_id);");
const QString localOrdersShiftIdIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_local_orders_shift_id ON local_orders(shift_id);");

// Named once because the table list and the look-ups through table() must agree on the spelling.
const QString localOrdersTable = QStringLiteral("local_orders");
const QString dailySequencesTable = QStringLiteral("daily_sequences");

const QList<TableDefinition>& tables()
{
    // Built on the first call and kept until the program ends. The index and table-name constants
    // above must be initialised by then, so a static initialiser in another source file must not
    // call into this one.
    static const QList<TableDefinition> definitions = {
        {QStringLiteral("pos_outbox"),
         {QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("client_uuid TEXT NOT NULL UNIQUE"),
          QStringLiteral("action_type TEXT NOT NULL"), QStringLiteral("payload_json TEXT NOT NULL"),
          QStringLiteral("status TEXT NOT NULL DEFAULT 'pending'"),
          QStringLiteral("retry_count INTEGER NOT NULL DEFAULT 0"), QStringLiteral("error_message TEXT"),
          QStringLiteral("created_at TEXT NOT NULL"), QStringLiteral("synced_at TEXT"),
          QStringLiteral("last_attempt_at TEXT")},
         {outboxStatusIndex, outboxCreatedIndex}},
        {QStringLiteral("cached_catalog"),
         {QStringLiteral("id INTEGER PRIMARY KEY"), QStringLiteral("category_id INTEGER"),
          QStringLiteral("name TEXT NOT NULL"), QStringLiteral("sku TEXT"), QStringLiteral("base_price REAL NOT NULL"),
          QStringLiteral("sort_order INTEGER DEFAULT 0"), QStringLiteral("is_available INTEGER NOT NULL DEFAULT 1"),
          QStringLiteral("data_json TEXT NOT NULL"), QStringLiteral("updated_at TEXT NOT NULL")},
         {catalogCategoryIndex, catalogSkuIndex, catalogSortOrderIndex}},
        {QStringLiteral("cached_categories"),
         {QStringLiteral("id INTEGER PRIMARY KEY"), QStringLiteral("name TEXT NOT NULL"),
          QStringLiteral("sort_order INTEGER DEFAULT 0"), QStringLiteral("data_json TEXT NOT NULL")},
         {}},
        {QStringLiteral("cached_customers"),
         {QStringLiteral("id INTEGER PRIMARY KEY"), QStringLiteral("client_uuid TEXT UNIQUE"),
          QStringLiteral("name TEXT NOT NULL"), QStringLiteral("phone TEXT NOT NULL"),
          QStringLiteral("credit_limit REAL NOT NULL DEFAULT 0"),
          QStringLiteral("current_balance REAL NOT NULL DEFAULT 0"),
          QStringLiteral("tab_enabled INTEGER NOT NULL DEFAULT 1"), QStringLiteral("data_json TEXT NOT NULL"),
          QStringLiteral("is_synced INTEGER NOT NULL DEFAULT 1"), QStringLiteral("updated_at TEXT NOT NULL")},
         {customerPhoneIndex, customerNameIndex, customerClientUuidIndex, customerPhoneNameIndex}},
        {QStringLiteral("local_shifts"),
         {QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("shift_uuid TEXT NOT NULL UNIQUE"),
          QStringLiteral("server_shift_id INTEGER"), QStringLiteral("user_id INTEGER NOT NULL"),
          QStringLiteral("user_name TEXT NOT NULL"), QStringLiteral("opening_float REAL NOT NULL"),
          QStringLiteral("current_cash REAL NOT NULL"), QStringLiteral("paid_in REAL NOT NULL DEFAULT 0.0"),
          QStringLiteral("paid_out REAL NOT NULL DEFAULT 0.0"), QStringLiteral("opened_at TEXT NOT NULL"),
          QStringLiteral("closed_at TEXT"), QStringLiteral("status TEXT NOT NULL DEFAULT 'open'"),
          QStringLiteral("denominations_json TEXT"), QStringLiteral("is_synced INTEGER NOT NULL DEFAULT 0")},
         {}},
        {QStringLiteral("cached_settings"),
         {QStringLiteral("key TEXT PRIMARY KEY"), QStringLiteral("value_json TEXT NOT NULL"),
          QStringLiteral("updated_at TEXT NOT NULL")},
         {}},
        {QStringLiteral("cached_affinities"),
         {QStringLiteral("item_id INTEGER PRIMARY KEY"), QStringLiteral("affinities_json TEXT NOT NULL")},
         {}},
        {localOrdersTable,
         {QStringLiteral("client_uuid TEXT PRIMARY KEY"),
          QStringLiteral("server_order_id INTEGER"),
          QStringLiteral("daily_seq INTEGER NOT NULL"),
          QStringLiteral("display_order_id TEXT NOT NULL"),
          QStringLiteral("order_type TEXT NOT NULL"),
          QStringLiteral("order_status TEXT NOT NULL"),
          QStringLiteral("payment_status TEXT NOT NULL"),
          QStringLiteral("payment_method TEXT NOT NULL"),
          QStringLiteral("customer_id INTEGER"),
          QStringLiteral("customer_client_uuid TEXT"),
          QStringLiteral("customer_name TEXT"),
          QStringLiteral("customer_phone TEXT"),
          QStringLiteral("subtotal REAL NOT NULL"),
          QStringLiteral("tax_amount REAL NOT NULL"),
          QStringLiteral("discount_amount REAL NOT NULL"),
          QStringLiteral("total_amount REAL NOT NULL"),
          QStringLiteral("amount_tendered REAL"),
          QStringLiteral("change_due REAL"),
          QStringLiteral("items_json TEXT NOT NULL"),
          QStringLiteral("payments_json TEXT"),
          QStringLiteral("kitchen_status TEXT NOT NULL DEFAULT 'not_sent'"),
          QStringLiteral("notes TEXT"),
          QStringLiteral("created_at TEXT NOT NULL"),
          QStringLiteral("updated_at TEXT NOT NULL"),
          QStringLiteral("sync_status TEXT NOT NULL DEFAULT 'pending'"),
          QStringLiteral("shift_id INTEGER")},
         {localOrdersCreatedIndex, localOrdersSyncIndex, localOrdersPaymentStatusIndex, localOrdersServerIdIndex,
          localOrdersShiftIdIndex}},
        {dailySequencesTable,
         {QStringLiteral("seq_date TEXT PRIMARY KEY"), QStringLiteral("last_seq INTEGER NOT NULL")},
         {}},
    };
    return definitions;
}

// Finds a definition by exact name. The reference points into the static list, so callers may keep
// it but must copy before changing anything.
const TableDefinition& table(const QString& name)
{
    for (const TableDefinition& definition : tables()) {
        if (definition.name == name) {
            return definition;
        }
    }
    // Reaching this is undefined behaviour, not an error that can be caught: `name` must be one
    // that tables() lists.
    Q_UNREACHABLE();
}

// Version 2 created local_orders before it had its last column, shift_id.
QString localOrdersVersion2Table()
{
    // A copy, so dropping the column below leaves the shared definition whole.
    QStringList columns = table(localOrdersTable).columns;
    // Relies on shift_id being the last entry for local_orders. A column appended after it in the
    // table list would be dropped here instead, and shift_id would then appear in the version 2
    // table, before block 5 adds it.
    columns.removeLast();
    return createTable(localOrdersTable, columns);
}

// The statements a file needs when its version is lower than `belowVersion`, that is, the step
// that brings it up to that version.
struct UpgradeBlock {
    int belowVersion;
    QList<LocalDatabaseSchema::UpgradeStatement> statements;
};

// The blocks stand in ascending order, and upgradeStatements() keeps that order without sorting. A
// new block also needs currentVersion raised: with a block 9 but currentVersion still 8, a file
// marked 7 would run it, while one marked 8 would count as current and skip it.
QList<UpgradeBlock> upgradeBlocks()
{
    // For steps a file may already have had: the service drops the DatabaseError and goes on to
    // the next statement.
    const auto guarded = [](const QString& sql) { return LocalDatabaseSchema::UpgradeStatement{sql, true}; };
    // For steps the rest depends on: a failure here leaves the upgrade with its error, before the
    // version mark is written.
    const auto unguarded = [](const QString& sql) { return LocalDatabaseSchema::UpgradeStatement{sql, false}; };
    // Block 6 creates this table from its present definition, unlike local_orders in block 2. A
    // column added to the definition would therefore also appear in files upgraded from before
    // version 6.
    const TableDefinition& dailySequences = table(dailySequencesTable);
    // A column must come before the index that uses it. In blocks 5 and 8 both are guarded, so an
    // index placed first would fail quietly and the file would still be marked current without it.
    // For the same reason block 2 leaves out the shift_id index, whose column does not exist yet.
    // Added NOT NULL columns carry a default because SQLite needs a value for the rows already
    // there.
    return {
        {2,
         {unguarded(localOrdersVersion2Table()), unguarded(localOrdersCreatedIndex), unguarded(localOrdersSyncIndex),
          unguarded(localOrdersPaymentStatusIndex),
          guarded(QStringLiteral("ALTER TABLE cached_customers ADD COLUMN client_uuid TEXT;")),
          guarded(QStringLiteral("ALTER TABLE cached_customers ADD COLUMN is_synced INTEGER NOT NULL DEFAULT 1;")),
          guarded(QStringLiteral("ALTER TABLE local_shifts ADD COLUMN server_shift_id INTEGER;"))}},
        {3,
         {guarded(QStringLiteral("ALTER TABLE local_shifts ADD COLUMN paid_in REAL NOT NULL DEFAULT 0.0;")),
          guarded(QStringLiteral("ALTER TABLE local_shifts ADD COLUMN paid_out REAL NOT NULL DEFAULT 0.0;"))}},
        {4, {guarded(localOrdersServerIdIndex)}},
        {5,
         {guarded(QStringLiteral("ALTER TABLE local_orders ADD COLUMN shift_id INTEGER;")),
          guarded(localOrdersShiftIdIndex)}},
        {6,
         {guarded(createTable(dailySequences.name, dailySequences.columns)),
          guarded(QStringLiteral("ALTER TABLE pos_outbox ADD COLUMN last_attempt_at TEXT;"))}},
        {7, {guarded(customerClientUuidIndex), guarded(customerPhoneNameIndex)}},
        {8,
         {guarded(QStringLiteral("ALTER TABLE cached_catalog ADD COLUMN sort_order INTEGER DEFAULT 0;")),
          guarded(catalogSortOrderIndex)}},
    };
}

} // namespace

namespace LocalDatabaseSchema {

// Each table comes directly before its indexes, since an index cannot be created without its
// table.
QStringList createStatements()
{
    QStringList statements;
    for (const TableDefinition& definition : tables()) {
        statements.append(createTable(definition.name, definition.columns));
        statements.append(definition.indexes);
    }
    return statements;
}

// Version 0 is not a case for this: the blocks alter tables such as cached_customers that none of
// them creates.
QList<UpgradeStatement> upgradeStatements(int version)
{
    QList<UpgradeStatement> statements;
    for (const UpgradeBlock& block : upgradeBlocks()) {
        // A file of version 6 gets blocks 7 and 8, four statements in all; one of version 8 gets
        // an empty list, since 8 is not below 8.
        if (version < block.belowVersion) {
            statements.append(block.statements);
        }
    }
    return statements;
}

// For the first order column below this gives "ALTER TABLE local_orders ADD COLUMN local_shift_id
// INTEGER;". SQLite has no IF NOT EXISTS for columns, so the caller must first check that the
// column is missing.
QString AddedColumn::addStatement() const
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, name, definition);
}

// New files get these columns by the same ALTER statements as old ones, because tables() does not
// list them. List order is the order in which missing columns are appended. A NOT NULL entry needs
// a default other than NULL, or SQLite refuses to add it.
QList<AddedColumn> columnsAddedAtOpen()
{
    // The cash a shift took for house-credit debts, and the cash it gave back
    // for refunds and voids of other shifts' orders; older rows did neither.
    // An order's shift, each kind in a column of its own: the `local_shifts`
    // row of this terminal's shift that took it, and the back end's id of its
    // shift. Older rows have neither and name their shift in `shift_id`, by
    // either kind. An order the back end names another terminal for keeps
    // that terminal; older rows name none.
    return {{QStringLiteral("local_shifts"), QStringLiteral("tab_settlements_cash"),
             QStringLiteral("REAL NOT NULL DEFAULT 0.0")},
            {QStringLiteral("local_shifts"), QStringLiteral("cash_refunded_for_other_shifts"),
             QStringLiteral("REAL NOT NULL DEFAULT 0.0")},
            {localOrdersTable, QStringLiteral("local_shift_id"), QStringLiteral("INTEGER")},
            {localOrdersTable, QStringLiteral("server_shift_id"), QStringLiteral("INTEGER")},
            {localOrdersTable, QStringLiteral("other_terminal_id"), QStringLiteral("INTEGER")}};
}

} // namespace LocalDatabaseSchema
