/*
 * Gathers what printed documents need from the terminal configuration, the branch settings and the
 * clock, and hands it on. Receipts end as payloads that are still to be encoded, while reports,
 * vouchers and settlements come back as finished bytes from the report encoder. The helpers settle
 * each name once, turning empty texts into absent ones so that the next source, or the document's
 * own fallback, can step in. Nothing is kept between calls.
 */
#include "pos/services/printer/print_document_factory.h"

#include "core/config/terminal_config_service.h"
#include "core/models/khata_settle_result.h"
#include "core/models/pos_settings_model.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"
#include "core/utils/clock.h"
#include "pos/services/printer/encoders/escpos_report_encoder.h"
#include "pos/services/printer/models/terminal_printer_config.h"

namespace PrintDocumentFactory {

namespace {

// Only a truly empty text becomes absent; spaces alone still count as text, so a caller that wants
// them ignored must trim first.
std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text ? nonEmpty(*text) : std::nullopt;
}

// An empty first text gives way to the fallback just as an absent one does, and the result is
// never an empty text: it is either something printable or absent.
std::optional<QString> firstNonEmpty(const std::optional<QString>& text, const std::optional<QString>& fallback)
{
    const std::optional<QString> first = nonEmpty(text);
    return first ? first : nonEmpty(fallback);
}

// The reprint mark is the first footer line.
std::optional<QString> receiptFooter(const QString& settingsFooter, bool isReprint)
{
    const QString footer = settingsFooter.trimmed();
    // On a reprint the result is always present: a settings footer "Come again" gives the mark, a
    // line break and "Come again", and an empty one gives the mark alone. As the terminal's footer
    // wins over the one in a checkout's receipt data, the mark cannot be displaced by it.
    if (!isReprint) {
        return nonEmpty(footer);
    }
    const QString mark = QStringLiteral("*** REPRINT ***");
    return footer.isEmpty() ? mark : mark + u'\n' + footer;
}

ReceiptTexts receiptTexts(const TerminalConfigService& config, const PosSettingsModel& settings, bool isReprint)
{
    ReceiptTexts texts;
    // The tenant's name heads the receipt and the location's name stands in for it. The store name
    // is not optional, so when both are empty it ends as an empty text.
    texts.storeName = firstNonEmpty(config.tenantName(), settings.locationName).value_or(settings.locationName);
    // The settings come first here and the configured location name second, so a branch name can
    // print even when the settings hold none.
    texts.branchName = firstNonEmpty(settings.locationName, config.activeLocationName());
    texts.address = nonEmpty(settings.locationAddress);
    texts.telephone = nonEmpty(settings.locationTelephone);
    // A terminal without a name is shown by its id.
    texts.terminalName = firstNonEmpty(config.activeTerminalName(), config.terminalId());
    texts.businessNtn = nonEmpty(settings.businessNtn);
    texts.businessStrn = nonEmpty(settings.businessStrn);
    texts.headerMessage = nonEmpty(settings.receiptHeader);
    texts.footerMessage = receiptFooter(settings.receiptFooter, isReprint);
    texts.cashierName = nonEmpty(config.staffName()).value_or(QStringLiteral("Cashier"));
    texts.isTaxEnabled = settings.isTaxEnabled;
    texts.isTaxInclusive = settings.isTaxInclusive;
    texts.cashTaxRate = settings.cashTaxRate;
    texts.cardTaxRate = settings.cardTaxRate;
    return texts;
}

// Absent names make the documents print their own fallbacks.
StoreNames storeNames(const TerminalConfigService& config, const PosSettingsModel& settings)
{
    // The same precedence as for receipts, but with both names left optional.
    return {firstNonEmpty(config.tenantName(), settings.locationName),
            firstNonEmpty(settings.locationName, config.activeLocationName())};
}

// Tries this terminal's name, then the name in the report, then the report's terminal id with a
// prefix, so id "7" gives "Terminal #7". Absent when none of the three has text.
std::optional<QString> reportTerminal(const TerminalConfigService& config, const ShiftReportData& report)
{
    if (const auto terminal = firstNonEmpty(config.activeTerminalName(), report.terminalName)) {
        return terminal;
    }
    if (const auto terminalId = nonEmpty(report.terminalId)) {
        return QStringLiteral("Terminal #") + *terminalId;
    }
    return std::nullopt;
}

} // namespace

ReceiptPrintPayload buildCustomerReceiptFromCheckout(const CheckoutResult& checkout,
                                                     const TerminalConfigService& config,
                                                     const PosSettingsModel& settings, bool isReprint,
                                                     const std::optional<QByteArray>& logoBytes, const Clock& clock)
{
    // The reprint flag is used twice: it puts the mark into the footer text and sets the payload's
    // own flag. The receipt is dated by the clock passed in, not by the checkout.
    return ReceiptPrintPayload::fromCheckoutResult(checkout, receiptTexts(config, settings, isReprint), isReprint,
                                                   logoBytes, clock.now());
}

ReceiptPrintPayload buildCustomerReceiptFromOrderDetail(const OrderDetail& order, const TerminalConfigService& config,
                                                        const PosSettingsModel& settings,
                                                        const std::optional<QByteArray>& logoBytes, ReceiptKind kind)
{
    // No clock is needed, as the receipt carries the order's creation time. The kind can be
    // provisional and a reprint independently of each other.
    return ReceiptPrintPayload::fromOrderDetail(order, receiptTexts(config, settings, kind.isReprint), logoBytes,
                                                kind.isProvisional, kind.isReprint);
}

QByteArray buildXReport(const XReportData& report, const TerminalConfigService& config, PrinterPaperWidth paperWidth,
                        const PosSettingsModel& settings, const Clock& clock)
{
    // The report itself serves both as the content and as a source for the terminal's name.
    return EscPosReportEncoder::encodeXReport(report, storeNames(config, settings), reportTerminal(config, report),
                                              paperWidth, clock.now());
}

QByteArray buildZReport(const ZReportData& report, const TerminalConfigService& config, PrinterPaperWidth paperWidth,
                        const PosSettingsModel& settings, const Clock& clock)
{
    return EscPosReportEncoder::encodeZReport(report, storeNames(config, settings), reportTerminal(config, report),
                                              paperWidth, clock.now());
}

QByteArray buildCashDropVoucher(const CashDropResult& result, const QString& cashierName,
                                const TerminalConfigService& config, PrinterPaperWidth paperWidth,
                                const PosSettingsModel& settings, const QString& reason, double amount,
                                const QString& kind, const Clock& clock)
{
    // The encoder takes the amount, kind and reason in a different order than this function does.
    // Kind and reason are both texts, so swapping them would still compile.
    return EscPosReportEncoder::encodeCashDropVoucher(result, cashierName, amount, kind, reason,
                                                      storeNames(config, settings), paperWidth, clock.now());
}

QByteArray buildKhataSettlementReceipt(const KhataSettleResult& result, const CustomerModel& customer,
                                       const TerminalPrinterConfig& printerConfig, const TerminalConfigService& config,
                                       bool isCash, PrinterPaperWidth paperWidth, const PosSettingsModel& settings,
                                       const Clock& clock)
{
    // A settlement opens the drawer only if it is paid in cash and this terminal's configuration
    // allows it.
    const bool opensDrawer = isCash && printerConfig.openCashDrawerOnCash;
    // An empty staff name is passed as absent, not as the "Cashier" that receipts use.
    return EscPosReportEncoder::encodeKhataSettlement(result, customer, nonEmpty(config.staffName()), opensDrawer,
                                                      storeNames(config, settings), paperWidth, clock.now());
}

} // namespace PrintDocumentFactory
