#pragma once

#include <QList>
#include <QString>

#include <functional>

class KestroAsyncButton;
class QBoxLayout;

// A row of buttons rebuilt when its labels change. Old buttons go later, not
// at once: the tapped one may still be delivering its click.
class ButtonRow {
public:
    explicit ButtonRow(QBoxLayout* layout);

    // Rebuilds when `labels` differ from the row's; `onTap` gets the index.
    void show(const QStringList& labels, const QString& objectName, const std::function<void(int index)>& onTap);
    const QList<KestroAsyncButton*>& buttons() const { return _buttons; }

private:
    QBoxLayout* _layout;
    QStringList _labels;
    QList<KestroAsyncButton*> _buttons;
    bool _hasShown = false;
};
