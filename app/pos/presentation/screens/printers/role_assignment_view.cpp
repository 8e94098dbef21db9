/*
 * Lays out the roles tab as a cashier card, a kitchen card and a save button, and keeps them in
 * step with the controller's state. Input goes to the controller, and its change signal brings the
 * whole new state back through `_render`. Station cards are rebuilt only when something other than
 * the selected printer changes; otherwise just their drop-downs are refreshed. The picking of
 * categories is a callback from the creator, so the view needs no catalog.
 */
#include "pos/presentation/screens/printers/role_assignment_view.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_segmented_choice.h"
#include "core/controls/kestro_switch.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/wrap_layout.h"
#include "pos/presentation/screens/printers/printer_choice_box.h"
#include "pos/presentation/screens/printers/printer_settings_parts.h"
#include "pos/presentation/screens/printers/success_notice.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("RoleAssignmentView");

// The stations as laid out, without the printer each shows: a new choice of
// printer changes a drop-down, not the cards.
QList<StationRoleView> layoutOf(QList<StationRoleView> stations)
{
    // The list is a copy, so the caller's state keeps its selections. The options still count in
    // the comparison: a printer that appears or vanishes rebuilds the cards.
    for (StationRoleView& station : stations) {
        station.printer.selected.reset();
    }
    return stations;
}

// A wrapping row of small accent pills.
QWidget* pillRow(const QStringList& texts, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new WrapLayout(row, 6);
    for (const QString& text : texts) {
        layout->addWidget(new KestroBadge(text, KestroBadgeVariant::primary, row));
    }
    return row;
}

} // namespace

RoleAssignmentView::RoleAssignmentView(RoleAssignmentController* controller, const Clock& clock,
                                       PickCategories pickCategories, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _clock(clock)
    , _pickCategories(std::move(pickCategories))
{
    setObjectName(QStringLiteral("roleAssignmentView"));
    // The view takes ownership here, so the controller lives as long as the widgets that call it.
    _controller->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The three builders set the members that `_render` writes to, so they have to run before the
    // first render below.
    column->addWidget(_buildCashierCard());
    column->addWidget(_buildKitchenCard());
    column->addWidget(_buildSaveButton());
    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    _render(_controller->state());
}

QWidget* RoleAssignmentView::_buildCashierCard()
{
    auto* card = new KestroCard(this);
    card->column()->addWidget(PrinterSettingsParts::cardHeader(
        QStringLiteral("receipt_long"), QStringLiteral("CASHIER RECEIPT PRINTER"),
        QStringLiteral("Select the printer for customer bills, payment slips, and shift reports"), card));
    _cashier =
        new PrinterChoiceBox(QStringLiteral("Cashier Receipt Printer"), QStringLiteral("cashierPrinterChoice"), card);
    connect(_cashier, &PrinterChoiceBox::picked, _controller, &RoleAssignmentController::chooseCashierPrinter);
    card->column()->addWidget(_cashier);

    auto* drawer = new QWidget(card);
    auto* row = new QHBoxLayout(drawer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconView(QStringLiteral("point_of_sale"), 22, &KestroColorsExtension::textSecondary, drawer));
    row->addWidget(PrinterSettingsParts::titleBlock(
                       QStringLiteral("Open cash drawer for cash transactions"),
                       QStringLiteral("Triggers RJ-11 electrical solenoid pulse on checkout"), drawer),
                   1);
    _drawerSwitch = new KestroSwitch(drawer);
    _drawerSwitch->setObjectName(QStringLiteral("cashDrawerSwitch"));
    _drawerSwitch->setAccessibleName(QStringLiteral("Open cash drawer for cash transactions"));
    // `clicked` comes from the user only, whereas `toggled` would also fire when `_render` calls
    // `setChecked` and would send the state back to the controller.
    connect(_drawerSwitch, &QAbstractButton::clicked, _controller, &RoleAssignmentController::setOpensCashDrawerOnCash);
    row->addWidget(_drawerSwitch);
    card->column()->addWidget(drawer);
    return card;
}

QWidget* RoleAssignmentView::_buildKitchenCard()
{
    auto* card = new KestroCard(this);
    card->column()->addWidget(PrinterSettingsParts::cardHeader(
        QStringLiteral("restaurant"), QStringLiteral("KITCHEN TICKET PRINTER"),
        QStringLiteral("Route food and beverage prep tickets to cooking stations"), card));
    // Index 0 is single routing and index 1 is routing by station; the handler below and `_render`
    // both rely on this order.
    _routing = new KestroSegmentedChoice(
        {{QStringLiteral("Single Kitchen Printer"), QStringLiteral("print"), QStringLiteral("singleRoutingSegment")},
         {QStringLiteral("Multiple Stations (By Category)"), QStringLiteral("hub"),
          QStringLiteral("multiRoutingSegment")}},
        card);
    connect(_routing, &KestroSegmentedChoice::chosen, this, [this](int index) {
        _controller->chooseRoutingMode(index == 0 ? KitchenRoutingMode::single : KitchenRoutingMode::multi);
    });
    card->column()->addWidget(_routing);

    // This box and `_baseKitchen` edit the same setting under two labels, one for each routing
    // mode, so changing the mode keeps the chosen printer.
    _singleKitchen =
        new PrinterChoiceBox(QStringLiteral("Kitchen Ticket Printer"), QStringLiteral("kitchenPrinterChoice"), card);
    connect(_singleKitchen, &PrinterChoiceBox::picked, _controller,
            &RoleAssignmentController::chooseBaseKitchenPrinter);
    card->column()->addWidget(_singleKitchen);

    // Everything used only with several stations sits in this one widget, so a single call shows
    // or hides it.
    _multiSection = new QWidget(card);
    auto* multi = new QVBoxLayout(_multiSection);
    multi->setContentsMargins(0, 0, 0, 0);
    multi->setSpacing(12);
    _baseKitchen = new PrinterChoiceBox(QStringLiteral("Base Kitchen Printer (Fallback for unassigned items)"),
                                        QStringLiteral("baseKitchenPrinterChoice"), _multiSection);
    connect(_baseKitchen, &PrinterChoiceBox::picked, _controller, &RoleAssignmentController::chooseBaseKitchenPrinter);
    multi->addWidget(_baseKitchen);
    multi->addWidget(PrinterSettingsParts::sectionHeading(QStringLiteral("kitchen"),
                                                          QStringLiteral("CATEGORY PREP STATIONS"), _multiSection));
    // The cards get a column of their own, which `_renderStations` can empty without touching the
    // heading or the fallback printer.
    auto* stations = new QWidget(_multiSection);
    _stationColumn = new QVBoxLayout(stations);
    _stationColumn->setContentsMargins(0, 0, 0, 0);
    _stationColumn->setSpacing(10);
    multi->addWidget(stations);
    card->column()->addWidget(_multiSection);
    return card;
}

QWidget* RoleAssignmentView::_buildSaveButton()
{
    _saveButton = new KestroAsyncButton(QStringLiteral("Save Terminal Printer Roles"), this);
    _saveButton->setObjectName(QStringLiteral("saveRolesButton"));
    _saveButton->setExpanded(true);
    _saveButton->setFixedHeight(48);
    // The handler returns the save task to the button instead of running it detached.
    _saveButton->setOnPressed([this] { return _save(); });
    return _saveButton;
}

// Writes every widget from the state, whatever changed, so it can run at any time after the
// builders.
void RoleAssignmentView::_render(const RoleAssignmentState& state)
{
    _cashier->setChoice(state.cashier);
    _drawerSwitch->setChecked(state.opensCashDrawerOnCash);
    const bool isMulti = state.routingMode == KitchenRoutingMode::multi;
    _routing->setSelected(isMulti ? 1 : 0);
    _singleKitchen->setVisible(!isMulti);
    // Both kitchen boxes are updated, the hidden one too, so a change of mode shows the current
    // printer at once.
    _singleKitchen->setChoice(state.baseKitchen);
    _multiSection->setVisible(isMulti);
    _baseKitchen->setChoice(state.baseKitchen);
    _renderStations(state);
    // The busy look follows the state and not the tap, so a view built while a save is still
    // running shows it as well.
    _saveButton->setLoading(state.isSaving);
    _saveButton->setText(state.isSaving ? QStringLiteral("Saving Configuration...")
                                        : QStringLiteral("Save Terminal Printer Roles"));
    _saveButton->setIcon(state.isSaving ? QIcon() : AppIcons::icon(QStringLiteral("check")));
}

// Works in two steps: it rebuilds the cards if their layout differs from the one shown, then gives
// each drop-down its choice in either case.
void RoleAssignmentView::_renderStations(const RoleAssignmentState& state)
{
    const QList<StationRoleView> layout = layoutOf(state.stations);
    if (_shownStations != layout) {
        _shownStations = layout;
        // These boxes are children of the cards about to be deleted, so the pointers are dropped
        // first.
        _stationChoices.clear();
        while (QLayoutItem* item = _stationColumn->takeAt(0)) {
            // Later: a pick inside the old card may still be on the stack.
            item->widget()->hide();
            item->widget()->deleteLater();
            // `takeAt` hands the layout item to the caller, and the item does not own its widget;
            // each needs its own deletion.
            delete item;
        }
        if (state.stations.isEmpty()) {
            auto* empty = new KestroCard(this);
            empty->setObjectName(QStringLiteral("noStationsBox"));
            auto* text = new ThemedLabel(
                QStringLiteral("No prep stations configured at this branch yet. Items will route to the base kitchen "
                               "printer."),
                AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, empty);
            text->setWordWrap(true);
            empty->column()->addWidget(text);
            _stationColumn->addWidget(empty);
        }
        // Each card appends its drop-down to `_stationChoices`, so building in list order keeps
        // both lists at the same index.
        for (const StationRoleView& station : state.stations) {
            _stationColumn->addWidget(_buildStationCard(station));
        }
    }
    // Picking another printer for the second station leaves the layout equal, so only this loop
    // runs and the card with the open drop-down survives. After a rebuild it fills the new boxes.
    for (qsizetype index = 0; index < _stationChoices.size() && index < state.stations.size(); ++index) {
        _stationChoices[index]->setChoice(state.stations[index].printer);
    }
}

QWidget* RoleAssignmentView::_buildStationCard(const StationRoleView& station)
{
    auto* card = new KestroCard(this);
    card->setObjectName(QStringLiteral("stationCard_%1").arg(station.id));
    card->setLook({.fill = &KestroColorsExtension::background});
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    top->addWidget(new IconView(QStringLiteral("kitchen"), 20, &KestroColorsExtension::textSecondary, card));
    top->addWidget(
        new ThemedLabel(station.name, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, card));
    if (station.isDefault) {
        top->addWidget(new KestroBadge(QStringLiteral("Default"), KestroBadgeVariant::primary, card));
    }
    top->addStretch();
    auto* assign = new KestroTextButton(QStringLiteral("Assign Categories"), &KestroColorsExtension::accentStrong,
                                        QStringLiteral("add"), card);
    assign->setObjectName(QStringLiteral("assignCategoriesButton_%1").arg(station.id));
    // The id is copied because `station` refers to an entry of a state that may be replaced before
    // the button is tapped.
    const qint64 stationId = station.id;
    // Looks the station up again at the tap, so the picker starts from the current name and
    // categories. If the station has gone, nothing opens.
    connect(assign, &QAbstractButton::clicked, this, [this, stationId] {
        for (const StationRoleView& shown : _controller->state().stations) {
            if (shown.id == stationId) {
                _openCategoryPicker(shown);
            }
        }
    });
    top->addWidget(assign);
    card->column()->addLayout(top);
    if (station.categoryNames.isEmpty()) {
        card->column()->addWidget(
            new ThemedLabel(QStringLiteral("No specific categories assigned (prints all unrouted items)"),
                            AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, card));
    } else {
        card->column()->addWidget(pillRow(station.categoryNames, card));
    }
    auto* choice = new PrinterChoiceBox(QStringLiteral("Station Printer"),
                                        QStringLiteral("stationPrinterChoice_%1").arg(station.id), card);
    // The signal carries only the printer number, so the handler adds the station it belongs to.
    connect(choice, &PrinterChoiceBox::picked, this,
            [this, stationId](std::optional<qint64> number) { _controller->chooseStationPrinter(stationId, number); });
    // The new box has no choice yet; `_renderStations` sets it once all cards are built.
    _stationChoices.append(choice);
    card->column()->addWidget(choice);
    return card;
}

// Not a coroutine itself: it starts the save and passes the task on. The view goes along as a
// guarded pointer because the sheet can be closed before the save ends.
QCoro::Task<> RoleAssignmentView::_save()
{
    return SuccessNotice::showAfter(QPointer<QWidget>(this), &_clock, _controller->save());
}

// Opens the picker without waiting for it. The picker may still be open when this view and its
// controller are deleted, so the callback holds a guarded pointer to the controller and a copy of
// the id, never the view. A save that arrives after that is dropped.
void RoleAssignmentView::_openCategoryPicker(const StationRoleView& station)
{
    RoleAssignmentController* controller = _controller;
    const qint64 stationId = station.id;
    const QPointer<RoleAssignmentController> guard(controller);
    auto onSave = [guard, stationId](QList<qint64> ids) {
        if (guard) {
            guard->assignCategories(stationId, std::move(ids));
        }
    };
    runDetached(_pickCategories(this, station.categoryIds, std::move(onSave), station.name), source);
}
