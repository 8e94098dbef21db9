#pragma once

#include "core/theme/kestro_colors_extension.h"
#include "pos/presentation/screens/orders/order_change_outcome.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class KestroChip;

// One choice chip per reason, wrapped; the selected one is highlighted in the
// dialog's colour. A tap on the selected chip changes nothing.
class ReasonChips : public QWidget {
public:
    ReasonChips(const QList<ReasonChoice>& reasons, const QString& objectPrefix, KestroColorRole selectedColor,
                std::function<void(const QString& code)> onSelected, QWidget* parent = nullptr);

    void setSelected(const QString& code);

private:
    QHash<QString, KestroChip*> _chips;
    QString _selected;
};
