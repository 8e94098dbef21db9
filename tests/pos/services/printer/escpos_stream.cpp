/*
 * Builds expected print streams from hex and text pieces, and checks encoder output against them
 * byte by byte or by its printed text. stream() joins the pieces in order; sameStream() finds the
 * first differing byte and shows the raw lines around it. printsLines() instead walks the stream
 * through commandLength(), drops the commands and looks for a run of whole lines. The two count
 * lines differently: the raw view splits at every 0A byte, even one inside a command, while the
 * printed view has already skipped those.
 */
#include "escpos_stream.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <sstream>

namespace test {

namespace {

constexpr int contextLines = 2;

// The length of the command starting at `offset`, or 0 for a printed byte.
qsizetype commandLength(const QByteArray& bytes, qsizetype offset)
{
    // Reads past the end give 0, so a command cut off at the end of the stream can still be
    // measured. The unsigned cast keeps a size byte such as 0x80 at 128, where a signed char would
    // make it negative.
    const auto at = [&bytes](qsizetype i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
    switch (at(offset)) {
    case 0x18: // CAN
        return 1;
    case 0x1C: // FS .
        return 2;
    case 0x1B: // ESC @, ESC 2, ESC p m t1 t2, and ESC with one parameter
        return at(offset + 1) == 0x40 || at(offset + 1) == 0x32 ? 2 : at(offset + 1) == 0x70 ? 5 : 3;
    case 0x1D: // GS L and GS W with two parameters, GS V with one, GS v 0 with its raster data
        if (at(offset + 1) == 0x76) {
            // Sizes come low byte first, the width in bytes and not dots: 30 00 10 00 means 48
            // bytes by 16 rows, so the command is 8 + 768 = 776 bytes long. Skipping the data
            // whole keeps an 0A in the logo from splitting a line.
            const qsizetype width = at(offset + 4) | at(offset + 5) << 8;
            const qsizetype height = at(offset + 6) | at(offset + 7) << 8;
            return 8 + width * height;
        }
        return at(offset + 1) == 0x56 ? 3 : 4;
    default:
        return 0;
    }
}

// The number, from 0, of the line that holds the byte at `offset`.
qsizetype lineAt(const QByteArray& bytes, qsizetype offset)
{
    return bytes.left(offset).count('\n');
}

// The column, from 1, of the byte at `offset` within its line.
qsizetype columnAt(const QByteArray& bytes, qsizetype offset)
{
    // At offset 0 the search would start from -1, which Qt takes as the last byte. With no feed
    // before the offset, lastIndexOf gives -1 and the line starts at 0.
    const qsizetype lineStart = offset == 0 ? 0 : bytes.lastIndexOf('\n', offset - 1) + 1;
    return offset - lineStart + 1;
}

QString printable(const QByteArray& bytes)
{
    QString text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += value >= 0x20 && value < 0x7F ? QChar(value) : QChar(u'.');
    }
    return text;
}

void describeLines(std::ostringstream& out, const char* title, const QByteArray& bytes, qsizetype aroundLine)
{
    out << title << ":\n";
    const QList<QByteArray> all = bytes.split('\n');
    const qsizetype first = std::max<qsizetype>(0, aroundLine - contextLines);
    const qsizetype last = std::min<qsizetype>(all.size() - 1, aroundLine + contextLines);
    for (qsizetype i = first; i <= last; ++i) {
        out << (i == aroundLine ? " > " : "   ") << i + 1 << " | " << all[i].toHex(' ').toUpper().toStdString()
            << "\n   " << std::string(std::to_string(i + 1).size(), ' ') << " | \"" << printable(all[i]).toStdString()
            << "\" (" << all[i].size() << " bytes)\n";
    }
}

} // namespace

Segment hex(const char* spacedHex)
{
    return {QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""))};
}

Segment line(const char* text)
{
    return {QByteArray(text) + '\n'};
}

QByteArray stream(std::initializer_list<Segment> segments)
{
    QByteArray bytes;
    for (const Segment& segment : segments) {
        bytes += segment.bytes;
    }
    return bytes;
}

QList<QByteArray> printedLines(const QByteArray& stream)
{
    QByteArray text;
    qsizetype i = 0;
    while (i < stream.size()) {
        const qsizetype length = commandLength(stream, i);
        if (length == 0) {
            text += stream[i];
            ++i;
        }
        i += length;
    }
    // The split leaves an empty last entry when the text ends with a line feed.
    return text.split('\n');
}

::testing::AssertionResult printsLines(const QByteArray& stream, std::initializer_list<const char*> lines)
{
    const QList<QByteArray> printed = printedLines(stream);
    const QList<QByteArray> wanted(lines.begin(), lines.end());
    for (qsizetype start = 0; start + wanted.size() <= printed.size(); ++start) {
        if (printed.mid(start, wanted.size()) == wanted) {
            return ::testing::AssertionSuccess();
        }
    }
    std::ostringstream out;
    out << "these lines are not printed together:\n";
    for (const QByteArray& line : wanted) {
        out << "  \"" << line.toStdString() << "\"\n";
    }
    out << "printed:\n";
    for (const QByteArray& line : printed) {
        out << "  \"" << printable(line).toStdString() << "\"\n";
    }
    return ::testing::AssertionFailure() << out.str();
}

::testing::AssertionResult sameStream(const QByteArray& actual, const QByteArray& expected)
{
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // When one stream is the beginning of the other, the mismatch lies at the shorter one's end,
    // so the offset may equal a size.
    const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const qsizetype offset = mismatch.first - actual.begin();
    std::ostringstream out;
    const qsizetype line = lineAt(expected, offset);
    out << "streams differ at byte " << offset << ", line " << line + 1 << " column " << columnAt(expected, offset)
        << " (" << actual.size() << " bytes printed, " << expected.size() << " expected)\n";
    describeLines(out, "expected", expected, line);
    describeLines(out, "actual", actual, lineAt(actual, offset));
    return ::testing::AssertionFailure() << out.str();
}

} // namespace test
