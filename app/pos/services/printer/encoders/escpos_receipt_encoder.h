#pragma once

#include "pos/services/printer/models/printer_enums.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct KitchenDocketPayload;
struct ReceiptPrintPayload;

// The customer receipt, the guest check and the kitchen docket, and the line
// builders every document encoder shares. W is the paper width's column count.
namespace EscPosReceiptEncoder {

// The initialisation sequence; the flag selects the 58 mm print-area width.
void appendHardwareInit(QByteArray& bytes, bool isNarrowPaper);
// The text's printer bytes (when there is text), then a line feed.
void appendLine(QByteArray& bytes, const QString& text = {});
// The character repeated W times, as one line.
void appendRule(QByteArray& bytes, int columns, QChar character);
// One line of exactly W characters, the label left and the value flush right;
// the label is cut to fit, and a value of W or more characters prints alone,
// cut to W. Lengths count UTF-16 units of the visible text before folding.
void appendTwoColRow(QByteArray& bytes, const QString& left, const QString& right, int columns);
// One byte per UTF-16 unit of the visible text: typographic punctuation and
// fullwidth forms folded to ASCII, Latin-1 as itself, anything else "?".
QByteArray safeEncode(const QString& text);

// A blank name or one of the shop's stand-ins for "no customer".
bool isWalkInCustomer(const QString& name);
// Absent, blank, without digits, or zeros only.
bool isDummyPhone(const std::optional<QString>& phone);

// A provisional payload (a guest check) never opens the drawer.
QByteArray generateCustomerReceipt(const ReceiptPrintPayload& payload, bool openDrawer, bool printLogo,
                                   PrinterPaperWidth paperWidth);
QByteArray generateKitchenDocket(const KitchenDocketPayload& docket, PrinterPaperWidth paperWidth);

} // namespace EscPosReceiptEncoder
