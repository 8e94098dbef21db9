/*
 * Turns receipt and kitchen docket payloads into the ESC/POS bytes for a thermal printer. Each
 * generate function creates an EscPosDocument, runs the append helpers in print order and takes
 * the finished bytes. Alignment and bold are printer state that carries over from one helper to
 * the next, so moving a helper can change how its neighbours print. Lines and rows end up in
 * appendEncoded, which drops control units and folds typographic characters to plain ones.
 */
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"

#include "core/constants/order_statuses.h"
#include "core/constants/tenders.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/money.h"
#include "pos/services/printer/encoders/escpos_document.h"
#include "pos/services/printer/models/kitchen_docket_payload.h"
#include "pos/services/printer/models/receipt_print_payload.h"

#include <QRegularExpression>
#include <QStringBuilder>

#include <algorithm>
#include <array>

namespace EscPosReceiptEncoder {

namespace {

// Footer pieces the back end adds by default; a receipt never prints them.
const std::array<QLatin1String, 2> defaultThanks{
    QLatin1String("Thank you for dining with us!"),
    QLatin1String("Thank you for your visit!"),
};

// Writes the printer bytes of one unit at `out` and returns the position after them.
char* writeFolded(char* out, char16_t unit)
{
    // The fullwidth forms lie at a fixed distance from ASCII: U+FF21, the fullwidth A, less 0xFEE0
    // is 0x41, the plain A.
    constexpr char16_t fullwidthFirst = 0xFF01;
    constexpr char16_t fullwidthLast = 0xFF5E;
    constexpr char16_t fullwidthOffset = 0xFEE0;
    if (unit >= fullwidthFirst && unit <= fullwidthLast) {
        *out++ = static_cast<char>(unit - fullwidthOffset);
        return out;
    }
    switch (unit) {
    case u'\u2013': // en dash
    case u'\u2014': // em dash
    case u'\u2022': // bullet
        *out++ = '-';
        return out;
    case u'\u2018':
    case u'\u2019':
        *out++ = '\'';
        return out;
    case u'\u201C':
    case u'\u201D':
        *out++ = '"';
        return out;
    case u'\u2026': // ellipsis
        // The one fold that writes three bytes; widestFold in appendEncoded must not be smaller
        // than the longest fold here.
        return std::fill_n(out, 3, '.');
    case u'\u3000': // ideographic space
        *out++ = ' ';
        return out;
    case u'\u3001':
        *out++ = ',';
        return out;
    case u'\u3002':
        *out++ = '.';
        return out;
    case u'\u300C':
    case u'\u300E':
    case u'\u3010':
        *out++ = '[';
        return out;
    case u'\u300D':
    case u'\u300F':
    case u'\u3011':
        *out++ = ']';
        return out;
    // A character beyond U+FFFF arrives as two UTF-16 units, both above FF, and so prints as two
    // question marks.
    default:
        // No code page is selected: 80 to FF print in the printer's own.
        *out++ = unit <= 0xFF ? static_cast<char>(unit) : '?';
        return out;
    }
}

// Appends the printer bytes of the text's visible units in place, without an
// intermediate copy: receipts are built on every sale.
void appendEncoded(QByteArray& bytes, QStringView text)
{
    // The buffer first grows to the worst case, is filled through a raw pointer and is then cut
    // back to what was written. A text of ten units makes room for 30 bytes and, if it is plain
    // ASCII, keeps ten. The pointer is taken after the resize, which may move the data.
    constexpr qsizetype widestFold = 3;
    const qsizetype start = bytes.size();
    bytes.resize(start + widestFold * text.size());
    char* const begin = bytes.data() + start;
    char* out = begin;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit >= 0x20 && unit < 0x7F) {
            *out++ = static_cast<char>(unit);
        } else if (!EscPos::isControlUnit(unit)) {
            // A line feed does not count as a control unit, so it passes through here unchanged
            // and breaks the line within a text.
            out = writeFolded(out, unit);
        }
    }
    bytes.resize(start + (out - begin));
}

// Shares its name with the money namespace. A name before :: is not looked up among functions, so
// money::formatNoDecimals below still reaches the namespace.
QString money(double amount)
{
    return CurrencyFormatter::format(amount);
}

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// Unlike isBlank this does not trim: a text of blanks counts as present and gets its line.
bool isEmpty(const std::optional<QString>& text)
{
    return !text || text->isEmpty();
}

// The non-empty pieces of a trimmed multi-line text, split at LF or CR LF.
QStringList messageLines(const std::optional<QString>& message)
{
    if (isBlank(message)) {
        return {};
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    // Empty pieces are skipped, but a line of blanks between two others is kept, since the trim
    // touches just the ends of the whole message.
    return message->trimmed().split(lineBreak, Qt::SkipEmptyParts);
}

void appendStart(EscPosDocument& doc, const ReceiptPrintPayload& payload, bool openDrawer, bool printLogo)
{
    doc.command(EscPos::initialise);
    // The pulse goes before anything prints; a guest check never opens the drawer.
    if (openDrawer && !payload.isProvisional) {
        doc.command(EscPos::drawerPulse);
    }
    doc.command(EscPos::cancel);
    doc.command(EscPos::cancelKanji);
    doc.command(EscPos::fontA);
    doc.command(EscPos::noCharacterSpacing);
    doc.command(EscPos::noLeftMargin);
    doc.command(doc.isNarrow() ? EscPos::printArea384 : EscPos::printArea576);
    doc.command(EscPos::defaultLineSpacing);
    // The logo goes out untouched by the text folding, so its bytes must already be complete
    // printer commands.
    if (printLogo && payload.logoBytes && !payload.logoBytes->isEmpty()) {
        doc.bytes(*payload.logoBytes);
        doc.command(EscPos::lineFeed);
        doc.command(EscPos::initialise);
        doc.command(EscPos::cancelKanji);
    }
}

void appendStoreHeader(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    doc.command(EscPos::alignCentre);
    // The store name has no check for being empty; without one the header opens with a blank line.
    doc.boldLine(payload.storeName);
    if (!isEmpty(payload.branchName)) {
        doc.boldLine(*payload.branchName);
    }
    if (!isEmpty(payload.address)) {
        doc.line(*payload.address);
    }
    if (!isEmpty(payload.telephone)) {
        doc.line(QStringLiteral("Tel: ") + *payload.telephone);
    }
    for (const QString& piece : messageLines(payload.headerMessage)) {
        doc.line(piece);
    }
    doc.line();
}

// A refund takes precedence over tax in choosing the mark. The net total is compared with 0.01 so
// that a rounding remainder does not make a full refund partial: 0.004 left over prints as full,
// 0.02 as partial.
QString documentMark(const ReceiptPrintPayload& payload)
{
    if (payload.refundedAmount > 0) {
        return payload.netTotal > 0.01 ? QStringLiteral("*** PARTIAL REFUND RECEIPT ***")
                                       : QStringLiteral("*** FULL REFUND RECEIPT ***");
    }
    if (payload.taxAmount > 0.001) {
        return QStringLiteral("*** FINAL TAX INVOICE ***");
    }
    return QStringLiteral("*** FINAL INVOICE ***");
}

void appendDocumentMarks(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    // The marks print centred because appendStoreHeader left the printer in that alignment.
    doc.command(EscPos::boldOn);
    // The duplicate mark is added above the document's own mark and does not replace it.
    if (payload.isReprint) {
        doc.line(QStringLiteral("*** DUPLICATE COPY ***"));
    }
    if (payload.isProvisional) {
        doc.line(QStringLiteral("*** PROVISIONAL BILL / GUEST CHECK ***"));
        doc.line(QStringLiteral("*** NOT A VALID TAX RECEIPT ***"));
    } else {
        doc.line(documentMark(payload));
    }
    doc.command(EscPos::boldOff);
    doc.rule(u'=');
}

QString paymentStatusText(const ReceiptPrintPayload& payload)
{
    if (payload.isProvisional) {
        return QStringLiteral("UNPAID");
    }
    // The status is lowered before it is compared, so its case does not matter. One that matches
    // none of the constants prints as UNPAID.
    const QString status = payload.paymentStatus.toLower();
    if (status == PaymentStatuses::paid) {
        return QStringLiteral("PAID");
    }
    if (status == PaymentStatuses::refunded) {
        return QStringLiteral("REFUNDED");
    }
    if (status == PaymentStatuses::partiallyRefunded) {
        return QStringLiteral("PARTIALLY REFUNDED");
    }
    if (status == PaymentStatuses::voided) {
        return QStringLiteral("VOIDED");
    }
    return QStringLiteral("UNPAID");
}

void appendOrderInformation(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    // This alignment also holds for the item table, the totals and the payment section, which set
    // none of their own.
    doc.command(EscPos::alignLeft);
    doc.row(payload.isProvisional ? QStringLiteral("Order ID:") : QStringLiteral("Invoice #:"), payload.orderNumber);
    // With AP in the pattern, hh counts in twelve hours: 15:05 prints as 03:05 PM.
    doc.row(QStringLiteral("Date / Time:"), EscPos::timeText(payload.date, QStringLiteral("dd/MM/yyyy hh:mm AP")));
    if (!isEmpty(payload.branchName)) {
        doc.row(QStringLiteral("Branch:"), *payload.branchName);
    }
    if (!isEmpty(payload.terminalName)) {
        doc.row(QStringLiteral("POS ID:"), *payload.terminalName);
    }
    QString orderType = payload.orderType.toUpper();
    if (!isEmpty(payload.tableNumber)) {
        orderType += QStringLiteral(" (Table: %1)").arg(*payload.tableNumber);
    }
    doc.row(QStringLiteral("Order Type:"), orderType);
    // Both texts go into a single arg call, so a "%2" inside the payment method is not taken for a
    // place marker.
    doc.row(QStringLiteral("Payment:"),
            QStringLiteral("%1 (%2)").arg(payload.paymentMethod.toUpper(), paymentStatusText(payload)));
    doc.row(QStringLiteral("Cashier:"), payload.cashierName);
    if (!isWalkInCustomer(payload.customerName)) {
        QString customer = payload.customerName;
        // A missing phone counts as a dummy, so the value read below is there.
        if (!isDummyPhone(payload.customerPhone)) {
            customer += QStringLiteral(" (%1)").arg(*payload.customerPhone);
        }
        doc.row(QStringLiteral("Customer:"), customer);
    }
    if (!isEmpty(payload.businessNtn)) {
        doc.row(QStringLiteral("NTN:"), *payload.businessNtn);
    }
    if (!isEmpty(payload.businessStrn)) {
        doc.row(QStringLiteral("STRN:"), *payload.businessStrn);
    }
    doc.rule(u'-');
}

QString itemHeading(const EscPosDocument& doc)
{
    if (doc.isNarrow()) {
        // The narrow heading has no price column, to match appendItemLine, which prints just the
        // line total on narrow paper.
        return QStringLiteral("QTY ITEM                   TOTAL");
    }
    // The four widths add up to the column count: with 48 columns they are 5, 20, 11 and 12.
    return QStringLiteral("QTY").leftJustified(5) + QStringLiteral("ITEM").leftJustified(doc.columns() - 28)
        + QStringLiteral("PRICE").rightJustified(11) + QStringLiteral("TOTAL").rightJustified(12);
}

// An amount right-aligned in its column, always after at least one blank: an
// amount wider than its column (Rs. 1,000.00 and up) would otherwise run into
// the text before it.
QString moneyColumn(double amount, qsizetype width)
{
    const QString text = money(amount);
    // At width 11, "Rs. 950.00" has 10 characters and is padded to 11, while "Rs. 1,000.00" has 12
    // and takes 13 with its leading blank.
    return text.rightJustified(std::max(width, text.size() + 1));
}

// The quantity, name and money columns of one line; a name too long for its
// room goes on a line of its own above the figures. A text longer than its
// column is never cut: the line grows instead.
void appendItemLine(EscPosDocument& doc, const ReceiptItemPayload& item)
{
    // Control units are removed before measuring; otherwise units that do not print would count
    // towards the width and shift the figures.
    const QString name = EscPos::withoutControlUnits(item.name);
    const QString quantity = (QString::number(item.quantity) + u'x').leftJustified(doc.isNarrow() ? 4 : 5);
    const QString figures = doc.isNarrow() ? moneyColumn(item.lineTotal, 11)
                                           : moneyColumn(item.unitPrice, 11) % moneyColumn(item.lineTotal, 12);
    // With 48 columns, a quantity of 5 and figures of 23 leave room for 20: a name of 20 units
    // shares the line and one of 21 goes above it. Very wide figures can make the room negative,
    // which also sends the name to its own line.
    const qsizetype room = doc.columns() - quantity.size() - figures.size();
    if (name.size() > room) {
        doc.line(name);
        // The indented quantity is padded up to the figures, so that they end in the same column
        // as on a one-line item.
        doc.line(QString(QStringLiteral("  ") % quantity).leftJustified(doc.columns() - figures.size()) % figures);
    } else {
        doc.line(quantity % name.leftJustified(room) % figures);
    }
}

void appendItemDetails(EscPosDocument& doc, const ReceiptItemPayload& item)
{
    for (const QString& option : item.options) {
        doc.line(QStringLiteral("     + ") + option);
    }
    if (!isEmpty(item.comment)) {
        doc.line(QStringLiteral("     Note: ") + *item.comment);
    }
    if (item.refundedQuantity > 0) {
        // One of three returned prints both counts; three of three, or more, prints the form
        // without counts.
        doc.line(item.refundedQuantity < item.quantity
                     ? QStringLiteral("     [RETURNED: %1 of %2]").arg(item.refundedQuantity).arg(item.quantity)
                     : QStringLiteral("     [RETURNED / REFUNDED]"));
    }
}

void appendItemTable(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    doc.line(itemHeading(doc));
    doc.rule(u'-');
    for (const ReceiptItemPayload& item : payload.items) {
        appendItemLine(doc, item);
        appendItemDetails(doc, item);
    }
}

QString taxLabel(const ReceiptPrintPayload& payload)
{
    QString label;
    // A given title wins over the rate, and the colon is added just where the title lacks one, so
    // "GST" and "GST:" print alike.
    if (payload.taxTitle) {
        label = *payload.taxTitle;
    } else if (payload.taxRate > 0) {
        // The last percent sign has no digit after it, so arg leaves it as text.
        label = QStringLiteral("Sales Tax (%1%)").arg(money::formatNoDecimals(payload.taxRate));
    } else {
        label = QStringLiteral("Sales Tax");
    }
    return label.endsWith(u':') ? label : label + u':';
}

void appendTotals(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    doc.rule(u'-');
    doc.row(QStringLiteral("Subtotal:"), money(payload.subtotal));
    if (payload.discount > 0) {
        doc.row(QStringLiteral("Discount:"), QStringLiteral("- ") + money(payload.discount));
    }
    // A provisional bill has no tax row among its totals; its tax appears per payment method in
    // appendProvisionalEstimate.
    if (payload.taxAmount > 0 && !payload.isProvisional) {
        doc.row(taxLabel(payload), money(payload.taxAmount));
    }
    if (payload.posFee > 0) {
        doc.row(QStringLiteral("POS Service Fee:"), money(payload.posFee));
    }
    // A refund moves the original total above the double rule and gives the bold line to the net
    // total. With 1,000 paid and 300 refunded, both stand above, and below comes netTotal as the
    // payload gives it, since nothing is subtracted here.
    const bool isRefunded = payload.refundedAmount > 0;
    if (isRefunded) {
        doc.row(QStringLiteral("Total (Original):"), money(payload.total));
        doc.row(QStringLiteral("Total Refunded:"), QStringLiteral("- ") + money(payload.refundedAmount));
    }
    doc.rule(u'=');
    if (isRefunded) {
        doc.boldRow(QStringLiteral("NET REVISED TOTAL:"), money(payload.netTotal));
    } else {
        doc.boldRow(QStringLiteral("TOTAL DUE:"), money(payload.total));
    }
}

void appendPayment(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    doc.rule(u'-');
    doc.row(QStringLiteral("Payment Mode:"), payload.paymentMethod.toUpper());
    // The test is for containing, not equality, so a combined method that includes the cash tender
    // also shows the amount tendered. Other methods end the section here, without a change line.
    if (!payload.paymentMethod.toLower().contains(Tenders::cash)) {
        return;
    }
    doc.row(QStringLiteral("Amount Tendered:"), money(payload.amountTendered));
    if (payload.change > 0) {
        doc.boldRow(QStringLiteral("CHANGE DUE:"), money(payload.change));
    }
}

// The estimate function fills these fields by position, so their order must stay tax, then total.
struct TaxEstimate {
    double tax = 0;
    double total = 0;
};

// The POS fee is part of neither estimate.
TaxEstimate estimate(double base, double ratePercent, bool isInclusive)
{
    if (isInclusive) {
        // The base already holds the tax, so the tax is taken out of it: 1,160 at 16 percent gives
        // 1,160 * 16 / 116 = 160, and the total stays 1,160.
        return {base * ratePercent / (ratePercent + 100), base};
    }
    // Here the tax comes on top: 1,000 at 16 percent gives 160 and a total of 1,160.
    const double tax = base * ratePercent / 100;
    return {tax, base + tax};
}

void appendEstimateBlock(EscPosDocument& doc, const QString& heading, const TaxEstimate& estimate)
{
    doc.boldLine(heading);
    doc.row(QStringLiteral("  Sales Tax:"), money(estimate.tax));
    doc.boldRow(QStringLiteral("  Estimated Total:"), money(estimate.total));
}

void appendProvisionalEstimate(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    // A discount above the subtotal gives a base of zero, which keeps the estimated tax and total
    // from going negative.
    const double base = std::max(0.0, payload.subtotal - payload.discount);
    const double cashRate = payload.cashTaxRate;
    const double cardRate = payload.cardTaxRate;
    doc.rule(u'=');
    doc.command(EscPos::alignCentre);
    doc.boldLine(QStringLiteral("PAYMENT ESTIMATE & TAX BREAKDOWN"));
    doc.rule(u'-');
    doc.command(EscPos::alignLeft);
    appendEstimateBlock(doc, QStringLiteral("[ CASH PAYMENT (%1% Tax) ]").arg(money::formatNoDecimals(cashRate)),
                        estimate(base, cashRate, payload.isTaxInclusive));
    doc.rule(u'.');
    appendEstimateBlock(doc, QStringLiteral("[ CARD / DIGITAL (%1% Tax) ]").arg(money::formatNoDecimals(cardRate)),
                        estimate(base, cardRate, payload.isTaxInclusive));
}

void appendFiscalBlock(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    if (isEmpty(payload.fiscalInvoiceNumber)) {
        return;
    }
    doc.rule(u'-');
    // Left alignment is not restored afterwards, because appendFooter centres its own lines.
    doc.command(EscPos::alignCentre);
    doc.boldLine(QStringLiteral("PRA FISCAL INVOICE"));
    doc.line(QStringLiteral("FBR/PRA Inv #: ") + *payload.fiscalInvoiceNumber);
}

void appendFooter(EscPosDocument& doc, const ReceiptPrintPayload& payload)
{
    doc.rule(u'=');
    doc.command(EscPos::alignCentre);
    for (const QString& piece : messageLines(payload.footerMessage)) {
        // The match is exact and made line by line: a default sentence with other words on its
        // line, or in another case, still prints.
        if (std::find(defaultThanks.begin(), defaultThanks.end(), piece) == defaultThanks.end()) {
            doc.line(piece);
        }
    }
    doc.line(QStringLiteral("Powered by KESTRO POS"));
    doc.feedAndCut();
}

void appendDocketHeader(EscPosDocument& doc, const KitchenDocketPayload& docket)
{
    doc.command(EscPos::alignCentre);
    // Bold stays on for the reprint warning, its rule, the title and the station, then goes off
    // before the double rule.
    doc.command(EscPos::boldOn);
    if (docket.isReprint) {
        doc.line(QStringLiteral("*** DUPLICATE / REPRINT ***"));
        doc.line(QStringLiteral("*** DO NOT RE-PREP ***"));
        doc.rule(u'-');
    }
    doc.line(QStringLiteral("*** KITCHEN TICKET ***"));
    doc.line(QStringLiteral("STATION: ") + docket.stationName.toUpper());
    doc.command(EscPos::boldOff);
    doc.rule(u'=');
    doc.command(EscPos::alignLeft);
    doc.command(EscPos::boldOn);
    doc.line(QStringLiteral("ORDER: ") + docket.orderNumber);
    QString type = QStringLiteral("TYPE: ") + docket.orderType.toUpper();
    if (!isEmpty(docket.tableNumber)) {
        type += QStringLiteral("   TBL: ") + *docket.tableNumber;
    }
    doc.line(type);
    doc.command(EscPos::boldOff);
    // The round sits on the value side because appendTwoColRow shortens the label, here the time,
    // when the two do not fit.
    doc.row(QStringLiteral("Time: ") + EscPos::timeText(docket.printTime, QStringLiteral("hh:mm:ss AP")),
            QStringLiteral("Round: #%1").arg(docket.roundNumber));
    doc.rule(u'=');
}

void appendDocketItem(EscPosDocument& doc, const KitchenDocketItemPayload& item)
{
    // The name goes in last, so a place marker typed into it is not replaced by the quantity.
    doc.boldLine(QStringLiteral("[ %1x ]  %2").arg(item.quantity).arg(item.name.toUpper()));
    for (const QString& option : item.options) {
        doc.line(QStringLiteral("    * ") + option);
    }
    if (!isEmpty(item.comment)) {
        doc.boldLine(QStringLiteral("    >> NOTE: ") + *item.comment);
    }
    doc.command(EscPos::feedOneLine);
}

} // namespace

// Writes the set-up that appendStart sends command by command for receipts, without the drawer
// pulse and the logo. A change to one of the two leaves receipts and dockets starting differently.
void appendHardwareInit(QByteArray& bytes, bool isNarrowPaper)
{
    for (const std::string_view command : {EscPos::initialise, EscPos::cancel, EscPos::cancelKanji, EscPos::fontA,
                                           EscPos::noCharacterSpacing, EscPos::noLeftMargin}) {
        EscPos::append(bytes, command);
    }
    EscPos::append(bytes, isNarrowPaper ? EscPos::printArea384 : EscPos::printArea576);
    EscPos::append(bytes, EscPos::defaultLineSpacing);
}

void appendLine(QByteArray& bytes, const QString& text)
{
    // An empty text adds no bytes of its own, so the call comes down to the bare line feed that
    // makes a blank line.
    if (!text.isEmpty()) {
        appendEncoded(bytes, text);
    }
    EscPos::append(bytes, EscPos::lineFeed);
}

void appendRule(QByteArray& bytes, int columns, QChar character)
{
    // The character should fold to a single byte, or the rule outgrows the paper: an ellipsis
    // would print three dots for each column.
    appendLine(bytes, QString(columns, character));
}

void appendTwoColRow(QByteArray& bytes, const QString& left, const QString& right, int columns)
{
    // Both sides lose their control units before they are measured, so the blanks between them are
    // counted from what prints.
    const QString label = EscPos::withoutControlUnits(left);
    const QString value = EscPos::withoutControlUnits(right);
    // Written straight into the bytes, blanks and all: rows are most of every document.
    if (value.size() >= columns) {
        // A value as wide as the paper leaves the label no room, so the label is dropped. At 32
        // columns a value of 40 units prints its first 32.
        appendEncoded(bytes, QStringView(value).left(columns));
    } else {
        // At 32 columns, "Subtotal:" (9) and "Rs. 950.00" (10) leave a room of 22, which the label
        // and 13 blanks fill. A label longer than the room is cut and then touches the value.
        const qsizetype room = columns - value.size();
        const QStringView fitted = QStringView(label).left(room);
        appendEncoded(bytes, fitted);
        bytes.append(room - fitted.size(), ' ');
        appendEncoded(bytes, value);
    }
    EscPos::append(bytes, EscPos::lineFeed);
}

// Gives the folded bytes alone, with no line feed after them.
QByteArray safeEncode(const QString& text)
{
    QByteArray bytes;
    appendEncoded(bytes, text);
    return bytes;
}

bool isWalkInCustomer(const QString& name)
{
    static const QStringList standIns{
        QStringLiteral("walk-in"),          QStringLiteral("walk in"), QStringLiteral("walk-in customer"),
        QStringLiteral("walk in customer"), QStringLiteral("guest"),   QStringLiteral("guest customer"),
    };
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() || standIns.contains(trimmed.toLower());
}

bool isDummyPhone(const std::optional<QString>& phone)
{
    // Covers a missing value as well, so the phone is read below just when it is there. "000-0000"
    // is a dummy, and "0300" is not, because of its 3.
    if (isBlank(phone)) {
        return true;
    }
    // Only a digit other than 0 makes a real number.
    return std::none_of(phone->cbegin(), phone->cend(),
                        [](QChar character) { return character >= u'1' && character <= u'9'; });
}

QByteArray generateCustomerReceipt(const ReceiptPrintPayload& payload, bool openDrawer, bool printLogo,
                                   PrinterPaperWidth paperWidth)
{
    // Room for the logo is reserved even when printLogo is off; this affects memory, not what
    // prints.
    EscPosDocument doc(paperWidth, payload.logoBytes.value_or(QByteArray()).size());
    appendStart(doc, payload, openDrawer, printLogo);
    appendStoreHeader(doc, payload);
    appendDocumentMarks(doc, payload);
    appendOrderInformation(doc, payload);
    appendItemTable(doc, payload);
    appendTotals(doc, payload);
    // A final receipt shows how it was paid, a provisional one what it would cost by payment
    // method. One positive rate is enough for the estimate, and then the other method's block
    // prints as well, even at zero percent.
    if (!payload.isProvisional) {
        appendPayment(doc, payload);
    } else if (payload.isTaxEnabled && (payload.cashTaxRate > 0 || payload.cardTaxRate > 0)) {
        appendProvisionalEstimate(doc, payload);
    }
    appendFiscalBlock(doc, payload);
    appendFooter(doc, payload);
    return doc.take();
}

QByteArray generateKitchenDocket(const KitchenDocketPayload& docket, PrinterPaperWidth paperWidth)
{
    EscPosDocument doc(paperWidth);
    doc.hardwareInit();
    appendDocketHeader(doc, docket);
    // A docket without items still prints its header, closing line and cut.
    for (const KitchenDocketItemPayload& item : docket.items) {
        appendDocketItem(doc, item);
    }
    doc.rule(u'=');
    doc.command(EscPos::alignCentre);
    doc.line(QStringLiteral("Kestro POS Kitchen Spooler"));
    doc.feedAndCut();
    return doc.take();
}

} // namespace EscPosReceiptEncoder
