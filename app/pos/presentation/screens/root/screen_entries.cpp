#include "pos/presentation/screens/root/screen_entries.h"

#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "pos/providers/config_provider.h"
#include "ui/snack_bar.h"

#include <QLabel>

namespace {

PageEntry missingPage(const QString& objectName, const QString& title)
{
    return PageEntry{[objectName, title](ProviderContainer&) -> QWidget* {
        auto* page = new QLabel(QStringLiteral("%1 is not part of this build yet.").arg(title));
        page->setObjectName(objectName);
        page->setAlignment(Qt::AlignCenter);
        return page;
    }};
}

QCoro::Task<> sayMissing(QWidget* context, const Clock* clock, QString title)
{
    SnackBar::showMessage(context, *clock, QStringLiteral("%1 is not part of this build yet.").arg(title));
    co_return;
}

SheetEntry missingSheet(ProviderContainer& container, const QString& title)
{
    const Clock* clock = &container.read(clockProvider);
    return SheetEntry{[clock, title](QWidget* context) { return sayMissing(context, clock, title); }};
}

} // namespace

const Provider<PageEntry> registerScreenEntry{
    "registerScreenEntry", [](ProviderContainer&) {
        return std::make_unique<PageEntry>(
            missingPage(QStringLiteral("registerScreen"), QStringLiteral("The register")));
    }};

const Provider<PageEntry> shiftGateScreenEntry{
    "shiftGateScreenEntry", [](ProviderContainer&) {
        return std::make_unique<PageEntry>(
            missingPage(QStringLiteral("shiftGateScreen"), QStringLiteral("The shift gate")));
    }};

const Provider<SheetEntry> stationSelectorSheetEntry{
    "stationSelectorSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(missingSheet(container, QStringLiteral("Station selection")));
    }};

const Provider<SheetEntry> printerSettingsSheetEntry{
    "printerSettingsSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(missingSheet(container, QStringLiteral("Printer settings")));
    }};
