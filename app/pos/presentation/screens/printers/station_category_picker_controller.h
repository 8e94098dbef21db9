#pragma once

#include "core/state/notifier.h"

#include <QList>
#include <QString>

class CatalogNotifier;

struct StationCategoryChip {
    qint64 id = 0;
    QString name;
    bool isSelected = false;

    bool operator==(const StationCategoryChip&) const = default;
};

struct StationCategoryPickerState {
    QList<StationCategoryChip> chips; // the catalogue's categories, in its order
    // The station's ids first, in their order, then the ids added, in the
    // order chosen; ids the catalogue does not list stay and are sent again.
    QList<qint64> selectedIds;

    bool operator==(const StationCategoryPickerState&) const = default;
};

// The menu categories routed to one station, chosen on the catalogue's
// categories as they stand while the picker is open.
class StationCategoryPickerController : public Notifier<StationCategoryPickerState> {
    Q_OBJECT

public:
    static inline const QString subtitle = QStringLiteral("Select menu categories to print at this station");
    static inline const QString emptyText = QStringLiteral("No menu categories found.");

    // `catalog` must outlive the controller.
    StationCategoryPickerController(CatalogNotifier& catalog, QList<qint64> stationCategoryIds,
                                    QObject* parent = nullptr);

    static QString titleFor(const QString& stationName);

    void toggle(qint64 categoryId);

private:
    void _render(QList<qint64> selectedIds);

    CatalogNotifier& _catalog;
};
