#pragma once

#include "pos/presentation/screens/printers/role_assignment_controller.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class Clock;
class KestroAsyncButton;
class PrinterChoiceBox;
class QBoxLayout;
class KestroSegmentedChoice;
class KestroSwitch;

// The roles tab: the cashier printer and drawer switch, the kitchen routing,
// and under station routing one card per preparation station. Every choice
// applies at once; "Save Terminal Printer Roles" stores them.
class RoleAssignmentView : public QWidget {
    Q_OBJECT

public:
    // Opens the category picker for a station; `onSave` receives the ids chosen.
    using PickCategories = std::function<QCoro::Task<>(QWidget* context, QList<qint64> categoryIds,
                                                       std::function<void(QList<qint64>)> onSave, QString stationName)>;

    // `clock` times the notices and must outlive the view.
    RoleAssignmentView(RoleAssignmentController* controller, const Clock& clock, PickCategories pickCategories,
                       QWidget* parent = nullptr);

private:
    QWidget* _buildCashierCard();
    QWidget* _buildKitchenCard();
    QWidget* _buildSaveButton();
    void _render(const RoleAssignmentState& state);
    void _renderStations(const RoleAssignmentState& state);
    QWidget* _buildStationCard(const StationRoleView& station);
    QCoro::Task<> _save();
    void _openCategoryPicker(const StationRoleView& station);

    RoleAssignmentController* _controller;
    const Clock& _clock;
    PickCategories _pickCategories;
    PrinterChoiceBox* _cashier;
    KestroSwitch* _drawerSwitch;
    KestroSegmentedChoice* _routing;
    PrinterChoiceBox* _singleKitchen;
    PrinterChoiceBox* _baseKitchen;
    QWidget* _multiSection;
    QBoxLayout* _stationColumn;
    QList<PrinterChoiceBox*> _stationChoices;
    std::optional<QList<StationRoleView>> _shownStations;
    KestroAsyncButton* _saveButton;
};
