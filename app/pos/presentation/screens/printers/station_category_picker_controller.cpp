/*
 * Keeps the ordered ids chosen for a station and derives the chips from them and the catalogue.
 * Both a toggle and a catalogue change rebuild the whole state through _render.
 */
#include "pos/presentation/screens/printers/station_category_picker_controller.h"

#include "pos/providers/catalog_notifier.h"

StationCategoryPickerController::StationCategoryPickerController(CatalogNotifier& catalog,
                                                                 QList<qint64> stationCategoryIds, QObject* parent)
    : Notifier<StationCategoryPickerState>({}, parent)
    , _catalog(catalog)
{
    QList<qint64> selected;
    // Duplicates are dropped because toggle removes a single occurrence: with 4 held twice, one
    // tap would leave it selected.
    for (const qint64 id : stationCategoryIds) {
        if (!selected.contains(id)) {
            selected.append(id);
        }
    }
    _render(std::move(selected));
    connect(&_catalog, &NotifierBase::changed, this, [this] { _render(state().selectedIds); });
}

QString StationCategoryPickerController::titleFor(const QString& stationName)
{
    return QStringLiteral("ROUTE TO %1").arg(stationName.toUpper());
}

void StationCategoryPickerController::toggle(qint64 categoryId)
{
    QList<qint64> selected = state().selectedIds;
    // An id put back goes to the end: from 3, 5, toggling 3 twice gives 5, 3.
    if (!selected.removeOne(categoryId)) {
        selected.append(categoryId);
    }
    _render(std::move(selected));
}

void StationCategoryPickerController::_render(QList<qint64> selectedIds)
{
    StationCategoryPickerState next;
    for (const CategoryModel& category : _catalog.state().categories) {
        next.chips.append({category.id, category.name, selectedIds.contains(category.id)});
    }
    // Moved only after the loop, which still reads the list.
    next.selectedIds = std::move(selectedIds);
    setState(std::move(next));
}
