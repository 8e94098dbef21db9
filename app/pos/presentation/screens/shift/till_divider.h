#pragma once

#include <QWidget>

// A one-point rule across the width in the theme's border colour.
class TillDivider : public QWidget {
    Q_OBJECT

public:
    explicit TillDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
