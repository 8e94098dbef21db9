/*
 * Walks a printer job byte by byte, jumping over each ESC, GS and FS command by its length and
 * gathering the rest into lines. A wrong length would let parameters or picture dots through as
 * text.
 */
#include "e2e/printed_text.h"

namespace e2e {

namespace {

constexpr char escape = '\x1B';
constexpr char groupSeparator = '\x1D';
constexpr char fileSeparator = '\x1C';

// Past the end it reads 0, so a command cut short still gets a length.
int byteAt(const QByteArray& job, qsizetype index)
{
    return index < job.size() ? static_cast<unsigned char>(job[index]) : 0;
}

// How many bytes the ESC command at `start` takes, its own two included.
qsizetype escapeLength(const QByteArray& job, qsizetype start)
{
    switch (byteAt(job, start + 1)) {
    case '@':
    case '2':
        return 2;
    case 'p':
        return 5;
    default:
        return 3;
    }
}

// How many bytes the GS command at `start` takes, a raster picture's dots included.
qsizetype groupLength(const QByteArray& job, qsizetype start)
{
    switch (byteAt(job, start + 1)) {
    case 'L':
    case 'W':
        return 4;
    case 'V':
        // Cut modes from 65 up carry an extra feed byte.
        return byteAt(job, start + 2) >= 65 ? 4 : 3;
    case 'v': {
        // Sizes are low byte first: a width of 48 bytes and a height of 44, 1 (300 rows) skip 8 +
        // 14400 bytes.
        const qsizetype widthBytes = byteAt(job, start + 4) + 256 * byteAt(job, start + 5);
        const qsizetype height = byteAt(job, start + 6) + 256 * byteAt(job, start + 7);
        return 8 + widthBytes * height;
    }
    default:
        return 3;
    }
}

} // namespace

QStringList printedLines(const QByteArray& job)
{
    QStringList lines;
    QByteArray line;
    for (qsizetype at = 0; at < job.size();) {
        const char byte = job[at];
        if (byte == escape) {
            at += escapeLength(job, at);
        } else if (byte == groupSeparator) {
            at += groupLength(job, at);
        } else if (byte == fileSeparator) {
            at += 2;
        } else if (byte == '\n') {
            lines.append(QString::fromLatin1(line).trimmed());
            line.clear();
            ++at;
        } else {
            if (static_cast<unsigned char>(byte) >= 0x20) {
                line.append(byte);
            }
            ++at;
        }
    }
    // Blank lines inside the job are kept; an unfinished last line only if it holds text.
    if (!line.trimmed().isEmpty()) {
        lines.append(QString::fromLatin1(line).trimmed());
    }
    return lines;
}

bool kicksDrawer(const QByteArray& job)
{
    // The drawer's pin and pulse times, which follow these two bytes, do not matter.
    return job.contains(QByteArray("\x1B\x70", 2));
}

} // namespace e2e
