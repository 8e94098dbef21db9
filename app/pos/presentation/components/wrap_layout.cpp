/*
 * Flows items into rows, with one routine, _arrange(), serving both measuring and placing, so the
 * height promised for a width matches what setGeometry() later does. The layout owns its items
 * from addItem() until takeAt() hands them out.
 */
#include "pos/presentation/components/wrap_layout.h"

#include <QWidget>

#include <algorithm>

WrapLayout::WrapLayout(QWidget* parent, int spacing, Qt::Alignment alignment)
    : QLayout(parent)
    , _alignment(alignment)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

WrapLayout::~WrapLayout()
{
    // takeAt() answers null once the list is empty, which ends the loop. Deleting a layout item
    // does not delete the widget it holds.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void WrapLayout::addItem(QLayoutItem* item)
{
    _items.append(item);
}

int WrapLayout::count() const
{
    return int(_items.size());
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items[index] : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations WrapLayout::expandingDirections() const
{
    return {};
}

bool WrapLayout::hasHeightForWidth() const
{
    return true;
}

int WrapLayout::heightForWidth(int width) const
{
    // The height of 0 does no harm, as _arrange() reads only the position and width of the
    // rectangle.
    return _arrange(QRect(0, 0, width, 0), true);
}

QSize WrapLayout::sizeHint() const
{
    return minimumSize();
}

// Takes the widest and the tallest single item, since the layout can shrink to one item a row; the
// height for several rows comes from heightForWidth().
QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : _items) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, false);
}

int WrapLayout::_arrange(const QRect& rect, bool isMeasuring) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QList<QLayoutItem*>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        // An item wider than the area is cut to its width and so fills a row by itself.
        const int width = std::min(item->sizeHint().width(), area.width());
        // With an area of 100, spacing 10 and widths 40, 40 and 30, the second item ends at 90 and
        // stays; the third would reach 130 and starts a new row.
        if (!rows.last().isEmpty() && rowWidth + spacing() + width > area.width()) {
            rows.append(QList<QLayoutItem*>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : spacing()) + width;
        rows.last().append(item);
    }
    int top = area.top();
    for (const QList<QLayoutItem*>& row : rows) {
        if (row.isEmpty()) {
            continue;
        }
        int used = 0;
        int height = 0;
        for (const QLayoutItem* item : row) {
            used += std::min(item->sizeHint().width(), area.width());
            height = std::max(height, item->sizeHint().height());
        }
        used += spacing() * int(row.size() - 1);
        int left = area.left();
        if (_alignment & Qt::AlignRight) {
            // QRect::right() is left + width - 1, hence the 1: an area from 0 with width 100 and
            // 90 used starts at 10.
            left = area.right() + 1 - used;
        } else if (_alignment & Qt::AlignHCenter) {
            left = area.left() + (area.width() - used) / 2;
        }
        for (QLayoutItem* item : row) {
            const int width = std::min(item->sizeHint().width(), area.width());
            if (!isMeasuring) {
                // Every item gets the height of the tallest in its row.
                item->setGeometry(QRect(left, top, width, height));
            }
            left += width + spacing();
        }
        top += height + spacing();
    }
    // Each row added spacing below itself, so the last one is taken off: two rows of 20 with
    // spacing 10 give 50. Without rows the difference is negative and counts as 0.
    return std::max(0, top - spacing() - area.top()) + contentsMargins().top() + contentsMargins().bottom();
}
