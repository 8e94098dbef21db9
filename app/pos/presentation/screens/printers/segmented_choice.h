#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

// Segments side by side, exactly one selected; a tap on another emits
// `chosen` with its index and leaves the selection to the caller.
class SegmentedChoice : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString label;
        QString icon; // empty: none
        QString objectName;
    };

    SegmentedChoice(const QList<Segment>& segments, QWidget* parent = nullptr);

    void setSelected(int index);

signals:
    void chosen(int index);

private:
    QList<QAbstractButton*> _segments;
};
