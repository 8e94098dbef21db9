#include "pos/presentation/screens/printers/station_category_picker_modal.h"

#include "core/controls/control_painting.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/screens/printers/printer_settings_parts.h"
#include "pos/presentation/screens/printers/text_button.h"
#include "pos/presentation/screens/printers/wrap_layout.h"
#include "ui/dialog_route.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int bodyWidth = 440;
constexpr int bodyMaxHeight = 380;
constexpr int checkSize = 16;

class CategoryChipButton : public QAbstractButton {
public:
    CategoryChipButton(const StationCategoryChip& chip, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("categoryChip_%1").arg(chip.id));
        setText(chip.name);
        setCheckable(true);
        setChecked(chip.isSelected);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const int checkWidth = isChecked() ? checkSize + 6 : 0;
        return {_font().horizontalAdvance(text()) + checkWidth + 28, 36};
    }

protected:
    void nextCheckState() override { }

    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        painter.fillPath(shape, isChecked() ? ControlPainting::withOpacity(colors.accent, 0.15) : colors.surface);
        painter.setPen(QPen(isChecked() ? colors.accent : colors.border, 1));
        painter.drawPath(shape);
        QRectF area = QRectF(rect()).adjusted(14, 0, -14, 0);
        if (isChecked()) {
            AppIcons::paint(painter, QRectF(area.left(), area.center().y() - checkSize / 2.0, checkSize, checkSize),
                            QStringLiteral("check"), colors.accent);
            area.setLeft(area.left() + checkSize + 6);
        }
        QFont font = AppTypography::labelMedium().font();
        font.setWeight(isChecked() ? QFont::Bold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(isChecked() ? colors.accent : colors.textPrimary);
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QFontMetrics _font() const
    {
        QFont font = AppTypography::labelMedium().font();
        font.setWeight(QFont::Bold);
        return QFontMetrics(font);
    }
};

} // namespace

StationCategoryPickerModal::StationCategoryPickerModal(CatalogNotifier& catalog, QList<qint64> categoryIds,
                                                       OnSave onSave, const QString& stationName, QWidget* parent)
    : QWidget(parent)
    , _controller(new StationCategoryPickerController(catalog, std::move(categoryIds), this))
    , _onSave(std::move(onSave))
    , _chipArea(new QWidget(this))
{
    setObjectName(QStringLiteral("stationCategoryPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(16);
    column->addWidget(PrinterSettingsParts::cardHeader(QStringLiteral("category"),
                                                       StationCategoryPickerController::titleFor(stationName),
                                                       StationCategoryPickerController::subtitle, this));
    auto* scroll = pageScrollArea(_chipArea, this);
    scroll->setFixedWidth(bodyWidth);
    scroll->setMaximumHeight(bodyMaxHeight);
    column->addWidget(scroll, 1);
    column->addWidget(_buildActions());
    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    _render(_controller->state());
}

QCoro::Task<> StationCategoryPickerModal::show(QWidget* context, CatalogNotifier& catalog, QList<qint64> categoryIds,
                                               OnSave onSave, QString stationName)
{
    auto* picker = new StationCategoryPickerModal(catalog, std::move(categoryIds), std::move(onSave), stationName);
    const DialogOptions options;
    co_await showDialog<bool>(context, picker, options);
}

QSize StationCategoryPickerModal::sizeHint() const
{
    return QWidget::sizeHint().boundedTo(QSize(bodyWidth + 48, bodyMaxHeight + 200));
}

void StationCategoryPickerModal::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, colors.background);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(shape);
}

QWidget* StationCategoryPickerModal::_buildActions()
{
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    auto* cancel = new TextButton(QStringLiteral("Cancel"), &KestroColorsExtension::textSecondary, {}, actions);
    cancel->setObjectName(QStringLiteral("cancelRoutingButton"));
    connect(cancel, &QAbstractButton::clicked, this, &StationCategoryPickerModal::_close);
    row->addWidget(cancel);
    auto* save = new TextButton(QStringLiteral("Save Routing"), &KestroColorsExtension::accent, {}, actions);
    save->setObjectName(QStringLiteral("saveRoutingButton"));
    connect(save, &QAbstractButton::clicked, this, [this] {
        _onSave(_controller->state().selectedIds);
        _close();
    });
    row->addWidget(save);
    return actions;
}

void StationCategoryPickerModal::_render(const StationCategoryPickerState& state)
{
    if (_shownChips == state.chips) {
        return;
    }
    _shownChips = state.chips;
    delete _chipArea->layout();
    for (QWidget* old : _chipArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    if (state.chips.isEmpty()) {
        auto* column = new QVBoxLayout(_chipArea);
        auto* empty = new ThemedLabel(StationCategoryPickerController::emptyText, AppTypography::bodyMedium(),
                                      &KestroColorsExtension::textSecondary, _chipArea);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        return;
    }
    auto* chips = new WrapLayout(_chipArea, 8);
    for (const StationCategoryChip& chip : state.chips) {
        auto* button = new CategoryChipButton(chip, _chipArea);
        const qint64 id = chip.id;
        connect(button, &QAbstractButton::clicked, _controller, [this, id] { _controller->toggle(id); });
        chips->addWidget(button);
    }
}

void StationCategoryPickerModal::_close()
{
    PrinterSettingsParts::closeOverlay(this);
}
