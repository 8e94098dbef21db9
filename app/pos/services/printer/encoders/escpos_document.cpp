/*
 * Collects the bytes of one printed document. Text, rules and rows go to the builders of
 * EscPosReceiptEncoder together with this document's buffer and column count, while commands and
 * ready-made bytes are appended as they are; take then hands the buffer over.
 */
#include "pos/services/printer/encoders/escpos_document.h"

#include "pos/services/printer/encoders/escpos_receipt_encoder.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace EscPos {

void append(QByteArray& bytes, std::string_view command)
{
    // The view's own length is used because commands such as fontA end in a zero byte, which an
    // append that stops at a terminator would lose.
    bytes.append(command.data(), static_cast<qsizetype>(command.size()));
}

QString withoutControlUnits(const QString& text)
{
    const auto isControl = [](QChar unit) { return isControlUnit(unit.unicode()); };
    // Text with nothing to remove is returned as it is, sharing its data with the argument instead
    // of being rebuilt.
    if (std::none_of(text.cbegin(), text.cend(), isControl)) {
        return text;
    }
    QString visible = text;
    visible.removeIf(isControl);
    return visible;
}

QString timeText(const QDateTime& time, const QString& pattern)
{
    return QLocale::c().toString(time, pattern);
}

} // namespace EscPos

EscPosDocument::EscPosDocument(PrinterPaperWidth paperWidth, qsizetype extraBytes)
    : _columns(paperWidth.columns())
    , _isNarrow(paperWidth == PrinterPaperWidth::mm58)
{
    // The text of a 30-line receipt stays within this without growing.
    constexpr qsizetype textBytes = 8192;
    // This is a reservation, not a limit: a longer document still grows.
    _bytes.reserve(textBytes + extraBytes);
}

void EscPosDocument::command(std::string_view command)
{
    EscPos::append(_bytes, command);
}

void EscPosDocument::bytes(const QByteArray& bytes)
{
    _bytes.append(bytes);
}

void EscPosDocument::hardwareInit()
{
    EscPosReceiptEncoder::appendHardwareInit(_bytes, _isNarrow);
}

void EscPosDocument::line(const QString& text)
{
    EscPosReceiptEncoder::appendLine(_bytes, text);
}

void EscPosDocument::boldLine(const QString& text)
{
    command(EscPos::boldOn);
    line(text);
    command(EscPos::boldOff);
}

void EscPosDocument::rule(QChar character)
{
    EscPosReceiptEncoder::appendRule(_bytes, _columns, character);
}

void EscPosDocument::row(const QString& label, const QString& value)
{
    EscPosReceiptEncoder::appendTwoColRow(_bytes, label, value, _columns);
}

void EscPosDocument::boldRow(const QString& label, const QString& value)
{
    command(EscPos::boldOn);
    row(label, value);
    command(EscPos::boldOff);
}

void EscPosDocument::feedAndCut()
{
    command(EscPos::feedFiveLines);
    command(EscPos::partialCut);
}

QByteArray EscPosDocument::take()
{
    // Leaves the buffer empty, so a second take returns nothing unless more was written in
    // between.
    return std::exchange(_bytes, {});
}
