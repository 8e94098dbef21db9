/*
 * Times the making of a customer receipt and of the logo block printed on it. A synthetic PNG logo
 * goes as a data URL through ThermalLogoService, which yields the raster bytes that a fixed
 * 30-line payload carries into the ESC/POS encoder. Three benchmarks split the cost: encoding with
 * the block ready, rasterising with a new service on each call, and asking a service that has
 * already done the work. They share one timing helper that reports manual time, so each must be
 * registered with UseManualTime().
 */
#include "core/utils/currency_formatter.h"
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"
#include "pos/services/printer/models/receipt_print_payload.h"
#include "pos/services/printer/thermal_logo_service.h"
#include "support/run_length.h"
#include "support/sample_report.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <vector>

namespace {

// A full-size logo as a branch would upload it: 1200 × 600 with a gradient
// and a dark band, so the diffusion has work on every row.
QString fullSizeLogo()
{
    QImage image(1200, 600, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Averages a horizontal and a vertical ramp: at x = 600, y = 150 that is (127 + 63) /
            // 2 = 95. Rows 251 to 349 are overwritten with the dark band.
            const int shade = (x * 255 / image.width() + y * 255 / image.height()) / 2;
            image.setPixel(x, y, y > 250 && y < 350 ? qRgb(20, 20, 20) : qRgb(shade, shade, shade));
        }
    }
    QByteArray png;
    // The buffer writes straight into `png`, and it must be open before save() can write to it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// A busy 30-line dine-in receipt on 80 mm paper: options and notes on every
// other line, a partly returned line, and every totals row.
ReceiptPrintPayload thirtyLineReceipt(QByteArray logoBlock)
{
    ReceiptPrintPayload payload;
    payload.logoBytes = std::move(logoBlock);
    payload.storeName = QStringLiteral("Karahi Corner");
    payload.branchName = QStringLiteral("Gulberg");
    payload.address = QStringLiteral("12 Main Boulevard, Lahore");
    payload.telephone = QStringLiteral("042-111-222");
    payload.terminalName = QStringLiteral("Counter 1");
    payload.orderNumber = QStringLiteral("INV-1001");
    payload.orderType = QStringLiteral("dinein");
    payload.tableNumber = QStringLiteral("12");
    // A fixed date keeps the encoded receipt the same from run to run.
    payload.date = QDateTime(QDate(2024, 3, 5), QTime(14, 5), Qt::LocalTime);
    payload.cashierName = QStringLiteral("Bilal Ahmed");
    payload.customerName = QStringLiteral("Ayesha Malik");
    payload.customerPhone = QStringLiteral("0321-4567890");
    for (int i = 0; i < 30; ++i) {
        ReceiptItemPayload item;
        // Every fifth item, six in all, gets the long name; the others stay short.
        item.name = i % 5 == 0 ? QStringLiteral("Chicken Karahi Special Family Pot %1").arg(i)
                               : QStringLiteral("Garlic Naan %1").arg(i);
        // Quantities cycle through 1, 2 and 3.
        item.quantity = 1 + i % 3;
        item.unitPrice = 450 + 10 * i;
        item.lineTotal = item.unitPrice * static_cast<double>(item.quantity);
        if (i % 2 == 0) {
            item.options = {QStringLiteral("Half"), QStringLiteral("Extra spicy")};
            item.comment = QStringLiteral("Less oil, no coriander");
        }
        payload.items.append(item);
    }
    // Item 7 has quantity 1 + 7 % 3 = 2, so returning one leaves the line partly returned. Its
    // unit price, 450 + 70 = 520, is the refundedAmount below; change the two together.
    payload.items[7].refundedQuantity = 1;
    // These constants agree with one another: 16 % of 28650 - 500 is 4504, adding that and the fee
    // of 1 gives 32655, less 520 refunded leaves 32135, and 33000 tendered returns 345.
    payload.subtotal = 28650;
    payload.discount = 500;
    payload.taxAmount = 4504;
    payload.taxRate = 16;
    payload.posFee = 1;
    payload.total = 32655;
    payload.refundedAmount = 520;
    payload.netTotal = 32135;
    payload.paymentMethod = QStringLiteral("CASH");
    payload.paymentStatus = QStringLiteral("partially_refunded");
    payload.amountTendered = 33000;
    payload.change = 345;
    payload.fiscalInvoiceNumber = QStringLiteral("PRA-778812");
    payload.businessNtn = QStringLiteral("1234567-8");
    payload.headerMessage = QStringLiteral("Fresh & Halal\nOpen 7 days");
    payload.footerMessage = QStringLiteral("Thanks\nCome again");
    return payload;
}

// Takes one sample per iteration and hands the same figure to the library, so its own result and
// the reported samples rest on one clock.
template <typename Call> void timeEachCall(benchmark::State& state, Call call)
{
    std::vector<qint64> samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        call();
        // Read before any bookkeeping, so that growing the vector is not timed.
        const qint64 elapsed = timer.nsecsElapsed();
        // The library expects seconds: 2,500,000 ns becomes 0.0025.
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
        samples.push_back(elapsed);
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMicrosecond);
}

// The receipt encoder alone; the logo block comes from the cache, so its
// rasterising is not part of a receipt's cost.
void BM_ThirtyLineReceiptWithCachedLogo(benchmark::State& state)
{
    // A static setting that no encoder argument carries, so it is made before the first receipt is
    // encoded.
    CurrencyFormatter::configure(QStringLiteral("Rs. "));
    ThermalLogoService logos;
    const auto block = QCoro::waitFor(logos.getRasterLogoBytes(fullSizeLogo(), 576));
    // If the service yields no block, the payload gets an empty one and the encoder is still
    // timed.
    const ReceiptPrintPayload payload = thirtyLineReceipt(block.value_or(QByteArray()));
    timeEachCall(state, [&payload] {
        benchmark::DoNotOptimize(
            EscPosReceiptEncoder::generateCustomerReceipt(payload, true, true, PrinterPaperWidth::mm80));
    });
}
BENCHMARK(BM_ThirtyLineReceiptWithCachedLogo)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The first print of a roll width: decode, scale to 320 × 160, diffuse and pack.
void BM_FirstLogoRasterisation(benchmark::State& state)
{
    const QString logo = fullSizeLogo();
    timeEachCall(state, [&logo] {
        // A new service for each call starts without a cached block, so every sample does the full
        // work. Its construction and destruction are timed too.
        ThermalLogoService fresh;
        benchmark::DoNotOptimize(QCoro::waitFor(fresh.getRasterLogoBytes(logo, 576)));
    });
}
BENCHMARK(BM_FirstLogoRasterisation)->Iterations(bench::iterations(30))->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every later print: one map lookup, the image is not decoded again.
void BM_CachedLogoLookup(benchmark::State& state)
{
    const QString logo = fullSizeLogo();
    ThermalLogoService logos;
    // Fills the cache before timing starts. The logo and the width of 576 must match those in the
    // timed call, or its first sample would include the rasterising.
    QCoro::waitFor(logos.getRasterLogoBytes(logo, 576));
    timeEachCall(state,
                 [&logos, &logo] { benchmark::DoNotOptimize(QCoro::waitFor(logos.getRasterLogoBytes(logo, 576))); });
}
BENCHMARK(BM_CachedLogoLookup)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
