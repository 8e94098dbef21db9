#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

// Segments side by side, exactly one of them selected: a paper width, the
// order type, the tabs of a dialog. Drawn as segments, they sit in one track
// and the selected one is raised; drawn as tabs, the selected one takes the
// accent over an underline. A tap on an unselected segment emits `chosen`
// with its index and leaves the selection to the owner; a tap on the selected
// one does nothing unless every tap is to be reported. Segments are buttons at
// least 44 high: Tab reaches them and Space presses them.
class KestroSegmentedChoice : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString label;
        QString icon; // empty: none
        QString objectName;
    };

    enum class Look { segments, tabs };

    static constexpr int minimumHeight = 44;

    explicit KestroSegmentedChoice(const QList<Segment>& segments, QWidget* parent = nullptr);

    void setLook(Look look);
    // A tap on the selected segment is reported too (a tab that reloads its page).
    void setReportsEveryTap(bool reportsEveryTap);

    int selected() const;
    void setSelected(int index);
    QAbstractButton* segment(int index) const;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> _segments;
    Look _look = Look::segments;
    bool _reportsEveryTap = false;
};
