#pragma once

#include "core/utils/json.h"
#include "pos/presentation/screens/shift/denomination_count.h"

#include <QList>
#include <QWidget>

#include <functional>

class KestroCard;
class KestroStepper;
class QGridLayout;
class ThemedLabel;

// The counting grid of the blind count: a row per note or coin with minus and
// plus, its count and its amount, and the running total under the grid. Two
// columns from 520 points of width, else one. Reports the total, then the
// total with every count, after each step.
class DenominationCounter : public QWidget {
    Q_OBJECT

public:
    using TotalCallback = std::function<void(double total)>;
    using ChangeCallback = std::function<void(double total, const Json& counts)>;

    static constexpr int twoColumnWidth = 520;

    DenominationCounter(TotalCallback onTotal, ChangeCallback onChange,
                        QList<DenominationItem> items = DenominationCount::standardItems(), QWidget* parent = nullptr);

    static int columnsFor(int width);
    double totalCounted() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        KestroCard* frame;
        KestroStepper* stepper;
        ThemedLabel* amount;
    };

    void _buildDenominationRow(const DenominationItem& item);
    void _placeRows(int columns);
    void _increment(const QString& key);
    void _decrement(const QString& key);
    void _notifyChanges();
    void _renderRow(const QString& key);

    DenominationCount _count;
    TotalCallback _onTotal;
    ChangeCallback _onChange;
    QGridLayout* _grid;
    QList<Row> _rows;
    ThemedLabel* _total = nullptr;
    int _columns = 0;
};
