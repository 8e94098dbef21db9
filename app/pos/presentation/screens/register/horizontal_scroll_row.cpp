#include "pos/presentation/screens/register/horizontal_scroll_row.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

HorizontalScrollRow::HorizontalScrollRow(Packing packing, QWidget* parent)
    : QScrollArea(parent)
    , _packing(packing)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* strip = new QWidget();
    _row = new QHBoxLayout(strip);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(8);
    _row->addStretch();
    setWidget(strip);
    // The scroll area paints its viewport and what it holds; the row lets the
    // surface it stands on show through.
    viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
}

// The row holds its controls and one stretch, which stands before them when
// they pack to the end and after them when they pack to the start.
void HorizontalScrollRow::addWidget(QWidget* widget)
{
    if (_packing == Packing::start) {
        _row->insertWidget(_row->count() - 1, widget);
    } else {
        _row->addWidget(widget);
    }
}

void HorizontalScrollRow::clear()
{
    for (int index = _row->count() - 1; index >= 0; --index) {
        if (QWidget* control = _row->itemAt(index)->widget()) {
            delete _row->takeAt(index);
            control->hide();
            control->deleteLater();
        }
    }
}

QSize HorizontalScrollRow::sizeHint() const
{
    return widget()->sizeHint();
}

QSize HorizontalScrollRow::minimumSizeHint() const
{
    // Any width will do: what does not fit is scrolled to.
    return {0, widget()->minimumSizeHint().height()};
}

void HorizontalScrollRow::wheelEvent(QWheelEvent* event)
{
    // The scroll area hands a vertical turn to its vertical bar, which has
    // nowhere to go here; the horizontal bar takes either.
    QCoreApplication::sendEvent(horizontalScrollBar(), event);
}
