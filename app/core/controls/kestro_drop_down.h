#pragma once

#include <QComboBox>

// A drop-down of choices, drawn as the text fields are (the theme's style
// sheet gives its box and its list the theme's colours) with the theme's own
// arrow at its end. At least 44 high, and so is every row of its opened list.
class KestroDropDown : public QComboBox {
    Q_OBJECT

public:
    explicit KestroDropDown(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
