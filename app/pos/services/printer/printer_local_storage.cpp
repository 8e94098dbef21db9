/*
 * Keeps printers as JSON texts in one string-list preference. Loading parses each text and skips
 * those it cannot read. Saving and removing both read the whole list, pass each readable printer
 * through a callback in _rewritten, and hand the resulting list to _write. No copy is held between
 * calls, so the preference is the only state.
 */
#include "pos/services/printer/printer_local_storage.h"

#include "core/storage/preferences_store.h"

#include <QDateTime>
#include <QDebug>

#include <exception>
#include <optional>

const QString PrinterLocalStorage::preferenceKey = QStringLiteral("kestro_local_printers");

namespace {

// One stored text as a saved printer; none for text that is not a JSON object
// or not a printer record.
std::optional<DiscoveredPrinter> readEntry(const QString& text)
{
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // object either, so the one test below covers both cases.
    const Json json = Json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    try {
        return DiscoveredPrinter::fromJson(json).copyWith({.isSaved = true});
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

QString entryOf(const DiscoveredPrinter& printer)
{
    return QString::fromStdString(printer.toJson().dump());
}

} // namespace

PrinterLocalStorage::PrinterLocalStorage(PreferencesStore& preferences)
    : _preferences(preferences)
{
}

QList<DiscoveredPrinter> PrinterLocalStorage::loadSavedPrinters() const
{
    QList<DiscoveredPrinter> printers;
    for (const QString& entry : _preferences.getStringList(preferenceKey).value_or(QStringList())) {
        if (const std::optional<DiscoveredPrinter> printer = readEntry(entry)) {
            printers.append(*printer);
        }
    }
    return printers;
}

QCoro::Task<> PrinterLocalStorage::savePrinter(DiscoveredPrinter printer)
{
    const DiscoveredPrinter stored = printer.copyWith({.isSaved = true, .lastSeen = QDateTime::currentDateTime()});
    bool isReplaced = false;
    // The callback also records whether the id was met. Only the first match is replaced: with ids
    // A, B, A, saving A changes the first entry and keeps the third printer.
    QStringList entries = _rewritten([&stored, &isReplaced](const DiscoveredPrinter& saved) {
        if (isReplaced || saved.id != stored.id) {
            return saved;
        }
        isReplaced = true;
        return stored;
    });
    if (!isReplaced) {
        entries.append(entryOf(stored));
    }
    co_await _write(entries);
}

QCoro::Task<> PrinterLocalStorage::removePrinter(QString id)
{
    // The return type is spelled out because the two branches return different types, which a
    // lambda cannot deduce.
    const QStringList entries = _rewritten([&id](const DiscoveredPrinter& saved) -> std::optional<DiscoveredPrinter> {
        if (saved.id == id) {
            return std::nullopt;
        }
        return saved;
    });
    co_await _write(entries);
}

// Every stored entry that reads as a printer as `change` makes it (none drops
// it); every other entry as it was, in its place.
QStringList PrinterLocalStorage::_rewritten(const EntryChange& change) const
{
    QStringList entries;
    for (const QString& entry : _preferences.getStringList(preferenceKey).value_or(QStringList())) {
        const std::optional<DiscoveredPrinter> saved = readEntry(entry);
        if (!saved) {
            entries.append(entry);
        } else if (const std::optional<DiscoveredPrinter> changed = change(*saved)) {
            entries.append(entryOf(*changed));
        }
    }
    return entries;
}

// Takes the list by value so that the coroutine owns it while the write is suspended.
QCoro::Task<> PrinterLocalStorage::_write(QStringList entries)
{
    try {
        co_await _preferences.setStringList(preferenceKey, entries);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [PrinterLocalStorage]: the saved printers were not written: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
}
