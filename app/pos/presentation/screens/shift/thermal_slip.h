#pragma once

#include "core/models/report_section.h"

#include <QList>
#include <QString>

#include <optional>

// The colour a slip value takes in place of its usual one.
enum class SlipColour { accentStrong, success, danger };

struct ThermalSlipRow {
    QString label;
    QString value; // already formatted
    bool isBold = false;
    std::optional<SlipColour> colour;

    bool operator==(const ThermalSlipRow&) const = default;
};

struct ThermalSlipMetaLine {
    QString label;
    QString value;

    bool operator==(const ThermalSlipMetaLine&) const = default;
};

// A till report as the on-screen paper slip shows it.
struct ThermalSlip {
    QString title;
    QString subtitle;
    QString storeName;
    QString branchLine;
    QString terminal;
    qint64 shiftId = 0;
    bool isOffline = false;
    QString cashier;
    std::optional<QString> supervisor;
    QString businessDate;
    QString generatedAt;
    QList<ThermalSlipRow> rows;
    std::optional<QList<ReportSection>> sections;
    QString footerNote;

    // "Shift ID", "Date / Shift", "Generated At", "Cashier", "Supervisor" when
    // there is one, "Terminal".
    QList<ThermalSlipMetaLine> metaLines() const;
    // The back end's sections replace the rows when there are any.
    bool showsSections() const;
    // Dashes of 4 with gaps, one per 8 points of width.
    static int dashCount(double width);

    bool operator==(const ThermalSlip&) const = default;
};
