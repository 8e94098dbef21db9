#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

// One line of a titled report section; its value is text (a number fails).
struct ReportSectionLine {
    QString label;
    QString value;
    bool isBold = false;

    static ReportSectionLine fromJson(const Json& json);

    bool operator==(const ReportSectionLine&) const = default;
};

// A titled section of an X or Z report, supplied by the back end.
struct ReportSection {
    QString title;
    QList<ReportSectionLine> lines;

    static ReportSection fromJson(const Json& json);

    bool operator==(const ReportSection&) const = default;
};
