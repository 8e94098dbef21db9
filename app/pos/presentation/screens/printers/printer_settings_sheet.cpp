/*
 * Builds the bottom sheet as a fixed header, tab bar and banner above one scroll area, and puts a
 * newly built widget into that area whenever the tab changes. A tap on a tab goes to the settings
 * controller, whose change signal runs `_render`, which marks the tab and swaps the content. The
 * banner follows the discovery notifier on its own path, so discovery news never rebuilds a tab.
 * The constructor has to create the tab bar, banner and content column before it renders, because
 * the render methods use them unchecked.
 */
#include "pos/presentation/screens/printers/printer_settings_sheet.h"

#include "pos/presentation/components/sheet_grip.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_icon_tile.h"
#include "core/controls/kestro_segmented_choice.h"
#include "core/controls/themed_label.h"
#include "core/state/provider_container.h"
#include "core/theme/app_typography.h"
#include "core/utils/clock.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/screens/printers/printer_hardware_controller.h"
#include "pos/presentation/screens/printers/printer_scanner_tab.h"
#include "pos/presentation/screens/printers/printer_settings_parts.h"
#include "pos/presentation/screens/printers/role_assignment_view.h"
#include "pos/presentation/screens/printers/station_category_picker_modal.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/printer_topology_notifier.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr double topRadius = 16;
constexpr int contentPadding = 20;
constexpr int contentBottomMargin = 24;

// The discovery's latest word: an error in the danger colour, else a status.
class StatusBanner : public KestroCard {
public:
    // Both icons are created here and stay in the row; `present` only chooses which one is
    // visible, so a change of tone needs no new widgets.
    explicit StatusBanner(QWidget* parent)
        : KestroCard(parent)
        , _errorIcon(new IconView(QStringLiteral("error"), 20, &KestroColorsExtension::danger, this))
        , _infoIcon(new IconView(QStringLiteral("info"), 20, &KestroColorsExtension::accent, this))
        , _text(new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::accent, this))
    {
        setObjectName(QStringLiteral("printerSettingsBanner"));
        _infoIcon->setObjectName(QStringLiteral("printerSettingsBannerInfo"));
        _text->setObjectName(QStringLiteral("printerSettingsBannerText"));
        _text->setWordWrap(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        // Top alignment keeps the icon beside the first line when a long message wraps.
        row->addWidget(_errorIcon, 0, Qt::AlignTop);
        row->addWidget(_infoIcon, 0, Qt::AlignTop);
        row->addWidget(_text, 1);
    }

    // With no banner the card is hidden and the old text stays in place unseen; the next banner
    // overwrites text, icon and colours together.
    void present(const std::optional<PrinterSettingsBanner>& banner)
    {
        setVisible(banner.has_value());
        if (!banner) {
            return;
        }
        // One role colours both the text and the card's tint, so the two cannot disagree. The
        // icons keep the role they were built with.
        const KestroColorRole tone = banner->isError ? &KestroColorsExtension::danger : &KestroColorsExtension::accent;
        _errorIcon->setVisible(banner->isError);
        _infoIcon->setVisible(!banner->isError);
        _text->setColorRole(tone);
        _text->setText(banner->text);
        Look look = Look::tinted(tone);
        look.outlineOpacity = 0.30;
        setLook(look);
    }

private:
    IconView* _errorIcon;
    IconView* _infoIcon;
    ThemedLabel* _text;
};

// The list, the callback and the name are taken by value so that the coroutine frame owns them
// while the picker is open. `catalog` and `context` are plain pointers and have to stay valid for
// that time.
QCoro::Task<> pickStationCategories(CatalogNotifier* catalog, QWidget* context, QList<qint64> categoryIds,
                                    std::function<void(QList<qint64>)> onSave, QString stationName)
{
    co_await StationCategoryPickerModal::show(context, *catalog, std::move(categoryIds), std::move(onSave),
                                              std::move(stationName));
}

} // namespace

PrinterSettingsSheet::PrinterSettingsSheet(Holders holders, QWidget* parent)
    : KestroDialogFrame({.fill = &KestroColorsExtension::background, .radius = topRadius, .isSheet = true}, parent)
    , _holders(holders)
    , _controller(new PrinterSettingsController(holders.topology, this))
{
    setObjectName(QStringLiteral("printerSettingsSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SheetGrip(QSize(48, 4), SheetGrip::border, this), 0, Qt::AlignHCenter);
    column->addWidget(_buildHeader());
    column->addWidget(_buildTabBar());
    column->addWidget(_buildBanner());
    // The scroll area keeps this one host for its whole life; tabs are swapped inside the host's
    // column.
    auto* host = new QWidget(this);
    _contentColumn = new QVBoxLayout(host);
    // Below the tab's content: a short tab keeps its height at the top.
    _contentColumn->addStretch();
    _scroll = pageScrollArea(host, this);
    _scroll->setObjectName(QStringLiteral("printerSettingsContent"));
    // Only this row stretches, so the header, tabs and banner stay put while the content scrolls.
    column->addWidget(_scroll, 1);

    // The discovery notifier and the input method live longer than the sheet. Naming the sheet as
    // receiver makes Qt drop these connections when it is destroyed.
    connect(_controller, &NotifierBase::changed, this, &PrinterSettingsSheet::_render);
    connect(&_holders.discovery, &NotifierBase::changed, this, &PrinterSettingsSheet::_renderBanner);
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
            &PrinterSettingsSheet::_fitKeyboard);
    // The signals report later changes only, so the current state is applied once by hand. This
    // first `_render` also builds the opening tab.
    _fitKeyboard();
    _render();
    _renderBanner();
}

// The sheet is created without a parent and handed to `showSheet`. The bool the route yields is
// dropped: a caller learns only that the sheet has closed.
QCoro::Task<> PrinterSettingsSheet::show(QWidget* context, Holders holders)
{
    auto* sheet = new PrinterSettingsSheet(holders);
    const SheetOptions options;
    co_await showSheet<bool>(context, sheet, options);
}

// The width comes from the layout. The height is 16777215 / 2 = 8388607 pixels, beyond any screen,
// so the limit set by the route decides the real height.
QSize PrinterSettingsSheet::sizeHint() const
{
    // As high as the sheet may grow: it always takes its whole 90 %.
    return {QWidget::sizeHint().width(), QWIDGETSIZE_MAX / 2};
}

// Wrapping labels would make the layout report a height for each width, and that height would be
// used instead of the one from `sizeHint`.
bool PrinterSettingsSheet::hasHeightForWidth() const
{
    return false;
}

QWidget* PrinterSettingsSheet::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(contentPadding, 12, 12, 8);
    row->setSpacing(12);
    row->addWidget(new KestroIconTile(QStringLiteral("print"), 40, &KestroColorsExtension::accent, header));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(PrinterSettingsController::title, AppTypography::titleLarge(),
                                     &KestroColorsExtension::textPrimary, header));
    texts->addWidget(new ThemedLabel(PrinterSettingsController::subtitle, AppTypography::bodySmall(),
                                     &KestroColorsExtension::textSecondary, header));
    row->addLayout(texts, 1);
    auto* close = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Close"), header);
    close->setObjectName(QStringLiteral("printerSettingsClose"));
    close->setGlyphSize(24);
    connect(close, &QAbstractButton::clicked, this, &PrinterSettingsSheet::_close);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* PrinterSettingsSheet::_buildTabBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // The order is a contract: index 0 is the roles tab and index 1 the scanner tab, both in the
    // handler below and in `_render`.
    _tabs = new KestroSegmentedChoice(
        {{PrinterSettingsController::rolesTabLabel, QStringLiteral("assignment"), QStringLiteral("terminalRolesTab")},
         {PrinterSettingsController::scannerTabLabel, QStringLiteral("radar"), QStringLiteral("hardwareScannerTab")}},
        bar);
    _tabs->setLook(KestroSegmentedChoice::Look::tabs);
    _tabs->setSelectedTabInk(&KestroColorsExtension::accent);
    // The roles tab reloads the printers on every tap, the selected one too.
    _tabs->setReportsEveryTap(true);
    connect(_tabs, &KestroSegmentedChoice::chosen, this, [this](int index) {
        if (index == 0) {
            _controller->selectRoles();
        } else {
            _controller->selectScanner();
        }
    });
    row->addWidget(_tabs);
    return bar;
}

// The holder carries the margins around the banner, so hiding the holder removes the gap of 12 as
// well. `_renderBanner` reaches it as the banner's parent.
QWidget* PrinterSettingsSheet::_buildBanner()
{
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(contentPadding, 12, contentPadding, 0);
    _banner = new StatusBanner(holder);
    column->addWidget(_banner);
    return holder;
}

void PrinterSettingsSheet::_render()
{
    const PrinterSettingsTab tab = _controller->state().selectedTab;
    _tabs->setSelected(tab == PrinterSettingsTab::roles ? 0 : 1);
    // `_shownTab` starts empty and an empty optional equals no tab, so the first call always
    // builds. Later changes that keep the tab leave its content alone.
    if (_shownTab != tab) {
        _showTab(tab);
    }
}

void PrinterSettingsSheet::_renderBanner()
{
    const std::optional<PrinterSettingsBanner> banner =
        PrinterSettingsController::bannerFor(_holders.discovery.state());
    // The cast holds because `_buildBanner` alone sets `_banner`, and always to a StatusBanner.
    static_cast<StatusBanner*>(_banner)->present(banner);
    _banner->parentWidget()->setVisible(banner.has_value());
}

void PrinterSettingsSheet::_showTab(PrinterSettingsTab tab)
{
    _shownTab = tab;
    // Hiding takes the old content out of the layout's sizing at once, while `deleteLater` lets
    // any of its handlers still running finish first.
    if (_content != nullptr) {
        _content->hide();
        _content->deleteLater();
    }
    if (tab == PrinterSettingsTab::roles) {
        // The callback captures the catalog pointer and not the sheet, since an open picker must
        // not depend on the sheet's members.
        CatalogNotifier* catalog = &_holders.catalog;
        auto pick = [catalog](QWidget* context, QList<qint64> ids, std::function<void(QList<qint64>)> onSave,
                              QString name) {
            return pickStationCategories(catalog, context, std::move(ids), std::move(onSave), std::move(name));
        };
        // RoleAssignmentView makes itself the parent of this controller, so deleting the content
        // deletes both.
        _content =
            new RoleAssignmentView(new RoleAssignmentController(_holders.topology), _holders.clock, std::move(pick));
    } else {
        _content =
            new PrinterScannerTab(new PrinterHardwareController(_holders.discovery, _holders.topology), _holders.clock);
    }
    // Index 0 keeps the content above the stretch added in the constructor; the layout also gives
    // it the host as parent.
    _contentColumn->insertWidget(0, _content);
}

// Adds the keyboard's height below the content so the last controls can be scrolled clear of it. A
// keyboard of 300 gives a bottom margin of 24 + 300 = 324; a hidden one has height 0 and leaves
// 24.
void PrinterSettingsSheet::_fitKeyboard()
{
    const int keyboard = int(QGuiApplication::inputMethod()->keyboardRectangle().height());
    _contentColumn->setContentsMargins(contentPadding, 16, contentPadding, contentBottomMargin + keyboard);
}

void PrinterSettingsSheet::_close()
{
    PrinterSettingsParts::closeOverlay(this);
}

// Holders contains references, so passing it on copies no notifier. The container itself is read
// only before the wait.
QCoro::Task<> showPrinterSettingsSheet(QWidget* context, ProviderContainer& container)
{
    // Named first: GCC 12 destroys a braced temporary inside a co_await twice.
    const PrinterSettingsSheet::Holders holders{container.read(printerDiscoveryProvider),
                                                container.read(printerTopologyProvider),
                                                container.read(catalogProvider), container.read(clockProvider)};
    co_await PrinterSettingsSheet::show(context, holders);
}
