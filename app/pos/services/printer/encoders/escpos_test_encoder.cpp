/*
 * Builds two raw byte documents for checking a receipt printer: a diagnostic slip and a bare
 * drawer pulse. A SlipWriter gathers the slip in one byte buffer, with control commands going in
 * as they are and text passing through its Latin-1 check. The paper width chosen for the printer
 * drives the column count, the print area and the ruler, so all three have to agree. Printer modes
 * such as bold and alignment stay on until another command changes them, which is why the order of
 * calls matters. A text that cannot be encoded throws, and no partial slip is returned.
 */
#include "pos/services/printer/encoders/escpos_test_encoder.h"

#include "pos/services/printer/encoders/escpos_document.h"
#include "pos/services/printer/models/discovered_printer.h"

#include <array>

namespace EscPosTestEncoder {

namespace {

// Three lines printed one under another to show where the roll's columns fall. The digits and
// width texts are exactly as long as the line, so either one wrapping or stopping short of the
// edge reveals a wrong width setting.
struct Ruler {
    const char* marks;
    const char* digits;
    const char* width;
};

// The digits run to 32, matching the columns of mm58.
const Ruler narrowRuler{"....10....20....30....32", "12345678901234567890123456789012",
                        "[=== 32 COLS FULL ROLL WIDTH ==]"};
// The digits run to 64, matching the columns of mm80.
const Ruler wideRuler{"....10....20....30....40....48....56....64",
                      "1234567890123456789012345678901234567890123456789012345678901234",
                      "[=================== 64 COLS FULL ROLL WIDTH ==================]"};

// The slip's lines: what the receipt encoders fold is printed here as it is,
// so a character outside Latin-1 fails instead of printing "?".
class SlipWriter {
public:
    explicit SlipWriter(PrinterPaperWidth paperWidth)
        : _columns(paperWidth.columns())
    {
    }

    int columns() const { return _columns; }

    // Appends without the Latin-1 step, since that step strips control units and would damage a
    // command.
    void command(std::string_view command) { EscPos::append(_bytes, command); }

    // Ends the line itself, so an empty text gives a blank line. Nothing is cut or wrapped here;
    // fitting a text to the columns is the work of row().
    void line(const QString& text = {})
    {
        if (!text.isEmpty()) {
            _bytes.append(latin1(text));
        }
        command(EscPos::lineFeed);
    }

    void boldLine(const QString& text)
    {
        // Bold is a printer mode and not part of the text, so it must be switched off again or the
        // following lines print bold too.
        command(EscPos::boldOn);
        line(text);
        command(EscPos::boldOff);
    }

    void rule(QChar character) { line(QString(_columns, character)); }

    // A label cut one short of its room keeps a blank before the value; a
    // value that leaves no room prints alone, cut to the line.
    void row(const QString& label, const QString& value)
    {
        // Control units go before measuring, because they would count as columns here and then be
        // missing from the printed line.
        const QString visibleLabel = EscPos::withoutControlUnits(label);
        const QString visibleValue = EscPos::withoutControlUnits(value);
        const qsizetype room = _columns - visibleValue.size();
        if (room <= 0) {
            line(visibleValue.left(_columns));
            return;
        }
        // With 32 columns, "Rs. 1,450.00" takes 12 and leaves room for 20. "Item 1 (Classic
        // Burger)" has 23 characters, so it is cut to 19 and padded to 20. A label of exactly 20
        // stays whole and touches the value.
        const QString fitted = visibleLabel.size() > room ? visibleLabel.left(room - 1) : visibleLabel;
        line(fitted.leftJustified(room) + visibleValue);
    }

    // Moves the buffer out, so this must be the last call on the writer.
    QByteArray take() { return std::move(_bytes); }

private:
    static QByteArray latin1(const QString& text)
    {
        QString visible = EscPos::withoutControlUnits(text);
        // Both signs lie above 0xFF and would fail the check below, so they must be folded first.
        visible.replace(u'\u2022', u'-').replace(u'\u2014', u'-');
        for (const QChar unit : visible) {
            // toLatin1() does not report a character it cannot encode, so the check has to come
            // before it. A character beyond the basic plane is held as two surrogate units, both
            // above 0xFF, and fails as well.
            if (unit.unicode() > 0xFF) {
                throw SlipEncodingError("Contains characters outside Latin-1: " + text.toStdString());
            }
        }
        return visible.toLatin1();
    }

    QByteArray _bytes;
    int _columns;
};

// Must run before any text, because the reset discards modes set earlier.
void initialise(SlipWriter& slip, PrinterPaperWidth paperWidth)
{
    // The receipt's sequence without the cancel byte.
    for (const std::string_view command :
         {EscPos::initialise, EscPos::cancelKanji, EscPos::fontA, EscPos::noCharacterSpacing, EscPos::noLeftMargin}) {
        slip.command(command);
    }
    // These are the dot counts that PrinterPaperWidth::dots() gives for the same two widths.
    slip.command(paperWidth == PrinterPaperWidth::mm58 ? EscPos::printArea384 : EscPos::printArea576);
    slip.command(EscPos::defaultLineSpacing);
}

// Label and value rows about the printer under test. The address is free text from the printer
// record, so it is the value most likely to throw.
void printerRows(SlipWriter& slip, const DiscoveredPrinter& printer, const QDateTime& now)
{
    slip.row(QStringLiteral("Date/Time:"), EscPos::timeText(now, QStringLiteral("dd/MM/yyyy hh:mm:ss AP")));
    slip.row(QStringLiteral("Target IP:"), QStringLiteral("%1:%2").arg(printer.ipAddress).arg(printer.port));
    // The slip names the same operating system on every platform.
    slip.row(QStringLiteral("Host OS:"), QStringLiteral("MACOS"));
    slip.row(QStringLiteral("Transport:"), printer.transport.label());
    slip.row(QStringLiteral("Paper Mode:"), printer.paperWidth.label());
    // Latency is optional, and a printer just read from JSON has none, so the row is left out
    // instead of showing a made-up figure.
    if (printer.latencyMs) {
        slip.row(QStringLiteral("Ping Latency:"), QStringLiteral("%1ms (Socket OK)").arg(*printer.latencyMs));
    }
}

// Prints fixed samples whose look on paper is the test: type styles, the ruler for this roll, and
// rows with right-aligned amounts.
void calibration(SlipWriter& slip, const Ruler& ruler)
{
    slip.rule(u'-');
    slip.command(EscPos::alignLeft);
    slip.line(QStringLiteral("--- Font & Style Tests ---"));
    slip.line(QStringLiteral("Normal Font Size:             [VERIFIED]"));
    slip.boldLine(QStringLiteral("Bold Text Formatting:         [VERIFIED]"));
    slip.rule(u'-');
    slip.line(QStringLiteral("--- Column Calibration Ruler ---"));
    for (const char* text : {ruler.marks, ruler.digits, ruler.width}) {
        slip.line(QLatin1String(text));
    }
    slip.rule(u'-');
    slip.line(QStringLiteral("--- Tabular Figures Grid ---"));
    slip.row(QStringLiteral("Item 1 (Classic Burger)"), QStringLiteral("Rs. 1,450.00"));
    slip.row(QStringLiteral("Item 2 (French Fries)"), QStringLiteral("Rs. 450.00"));
    slip.row(QStringLiteral("Beverage (Cold Drink)"), QStringLiteral("Rs. 180.00"));
    slip.rule(u'-');
    slip.command(EscPos::boldOn);
    // The sum of the three sample rows: 1,450 + 450 + 180 = 2,080. Change it together with them.
    slip.row(QStringLiteral("Sample Subtotal:"), QStringLiteral("Rs. 2,080.00"));
    slip.command(EscPos::boldOff);
}

} // namespace

QByteArray generateTestSlip(const DiscoveredPrinter& printer, const QDateTime& now)
{
    // The same paper width goes to the writer and to initialise(); different ones would lay out
    // lines for one roll and set the print area of another.
    SlipWriter slip(printer.paperWidth);
    initialise(slip, printer.paperWidth);
    slip.command(EscPos::alignCentre);
    slip.command(EscPos::boldOn);
    slip.line(QStringLiteral("KESTRO POS"));
    slip.line(QStringLiteral("HARDWARE DIAGNOSTIC SLIP"));
    slip.command(EscPos::boldOff);
    slip.rule(u'=');
    slip.command(EscPos::alignLeft);
    printerRows(slip, printer, now);
    calibration(slip, printer.paperWidth == PrinterPaperWidth::mm58 ? narrowRuler : wideRuler);
    slip.rule(u'=');
    slip.command(EscPos::alignCentre);
    slip.line(QStringLiteral("*** HARDWARE VERIFICATION OK ***"));
    slip.line(QStringLiteral("Kestro POS - Multi-OS Thermal Engine"));
    // The feed comes before the cut so that the last printed lines have moved past the cutter.
    slip.command(EscPos::feedFiveLines);
    slip.command(EscPos::partialCut);
    return slip.take();
}

QByteArray generateCashDrawerKick()
{
    // Needs no SlipWriter, as there is no text and so no paper width to respect.
    QByteArray bytes;
    EscPos::append(bytes, EscPos::drawerPulse);
    return bytes;
}

} // namespace EscPosTestEncoder
