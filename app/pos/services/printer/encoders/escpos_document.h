#pragma once

#include "pos/services/printer/models/printer_enums.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string_view>

// The ESC/POS commands the register sends, and nothing else: no code page, no
// character size, no right justification, no underline, no barcode.
namespace EscPos {

using namespace std::string_view_literals;

inline constexpr std::string_view initialise = "\x1B\x40"sv;
inline constexpr std::string_view cancel = "\x18"sv;
inline constexpr std::string_view cancelKanji = "\x1C\x2E"sv;
inline constexpr std::string_view fontA = "\x1B\x4D\x00"sv;
inline constexpr std::string_view noCharacterSpacing = "\x1B\x20\x00"sv;
inline constexpr std::string_view noLeftMargin = "\x1D\x4C\x00\x00"sv;
inline constexpr std::string_view printArea384 = "\x1D\x57\x80\x01"sv;
inline constexpr std::string_view printArea576 = "\x1D\x57\x40\x02"sv;
inline constexpr std::string_view defaultLineSpacing = "\x1B\x32"sv;
inline constexpr std::string_view alignLeft = "\x1B\x61\x00"sv;
inline constexpr std::string_view alignCentre = "\x1B\x61\x01"sv;
inline constexpr std::string_view boldOn = "\x1B\x45\x01"sv;
inline constexpr std::string_view boldOff = "\x1B\x45\x00"sv;
inline constexpr std::string_view lineFeed = "\x0A"sv;
inline constexpr std::string_view feedOneLine = "\x1B\x64\x01"sv;
inline constexpr std::string_view feedFiveLines = "\x1B\x64\x05"sv;
inline constexpr std::string_view partialCut = "\x1D\x56\x01"sv;
// Connector pin 2, 25 × 2 ms on, 250 × 2 ms off.
inline constexpr std::string_view drawerPulse = "\x1B\x70\x00\x19\xFA"sv;
// Followed by the width in bytes and the height in dots, each low byte first.
inline constexpr std::string_view rasterImage = "\x1D\x76\x30\x00"sv;

void append(QByteArray& bytes, std::string_view command);

// The UTF-16 units from 00 to 1F except the line feed 0A, and 7F: they never
// reach the printer, so that nothing a customer or cashier types can command it.
constexpr bool isControlUnit(char16_t unit)
{
    return (unit < 0x20 && unit != u'\n') || unit == 0x7F;
}

// Text as printed, control units removed. Line widths are measured on this text.
QString withoutControlUnits(const QString& text);

// A time in a Qt date pattern, with English AM/PM ("AP") whatever the
// system's locale says.
QString timeText(const QDateTime& time, const QString& pattern);

} // namespace EscPos

// One document being written for a paper width: the shared line builders
// bound to the document's bytes and its column count W.
class EscPosDocument {
public:
    // `extraBytes`: room for bytes beyond the text, such as a logo block.
    explicit EscPosDocument(PrinterPaperWidth paperWidth, qsizetype extraBytes = 0);

    int columns() const { return _columns; }
    bool isNarrow() const { return _isNarrow; }

    void command(std::string_view command);
    void bytes(const QByteArray& bytes);
    void hardwareInit();
    void line(const QString& text = {});
    void boldLine(const QString& text);
    void rule(QChar character);
    void row(const QString& label, const QString& value);
    void boldRow(const QString& label, const QString& value);
    // The end of every document: five lines fed, then a partial cut.
    void feedAndCut();

    QByteArray take();

private:
    QByteArray _bytes;
    int _columns;
    bool _isNarrow;
};
