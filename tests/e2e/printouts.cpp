/*
 * Finds text in captured printer jobs, by waiting for a job that holds it or by picking one
 * captioned row.
 */
#include "e2e/printouts.h"

#include "capture_printers/escpos_reader.h"
#include "e2e/day.h"

namespace e2e {

QStringList printedAfter(Day& day, test::CapturePrinter& printer, qsizetype before, const QString& text)
{
    QStringList found;
    day.waitUntil(
        [&printer, before, &text, &found] {
            const QList<QByteArray> jobs = printer.jobs();
            // Each poll starts again from `before`, so jobs that arrive between polls are seen and
            // earlier ones never match.
            for (qsizetype job = before; job < jobs.size(); ++job) {
                const QStringList printed = EscPosReader::read(jobs.at(job)).lines;
                if (!printed.filter(text, Qt::CaseInsensitive).isEmpty()) {
                    found = printed;
                    return true;
                }
            }
            return false;
        },
        QStringLiteral("a printout with %1 on the printer at port %2").arg(text).arg(printer.port()));
    return found;
}

QString printedRow(const QStringList& lines, const QString& caption)
{
    QStringList found;
    for (const QString& line : lines) {
        if (line.trimmed().startsWith(caption)) {
            found.append(line);
        }
    }
    // The row comes back untrimmed; two matches count as none, so a doubled row cannot pass for
    // one.
    return found.size() == 1 ? found.first() : QString();
}

} // namespace e2e
