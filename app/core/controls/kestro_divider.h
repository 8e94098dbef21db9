#pragma once

#include <QWidget>

// A rule one pixel thick in the theme's border colour: across the width
// (horizontal) or down the height (vertical, between groups of a row).
class KestroDivider : public QWidget {
    Q_OBJECT

public:
    explicit KestroDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
