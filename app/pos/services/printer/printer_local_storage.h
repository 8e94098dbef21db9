#pragma once

#include "pos/services/printer/models/discovered_printer.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PreferencesStore;

// The terminal's own saved printers, in the order first saved, one JSON text
// per printer under the preference "kestro_local_printers". An entry that does
// not read as a printer spares the rest: it is left out of every load and
// written back unchanged, in its place, by every save and removal.
class PrinterLocalStorage {
public:
    static const QString preferenceKey;

    // `preferences` must outlive the storage.
    explicit PrinterLocalStorage(PreferencesStore& preferences);

    // Every printer loaded is saved and online. Never fails.
    QList<DiscoveredPrinter> loadSavedPrinters() const;
    // Replaces the entry with the same id, else appends; the stored copy is
    // saved and seen now. A write that fails is logged, not reported.
    QCoro::Task<> savePrinter(DiscoveredPrinter printer);
    // Drops every entry with that id; a write that fails is logged, not reported.
    QCoro::Task<> removePrinter(QString id);

private:
    using EntryChange = std::function<std::optional<DiscoveredPrinter>(const DiscoveredPrinter&)>;

    QStringList _rewritten(const EntryChange& change) const;
    QCoro::Task<> _write(QStringList entries);

    PreferencesStore& _preferences;
};
