#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads the ESC/POS bytes the register sends to a printer back into what the
// paper shows: the printed lines, and the events a reader of the printout cares
// about. Bold, alignment, spacing and feeds leave no trace.
namespace EscPosReader {

enum class PrinterEvent {
    drawerKick, // ESC p
    cut,        // GS V
    image,      // GS v 0, a raster picture such as the logo
};

struct ControlEvent {
    PrinterEvent event;
    int linesBefore; // how many lines had printed when it came

    bool operator==(const ControlEvent&) const = default;
};

struct PrintedJob {
    QStringList lines; // each line fed, without its line feed; a blank line is ""
    QList<ControlEvent> events;

    bool kicksDrawer() const;
    bool isCut() const;
    // The lines, each ended by a line feed.
    QString text() const;
};

// Decodes one job. Text bytes are Latin-1, as the register encodes them. Throws
// std::runtime_error at a control byte or command the register never sends, or
// a command cut short, naming its offset.
PrintedJob read(const QByteArray& bytes);

// The jobs in one connection's bytes: each ends with its cut; what follows the
// last cut is one more job when it prints or kicks the drawer, else (a printer
// wake-up, say) it is dropped.
QList<QByteArray> splitJobs(const QByteArray& stream);
QList<PrintedJob> readJobs(const QByteArray& stream);

} // namespace EscPosReader
