#pragma once

#include "core/state/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ProviderContainer;
class QWidget;

// How the sign-in screens reach screens and sheets that are built elsewhere: each
// is an entry of the provider container that the screen's own code fills, and
// that tests override. Until filled, a page entry gives a page saying that the
// screen is not in this build, and a sheet entry says so in a notice.
struct PageEntry {
    std::function<QWidget*(ProviderContainer& container)> make;
};

struct SheetEntry {
    // Opens the sheet over `context`'s screen; completes when it closes.
    std::function<QCoro::Task<>(QWidget* context)> show;
};

extern const Provider<PageEntry> registerScreenEntry;
extern const Provider<PageEntry> shiftGateScreenEntry;
extern const Provider<SheetEntry> stationSelectorSheetEntry;
extern const Provider<SheetEntry> printerSettingsSheetEntry;
