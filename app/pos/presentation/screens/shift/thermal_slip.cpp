/*
 * Derives what the paper slip shows from its stored fields: the labelled meta lines, the choice
 * between sections and rows, and the number of dashes in a rule.
 */
#include "pos/presentation/screens/shift/thermal_slip.h"

#include <cmath>

QList<ThermalSlipMetaLine> ThermalSlip::metaLines() const
{
    QString shift = QStringLiteral("#%1").arg(shiftId);
    if (isOffline) {
        shift += QStringLiteral(" (Offline)");
    }
    QList<ThermalSlipMetaLine> lines = {{QStringLiteral("Shift ID"), shift},
                                        {QStringLiteral("Date / Shift"), businessDate},
                                        {QStringLiteral("Generated At"), generatedAt},
                                        {QStringLiteral("Cashier"), cashier}};
    if (supervisor) {
        lines.append({QStringLiteral("Supervisor"), *supervisor});
    }
    lines.append({QStringLiteral("Terminal"), terminal});
    return lines;
}

bool ThermalSlip::showsSections() const
{
    return sections && !sections->isEmpty();
}

int ThermalSlip::dashCount(double width)
{
    // Rounds down, so a part period gets no dash: a width of 300 gives 37, and one of 7 gives 0.
    return width <= 0 ? 0 : static_cast<int>(std::floor(width / 8));
}
