#pragma once

#include <QComboBox>

// A drop-down of choices, drawn as the text fields are (the theme's style
// sheet gives its box and its list the theme's colours) with the theme's own
// arrow at its end. At least 44 high, and so is every row of its opened list.
// A wheel turned over it while closed scrolls the page it sits on and never
// changes the choice; over the opened list it moves through the list.
class KestroDropDown : public QComboBox {
    Q_OBJECT

public:
    explicit KestroDropDown(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
