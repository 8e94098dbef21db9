/*
 * Builds titled report sections from JSON; the section reader hands ReportSectionLine::fromJson to
 * readObjectList for the entries under "lines", so the format of a line is defined in one place.
 */
#include "core/models/report_section.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

ReportSectionLine ReportSectionLine::fromJson(const Json& json)
{
    ReportSectionLine line;
    line.label = readString(json, "label");
    line.value = readString(json, "value");
    line.isBold = readBool(json, "is_bold");
    return line;
}

ReportSection ReportSection::fromJson(const Json& json)
{
    ReportSection section;
    section.title = readString(json, "title");
    section.lines = readObjectList<ReportSectionLine>(json, "lines", ReportSectionLine::fromJson);
    return section;
}
