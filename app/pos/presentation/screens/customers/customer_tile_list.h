#pragma once

#include "core/models/customer_model.h"
#include "pos/presentation/screens/customers/customer_presentation.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

class CustomerTile;

// The directory's list of customers. It holds the rows' data and creates
// tiles only for the rows in view, handing a tile that scrolled out to the
// row that scrolled in, so thousands of customers scroll and repaint as
// quickly as a screenful.
class CustomerTileList : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int gap = 8;

    explicit CustomerTileList(QWidget* parent = nullptr);

    void setCustomers(const QList<CustomerModel>& customers, bool isHouseCreditOn);
    qsizetype rowCount() const { return _rows.size(); }
    // The tiles alive now: those of the rows in view.
    QList<CustomerTile*> visibleTiles() const;
    void scrollToRow(qsizetype row);

signals:
    void passbookTapped(const CustomerModel& customer);
    void settleTapped(const CustomerModel& customer);
    void editTapped(const CustomerModel& customer);
    void attachTapped(const CustomerModel& customer);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Row {
        CustomerModel customer;
        CustomerTilePresentation tile;
        int top = 0;
        int height = 0;
    };

    void _updateScrollRange();
    void _layoutVisible();
    CustomerTile* _takeTile();

    QList<Row> _rows;
    QHash<qsizetype, CustomerTile*> _tilesByRow;
    QList<CustomerTile*> _spareTiles; // hidden, waiting for a row
    int _contentHeight = 0;
};
