#pragma once

#include "core/models/menu_item.h"
#include "core/models/pos_settings_model.h"
#include "pos/services/printer/models/printer_topology_state.h"

#include <QList>

#include <qcoro/qcorotask.h>

class PrinterFailurePresenter;
class TerminalConfigService;

// What a print reads at the moment it runs: the terminal's printers and roles,
// the branch settings, the terminal and the menu. Each read answers with what
// is current then, so a re-paired terminal or a switched station prints with
// its own printers.
class PrintEnvironment {
public:
    virtual ~PrintEnvironment() = default;

    // The topology state, once its first load has finished.
    virtual QCoro::Task<PrinterTopologyState> topology() = 0;
    virtual PosSettingsModel settings() const = 0;
    virtual const TerminalConfigService& terminalConfig() const = 0;
    // The catalogue's items, by which kitchen lines find their station.
    virtual QList<MenuItem> menuItems() const = 0;
    virtual PrinterFailurePresenter& failurePresenter() = 0;
};
