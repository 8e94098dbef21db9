#pragma once

#include <QList>
#include <QString>

#include <functional>

class KestroAsyncButton;
class QGridLayout;

// Buttons laid out `columns` to a row, rebuilt when their labels change. Old
// buttons go later, not at once: the tapped one may still be delivering its click.
class ButtonRow {
public:
    ButtonRow(QGridLayout* layout, int columns);

    // Rebuilds when `labels` differ from the row's; `onTap` gets the index.
    void show(const QStringList& labels, const QString& objectName, const std::function<void(int index)>& onTap);
    const QList<KestroAsyncButton*>& buttons() const { return _buttons; }

private:
    QGridLayout* _layout;
    int _columns;
    QStringList _labels;
    QList<KestroAsyncButton*> _buttons;
    bool _hasShown = false;
};
