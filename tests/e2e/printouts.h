#pragma once

#include <QString>
#include <QStringList>

namespace test {
class CapturePrinter;
}

namespace e2e {

class Day;

// Reading back what the day's printers printed.

// The printed lines of the first job `printer` finishes after its `before`th
// that holds `text`: the dockets earlier sales printed on their own may come later.
QStringList printedAfter(Day& day, test::CapturePrinter& printer, qsizetype before, const QString& text);
// The printed line that starts with `caption`; empty when none or several do.
QString printedRow(const QStringList& lines, const QString& caption);

} // namespace e2e
