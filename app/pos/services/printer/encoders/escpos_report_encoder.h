#pragma once

#include "pos/services/printer/models/printer_enums.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct CashDropResult;
struct CustomerKhataLedgerEntry;
struct CustomerModel;
struct KhataSettleResult;
struct XReportData;
struct ZReportData;

// The store and branch names printed at the head of a till or credit document,
// as the caller resolved them; an absent one takes the document's fallback.
struct StoreNames {
    std::optional<QString> store;
    std::optional<QString> branch;
};

// The till and credit documents of the cashier printer. `now` is the moment of
// printing, in local time.
namespace EscPosReportEncoder {

QByteArray encodeXReport(const XReportData& report, const StoreNames& names, const std::optional<QString>& terminal,
                         PrinterPaperWidth paperWidth, const QDateTime& now);
// The report's own store and branch names are not printed here.
QByteArray encodeZReport(const ZReportData& report, const StoreNames& names, const std::optional<QString>& terminal,
                         PrinterPaperWidth paperWidth, const QDateTime& now);
// `kind` is "paid_out" for an expense; anything else is paid in.
QByteArray encodeCashDropVoucher(const CashDropResult& result, const QString& cashierName, double amount,
                                 const QString& kind, const QString& reason, const StoreNames& names,
                                 PrinterPaperWidth paperWidth, const QDateTime& now);
// The drawer pulse, when asked, comes after the last printed line.
QByteArray encodeKhataSettlement(const KhataSettleResult& result, const CustomerModel& customer,
                                 const std::optional<QString>& cashier, bool openDrawer, const StoreNames& names,
                                 PrinterPaperWidth paperWidth, const QDateTime& now);
QByteArray encodeKhataStatement(const CustomerModel& customer, const QList<CustomerKhataLedgerEntry>& entries,
                                double creditLimit, double currentBalance, const QString& storeName,
                                const QString& branchName, const QString& cashierName, bool printLogo,
                                const std::optional<QByteArray>& logoBytes, PrinterPaperWidth paperWidth,
                                const QDateTime& now);

// "dd/MM/yyyy hh:mm AM": a text with a zone prints that instant in local time,
// one without a zone is already local time, an unreadable one prints trimmed
// and unchanged, and an absent or blank one prints `now`.
QString formatDateTimeStr(const std::optional<QString>& text, const QDateTime& now);

} // namespace EscPosReportEncoder
