#pragma once

#include "pos/services/printer/models/printer_enums.h"
#include "pos/services/printer/models/receipt_print_payload.h"

#include <QByteArray>
#include <QString>

#include <optional>

class Clock;
class TerminalConfigService;
struct CashDropResult;
struct CheckoutResult;
struct CustomerModel;
struct KhataSettleResult;
struct OrderDetail;
struct PosSettingsModel;
struct TerminalPrinterConfig;
struct XReportData;
struct ZReportData;

// Gathers the store, branch, terminal, cashier, tax and receipt texts from this
// terminal's preferences and the branch settings, then builds a receipt
// payload or a till or credit document. It reads nothing else: no network and
// no database. Times come from `clock`, in local time.
namespace PrintDocumentFactory {

struct ReceiptKind {
    bool isProvisional = false; // a guest check
    bool isReprint = false;
};

ReceiptPrintPayload buildCustomerReceiptFromCheckout(const CheckoutResult& checkout,
                                                     const TerminalConfigService& config,
                                                     const PosSettingsModel& settings, bool isReprint,
                                                     const std::optional<QByteArray>& logoBytes, const Clock& clock);
ReceiptPrintPayload buildCustomerReceiptFromOrderDetail(const OrderDetail& order, const TerminalConfigService& config,
                                                        const PosSettingsModel& settings,
                                                        const std::optional<QByteArray>& logoBytes,
                                                        ReceiptKind kind = {});

QByteArray buildXReport(const XReportData& report, const TerminalConfigService& config, PrinterPaperWidth paperWidth,
                        const PosSettingsModel& settings, const Clock& clock);
QByteArray buildZReport(const ZReportData& report, const TerminalConfigService& config, PrinterPaperWidth paperWidth,
                        const PosSettingsModel& settings, const Clock& clock);
QByteArray buildCashDropVoucher(const CashDropResult& result, const QString& cashierName,
                                const TerminalConfigService& config, PrinterPaperWidth paperWidth,
                                const PosSettingsModel& settings, const QString& reason, double amount,
                                const QString& kind, const Clock& clock);
// The drawer opens for a cash settlement when the terminal's printer roles say so.
QByteArray buildKhataSettlementReceipt(const KhataSettleResult& result, const CustomerModel& customer,
                                       const TerminalPrinterConfig& printerConfig, const TerminalConfigService& config,
                                       bool isCash, PrinterPaperWidth paperWidth, const PosSettingsModel& settings,
                                       const Clock& clock);

} // namespace PrintDocumentFactory
