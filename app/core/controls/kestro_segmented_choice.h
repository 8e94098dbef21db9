#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

// Segments side by side, exactly one of them selected: a paper width, the
// order type, the tabs of a dialog. Drawn as segments, they sit in one track
// and the selected one is raised; drawn as tabs, the selected one stands over
// an accent underline, its label and icon in the primary text colour unless a
// screen gives them another. A tap on an unselected segment emits `chosen`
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
    // The colour of a selected tab's label and icon.
    void setSelectedTabInk(KestroColorRole ink);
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
    KestroColorRole _selectedTabInk = &KestroColorsExtension::textPrimary;
    bool _reportsEveryTap = false;
};
