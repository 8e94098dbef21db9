#include "pos/services/settled_sale_prints.h"

#include "core/utils/detached_task.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include <QDebug>

#include <vector>

namespace {

const QString source = QStringLiteral("SettledSalePrints");

void logFailure(PrintOrderType type, const QString& why)
{
    qWarning().noquote()
        << QStringLiteral("⚠️ [%1]: automatic %2 not printed: %3").arg(source, toString(type), why);
}

// One document: its failure is logged and never stops the next.
QCoro::Task<> printOne(PrinterOrderDispatcher& dispatcher, CheckoutResult result, PrintOrderType type)
{
    try {
        // Named first: a braced temporary inside a co_await is destroyed twice under GCC 12.
        CheckoutPrintJob job{std::move(result), type};
        const PrintDispatchResult printed = co_await dispatcher.print(std::move(job));
        if (!printed.isSuccess()) {
            logFailure(type, printed.error().value_or(QStringLiteral("no printer answered")));
        }
    } catch (const std::exception& error) {
        logFailure(type, QString::fromUtf8(error.what()));
    }
}

} // namespace

SettledSalePrints::SettledSalePrints(PrinterOrderDispatcher& dispatcher, const PosSettingsNotifier& settings)
    : _dispatcher(dispatcher)
    , _settings(settings)
{
}

void SettledSalePrints::start(const CheckoutResult& result)
{
    runDetached(print(result), source);
}

QCoro::Task<> SettledSalePrints::print(CheckoutResult result)
{
    // The settings of the moment the sale completed decide.
    std::vector<PrintOrderType> documents;
    if (_settings.state().autoPrintCustomerInvoice) {
        documents.push_back(PrintOrderType::receipt);
    }
    if (_settings.state().autoPrintKitchenDocket) {
        documents.push_back(PrintOrderType::kitchenDocket);
    }
    PrinterOrderDispatcher& dispatcher = _dispatcher;
    for (const PrintOrderType type : documents) {
        co_await printOne(dispatcher, result, type);
    }
}
