/*
 * Fills a grid with one button per label and replaces the whole set when the label list differs
 * from the last one.
 */
#include "pos/presentation/screens/checkout/button_row.h"

#include "core/controls/kestro_async_button.h"

#include <QGridLayout>

ButtonRow::ButtonRow(QGridLayout* layout, int columns)
    : _layout(layout)
    , _columns(columns)
{
}

void ButtonRow::show(const QStringList& labels, const QString& objectName, const std::function<void(int index)>& onTap)
{
    // Equal labels keep the old buttons, together with the onTap and object names they were built
    // with.
    if (_hasShown && labels == _labels) {
        return;
    }
    _hasShown = true;
    for (KestroAsyncButton* button : std::as_const(_buttons)) {
        button->hide();
        button->deleteLater();
    }
    _buttons.clear();
    _labels = labels;
    for (int index = 0; index < labels.size(); ++index) {
        auto* button = new KestroAsyncButton(labels.at(index), _layout->parentWidget());
        button->setObjectName(QStringLiteral("%1%2").arg(objectName).arg(index));
        button->setVariant(KestroButtonVariant::outline);
        button->setOnTap([onTap, index] { onTap(index); });
        button->setExpanded(true);
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1. The column count
        // must not be 0.
        _layout->addWidget(button, index / _columns, index % _columns);
        _buttons.append(button);
    }
}
