#pragma once

#include <QListView>

#include <chrono>
#include <memory>

class Clock;
class ClockTimer;

// The grid the catalogue's tiles are painted in: a tap and a long press per
// tile, the columns following the width.
class CatalogTileView : public QListView {
    Q_OBJECT

public:
    // Held this long, a press is a long press: long enough that a hurried
    // tap never marks an item sold out.
    static constexpr std::chrono::milliseconds longPressTime{500};

    CatalogTileView(const Clock& clock, QWidget* parent = nullptr);
    ~CatalogTileView() override;

    // The size each tile is drawn at, for the current width.
    QSize tileSize() const { return _tileSize; }

signals:
    void tileTapped(int row);
    void tileLongPressed(int row);
    void tileSizeChanged(QSize size);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layoutTiles();
    void _onLongPress();

    std::unique_ptr<ClockTimer> _longPress;
    QPersistentModelIndex _pressed;
    QPoint _pressPoint;
    bool _longPressFired = false;
    QSize _tileSize;
};
