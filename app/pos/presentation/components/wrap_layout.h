#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, left to right (packed to the left, the right or
// the centre), starting a new row when the next item would not fit.
class WrapLayout : public QLayout {
public:
    WrapLayout(QWidget* parent, int spacing, Qt::Alignment alignment = Qt::AlignLeft);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (or only measures when `isMeasuring`); the height used.
    int _arrange(const QRect& rect, bool isMeasuring) const;

    QList<QLayoutItem*> _items;
    Qt::Alignment _alignment;
};
