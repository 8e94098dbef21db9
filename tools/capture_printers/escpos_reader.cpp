/*
 * Turns a printer byte stream into pieces, each with a length and an effect on the paper, and
 * builds everything else on that. One walker steps from piece to piece; read() uses it to gather
 * lines and events, and splitJobs() uses it to find the cuts. readJobs() splits first and then
 * reads each part, so the bytes are decoded more than once. A byte that cannot be understood
 * throws and ends the whole call, with no partial result.
 */
#include "capture_printers/escpos_reader.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

namespace EscPosReader {

namespace {

constexpr unsigned char lineFeedByte = 0x0A;
constexpr unsigned char cancel = 0x18;
constexpr unsigned char escape = 0x1B;
constexpr unsigned char fieldSeparator = 0x1C;
constexpr unsigned char groupSeparator = 0x1D;

// What one piece of the stream does to the paper.
enum class Effect {
    text,      // one printed byte
    none,      // a setting: bold, alignment, font, spacing, margins, print area
    lineFeed,  // prints the line
    printLine, // ESC d: prints what is buffered, then feeds
    reset,     // ESC @: forgets what is buffered
    drawerKick,
    cut,
    image,
};

struct Piece {
    qsizetype length;
    Effect effect;
};

// Being noreturn, it lets the functions below end in a failure without returning a value.
[[noreturn]] void fail(const std::string& what, qsizetype offset)
{
    throw std::runtime_error("ESC/POS: " + what + " at byte " + std::to_string(offset));
}

bool isControl(unsigned char byte)
{
    // The parameter is unsigned, so accented Latin-1 letters such as 0xE9 count as text and not as
    // negative numbers below 0x20.
    return byte < 0x20 || byte == 0x7F;
}

// Classifies the piece at a given offset. It keeps a reference to the bytes, which must outlive
// it.
class Stream {
public:
    explicit Stream(const QByteArray& bytes)
        : _bytes(bytes)
    {
    }

    // The byte at `offset`, which the command starting at `start` needs.
    unsigned char at(qsizetype offset, qsizetype start) const
    {
        // The error names where the command starts, not where the bytes run out. Callers also use
        // this purely as a bounds check and drop the value.
        if (offset >= _bytes.size()) {
            fail("command cut short", start);
        }
        return static_cast<unsigned char>(_bytes[offset]);
    }

    // The piece starting at `offset`.
    Piece pieceAt(qsizetype offset) const
    {
        const unsigned char byte = at(offset, offset);
        if (!isControl(byte)) {
            return {1, Effect::text};
        }
        switch (byte) {
        case lineFeedByte:
            return {1, Effect::lineFeed};
        case cancel:
            return {1, Effect::none};
        case fieldSeparator:
            if (at(offset + 1, offset) == '.') {
                return {2, Effect::none};
            }
            break;
        case escape:
            return _escapeAt(offset);
        case groupSeparator:
            return _groupAt(offset);
        default:
            break;
        }
        // Reached by every control byte not handled above, a carriage return (0x0D) among them,
        // and by a field separator without its dot. Guessing a length here would put all later
        // pieces out of step.
        fail("unknown control byte " + std::to_string(byte), offset);
    }

private:
    Piece _escapeAt(qsizetype offset) const
    {
        switch (at(offset + 1, offset)) {
        case '@':
            return {2, Effect::reset};
        case '2':
            return {2, Effect::none};
        case 'M':
        case ' ':
        case 'a':
        case 'E':
            // Checks that the parameter byte exists; its value does not matter, but its length
            // does, or it would be read as text.
            at(offset + 2, offset);
            return {3, Effect::none};
        case 'd':
            at(offset + 2, offset);
            return {3, Effect::printLine};
        case 'p':
            // Three parameter bytes follow the two of the command, so the last one is at offset +
            // 4.
            at(offset + 4, offset);
            return {5, Effect::drawerKick};
        default:
            fail("unknown ESC command", offset);
        }
    }

    Piece _groupAt(qsizetype offset) const
    {
        switch (at(offset + 1, offset)) {
        case 'L':
        case 'W':
            at(offset + 3, offset);
            return {4, Effect::none};
        case 'V':
            return _cutAt(offset);
        case 'v':
            return _imageAt(offset);
        default:
            fail("unknown GS command", offset);
        }
    }

    Piece _cutAt(qsizetype offset) const
    {
        // The mode byte decides the length: 0 and 1, as numbers or digits, end the command, while
        // the letters carry one more byte.
        switch (at(offset + 2, offset)) {
        case 0:
        case 1:
        case '0':
        case '1':
            return {3, Effect::cut};
        case 'A':
        case 'B':
        case 'a':
        case 'b':
        case 'g':
        case 'h':
            at(offset + 3, offset); // the feed before the cut
            return {4, Effect::cut};
        default:
            fail("unknown cut", offset);
        }
    }

    // GS v 0 m, the width in bytes and the height in dots (low byte first), the dots.
    Piece _imageAt(qsizetype offset) const
    {
        if (at(offset + 2, offset) != '0') {
            fail("unknown GS v command", offset);
        }
        // The shift binds tighter than the or: bytes 0x40 0x01 give 64 + 256 = 320.
        const qsizetype width = at(offset + 4, offset) | at(offset + 5, offset) << 8;
        const qsizetype height = at(offset + 6, offset) | at(offset + 7, offset) << 8;
        // Eight header bytes come before the dots: 48 bytes wide and 100 dots high makes 8 + 4800
        // = 4808. With a zero size the check below falls on the last header byte.
        const qsizetype length = 8 + width * height;
        at(offset + length - 1, offset);
        return {length, Effect::image};
    }

    const QByteArray& _bytes;
};

// Calls visit for each piece in order, after its full length has been checked. Every piece is at
// least one byte long, so the loop ends. Pieces before a bad one have already been visited when
// the exception comes.
void walk(const QByteArray& bytes, const std::function<void(qsizetype offset, const Piece& piece)>& visit)
{
    const Stream stream(bytes);
    for (qsizetype offset = 0; offset < bytes.size();) {
        const Piece piece = stream.pieceAt(offset);
        visit(offset, piece);
        offset += piece.length;
    }
}

} // namespace

static bool hasEvent(const QList<ControlEvent>& events, PrinterEvent kind)
{
    return std::any_of(events.cbegin(), events.cend(),
                       [kind](const ControlEvent& event) { return event.event == kind; });
}

bool PrintedJob::kicksDrawer() const
{
    return hasEvent(events, PrinterEvent::drawerKick);
}

bool PrintedJob::isCut() const
{
    return hasEvent(events, PrinterEvent::cut);
}

QString PrintedJob::text() const
{
    QString text;
    for (const QString& line : lines) {
        text += line + QLatin1Char('\n');
    }
    return text;
}

PrintedJob read(const QByteArray& bytes)
{
    PrintedJob job;
    // The line being built: text gathers here until something prints it.
    QByteArray buffered;
    const auto printBuffered = [&] {
        job.lines.append(QString::fromLatin1(buffered));
        buffered.clear();
    };
    // Only printed lines count, so a drawer kick in the middle of the second line records 1.
    const auto addEvent = [&](PrinterEvent event) { job.events.append({event, static_cast<int>(job.lines.size())}); };
    walk(bytes, [&](qsizetype offset, const Piece& piece) {
        switch (piece.effect) {
        case Effect::text:
            buffered.append(bytes[offset]);
            break;
        case Effect::none:
            break;
        case Effect::lineFeed:
            // Prints even when nothing is buffered, which is how a blank line arises; ESC d and a
            // cut add a line only if there is text.
            printBuffered();
            break;
        case Effect::printLine:
            if (!buffered.isEmpty()) {
                printBuffered();
            }
            break;
        case Effect::reset:
            buffered.clear();
            break;
        case Effect::drawerKick:
            addEvent(PrinterEvent::drawerKick);
            break;
        case Effect::cut:
            // The pending line is printed before the event is added, so "Total" followed by a cut
            // gives one line and a cut with one line before it.
            if (!buffered.isEmpty()) {
                printBuffered();
            }
            addEvent(PrinterEvent::cut);
            break;
        case Effect::image:
            addEvent(PrinterEvent::image);
            break;
        }
    });
    // Text left at the end without a feed still becomes a line.
    if (!buffered.isEmpty()) {
        printBuffered();
    }
    return job;
}

QList<QByteArray> splitJobs(const QByteArray& stream)
{
    QList<QByteArray> jobs;
    qsizetype start = 0;
    walk(stream, [&](qsizetype offset, const Piece& piece) {
        if (piece.effect == Effect::cut) {
            // The end lies past the whole cut command, including its feed byte, so the next job
            // starts on a fresh piece.
            const qsizetype end = offset + piece.length;
            jobs.append(stream.sliced(start, end - start));
            start = end;
        }
    });
    const QByteArray rest = stream.sliced(start);
    // Decoded only to see whether the tail leaves a trace. Any line counts, even a blank one, and
    // so does an image; settings alone, or an empty tail after a final cut, do not.
    const PrintedJob restJob = read(rest);
    if (!restJob.lines.isEmpty() || !restJob.events.isEmpty()) {
        jobs.append(rest);
    }
    return jobs;
}

QList<PrintedJob> readJobs(const QByteArray& stream)
{
    QList<PrintedJob> jobs;
    for (const QByteArray& job : splitJobs(stream)) {
        jobs.append(read(job));
    }
    return jobs;
}

} // namespace EscPosReader
