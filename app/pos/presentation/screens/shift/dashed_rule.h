#pragma once

#include <QWidget>

// A horizontal rule of 4-point dashes, one per 8 points of width, spread evenly
// over the whole width in the border colour.
class DashedRule : public QWidget {
    Q_OBJECT

public:
    explicit DashedRule(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
