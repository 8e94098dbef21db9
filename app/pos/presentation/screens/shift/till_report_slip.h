#pragma once

#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"
#include "pos/presentation/screens/shift/thermal_slip.h"

#include <QString>

class TerminalConfigService;

enum class ReconciliationStatus { perfect, shortage, overage };

// What the report dialogs show of an X- or Z-report. The screen reads a
// variance below a hundredth either way as balanced, as it comes; the printed
// Z slip rounds it to the cent first and so has rules of its own.
namespace till_report_slip {

ReconciliationStatus statusOf(double cashVariance);
QString statusText(double cashVariance);
SlipColour colourOf(ReconciliationStatus status);

ThermalSlip forXReport(const XReportData& report, const TerminalConfigService& config);
ThermalSlip forZReport(const ZReportData& report, const TerminalConfigService& config);

} // namespace till_report_slip
