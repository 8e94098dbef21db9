#include "pos/presentation/screens/printers/printer_settings_sheet.h"

#include "pos/presentation/components/sheet_grip.h"

#include "core/controls/control_painting.h"
#include "core/controls/icon_view.h"
#include "core/controls/themed_label.h"
#include "core/state/provider_container.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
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
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr double topRadius = 16;
constexpr int contentPadding = 20;
constexpr int contentBottomMargin = 24;
constexpr int tabIconSize = 20;
constexpr double underlineWidth = 2.5;

// One of the two tabs: icon and label, accent with an underline while selected.
class TabButton : public QAbstractButton {
public:
    TabButton(const QString& icon, const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , _icon(icon)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
    }

    QSize sizeHint() const override { return {tabIconSize + fontMetrics().horizontalAdvance(text()) + 32, 48}; }

protected:
    void nextCheckState() override { }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        const QColor ink = isChecked() ? colors.accent : colors.textSecondary;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = AppTypography::labelLarge().font();
        const int labelWidth = QFontMetrics(font).horizontalAdvance(text());
        const double left = (width() - (tabIconSize + 8 + labelWidth)) / 2.0;
        const double middle = (height() - underlineWidth) / 2.0;
        AppIcons::paint(painter, QRectF(left, middle - tabIconSize / 2.0, tabIconSize, tabIconSize), _icon, ink);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(left + tabIconSize + 8, 0, labelWidth + 2, height() - underlineWidth),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
        if (isChecked()) {
            painter.fillRect(QRectF(0, height() - underlineWidth, width(), underlineWidth), colors.accent);
        }
    }

private:
    QString _icon;
};

// The discovery's latest word: an error in the danger colour, else a status.
class StatusBanner : public QWidget {
public:
    explicit StatusBanner(QWidget* parent)
        : QWidget(parent)
        , _errorIcon(new IconView(QStringLiteral("error"), 20, &KestroColorsExtension::danger, this))
        , _infoIcon(new IconView(QStringLiteral("info"), 20, &KestroColorsExtension::accent, this))
        , _text(new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::accent, this))
    {
        setObjectName(QStringLiteral("printerSettingsBanner"));
        _text->setObjectName(QStringLiteral("printerSettingsBannerText"));
        _text->setWordWrap(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        row->addWidget(_errorIcon, 0, Qt::AlignTop);
        row->addWidget(_infoIcon, 0, Qt::AlignTop);
        row->addWidget(_text, 1);
    }

    void present(const std::optional<PrinterSettingsBanner>& banner)
    {
        setVisible(banner.has_value());
        if (!banner) {
            return;
        }
        _isError = banner->isError;
        _errorIcon->setVisible(_isError);
        _infoIcon->setVisible(!_isError);
        _text->setColorRole(_isError ? &KestroColorsExtension::danger : &KestroColorsExtension::accent);
        _text->setText(banner->text);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        const QColor tone = _isError ? colors.danger : colors.accent;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, ControlPainting::withOpacity(tone, 0.10));
        painter.setPen(QPen(ControlPainting::withOpacity(tone, 0.30), 1));
        painter.drawPath(shape);
    }

private:
    IconView* _errorIcon;
    IconView* _infoIcon;
    ThemedLabel* _text;
    bool _isError = false;
};

QCoro::Task<> pickStationCategories(CatalogNotifier* catalog, QWidget* context, QList<qint64> categoryIds,
                                    std::function<void(QList<qint64>)> onSave, QString stationName)
{
    co_await StationCategoryPickerModal::show(context, *catalog, std::move(categoryIds), std::move(onSave),
                                              std::move(stationName));
}

} // namespace

PrinterSettingsSheet::PrinterSettingsSheet(Holders holders, QWidget* parent)
    : QWidget(parent)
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
    auto* host = new QWidget(this);
    _contentColumn = new QVBoxLayout(host);
    // Below the tab's content: a short tab keeps its height at the top.
    _contentColumn->addStretch();
    _scroll = pageScrollArea(host, this);
    _scroll->setObjectName(QStringLiteral("printerSettingsContent"));
    column->addWidget(_scroll, 1);

    connect(_controller, &NotifierBase::changed, this, &PrinterSettingsSheet::_render);
    connect(&_holders.discovery, &NotifierBase::changed, this, &PrinterSettingsSheet::_renderBanner);
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
            &PrinterSettingsSheet::_fitKeyboard);
    _fitKeyboard();
    _render();
    _renderBanner();
}

QCoro::Task<> PrinterSettingsSheet::show(QWidget* context, Holders holders)
{
    auto* sheet = new PrinterSettingsSheet(holders);
    const SheetOptions options;
    co_await showSheet<bool>(context, sheet, options);
}

QSize PrinterSettingsSheet::sizeHint() const
{
    // As high as the sheet may grow: it always takes its whole 90 %.
    return {QWidget::sizeHint().width(), QWIDGETSIZE_MAX / 2};
}

bool PrinterSettingsSheet::hasHeightForWidth() const
{
    return false;
}

void PrinterSettingsSheet::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, topRadius), topRadius, topRadius);
    painter.fillPath(face, colors.background);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(face);
}

QWidget* PrinterSettingsSheet::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(contentPadding, 12, 12, 8);
    row->setSpacing(12);
    row->addWidget(PrinterSettingsParts::iconBox(QStringLiteral("print"), header, 40));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(PrinterSettingsController::title, AppTypography::titleLarge(),
                                     &KestroColorsExtension::textPrimary, header));
    texts->addWidget(new ThemedLabel(PrinterSettingsController::subtitle, AppTypography::bodySmall(),
                                     &KestroColorsExtension::textSecondary, header));
    row->addLayout(texts, 1);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("printerSettingsClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), KestroColorsBuildContext::colors(this).textSecondary));
    close->setIconSize(QSize(24, 24));
    close->setFixedSize(44, 44);
    connect(close, &QToolButton::clicked, this, &PrinterSettingsSheet::_close);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* PrinterSettingsSheet::_buildTabBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _rolesTab = new TabButton(QStringLiteral("assignment"), PrinterSettingsController::rolesTabLabel, bar);
    _rolesTab->setObjectName(QStringLiteral("terminalRolesTab"));
    connect(_rolesTab, &QAbstractButton::clicked, _controller, &PrinterSettingsController::selectRoles);
    _scannerTab = new TabButton(QStringLiteral("radar"), PrinterSettingsController::scannerTabLabel, bar);
    _scannerTab->setObjectName(QStringLiteral("hardwareScannerTab"));
    connect(_scannerTab, &QAbstractButton::clicked, _controller, &PrinterSettingsController::selectScanner);
    row->addWidget(_rolesTab, 1);
    row->addWidget(_scannerTab, 1);
    return bar;
}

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
    _rolesTab->setChecked(tab == PrinterSettingsTab::roles);
    _scannerTab->setChecked(tab == PrinterSettingsTab::scanner);
    if (_shownTab != tab) {
        _showTab(tab);
    }
}

void PrinterSettingsSheet::_renderBanner()
{
    const std::optional<PrinterSettingsBanner> banner =
        PrinterSettingsController::bannerFor(_holders.discovery.state());
    static_cast<StatusBanner*>(_banner)->present(banner);
    _banner->parentWidget()->setVisible(banner.has_value());
}

void PrinterSettingsSheet::_showTab(PrinterSettingsTab tab)
{
    _shownTab = tab;
    if (_content != nullptr) {
        _content->hide();
        _content->deleteLater();
    }
    if (tab == PrinterSettingsTab::roles) {
        CatalogNotifier* catalog = &_holders.catalog;
        auto pick = [catalog](QWidget* context, QList<qint64> ids, std::function<void(QList<qint64>)> onSave,
                              QString name) {
            return pickStationCategories(catalog, context, std::move(ids), std::move(onSave), std::move(name));
        };
        _content =
            new RoleAssignmentView(new RoleAssignmentController(_holders.topology), _holders.clock, std::move(pick));
    } else {
        _content =
            new PrinterScannerTab(new PrinterHardwareController(_holders.discovery, _holders.topology), _holders.clock);
    }
    _contentColumn->insertWidget(0, _content);
}

void PrinterSettingsSheet::_fitKeyboard()
{
    const int keyboard = int(QGuiApplication::inputMethod()->keyboardRectangle().height());
    _contentColumn->setContentsMargins(contentPadding, 16, contentPadding, contentBottomMargin + keyboard);
}

void PrinterSettingsSheet::_close()
{
    PrinterSettingsParts::closeOverlay(this);
}

QCoro::Task<> showPrinterSettingsSheet(QWidget* context, ProviderContainer& container)
{
    // Named first: GCC 12 destroys a braced temporary inside a co_await twice.
    const PrinterSettingsSheet::Holders holders{container.read(printerDiscoveryProvider),
                                                container.read(printerTopologyProvider),
                                                container.read(catalogProvider), container.read(clockProvider)};
    co_await PrinterSettingsSheet::show(context, holders);
}
