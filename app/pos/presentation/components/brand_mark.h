#pragma once

#include <QWidget>

// The register's mark in a circle of the theme's strong accent, at a fixed
// size: the headers' logo (no picture of the brand ships with the build).
class BrandMark : public QWidget {
    Q_OBJECT

public:
    BrandMark(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
