#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "pos/presentation/screens/printers/station_category_picker_controller.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class CatalogNotifier;
class QBoxLayout;

// The dialog that chooses the menu categories printed at one station: the
// catalogue's categories as chips. "Save Routing" hands the chosen ids to
// `onSave` and closes; "Cancel" or a tap beside it changes nothing.
class StationCategoryPickerModal : public KestroDialogFrame {
    Q_OBJECT

public:
    using OnSave = std::function<void(QList<qint64>)>;

    StationCategoryPickerModal(CatalogNotifier& catalog, QList<qint64> categoryIds, OnSave onSave,
                               const QString& stationName, QWidget* parent = nullptr);

    // Completes when the dialog has closed.
    static QCoro::Task<> show(QWidget* context, CatalogNotifier& catalog, QList<qint64> categoryIds, OnSave onSave,
                              QString stationName);

    QSize sizeHint() const override;

private:
    QWidget* _buildActions();
    void _render(const StationCategoryPickerState& state);
    void _close();

    StationCategoryPickerController* _controller;
    OnSave _onSave;
    QWidget* _chipArea;
    std::optional<QList<StationCategoryChip>> _shownChips;
};
