#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QString>
#include <QWidget>

class KestroIconButton;
class ThemedLabel;

// A quantity with a minus before it and a plus after it, in one pill: the
// ticket line, a refunded item, a denomination. It keeps no number: the owner
// shows the value, says which way it may go, and reacts to `decreased` and
// `increased`. Both keys are icon buttons 44 × 44.
class KestroStepper : public QWidget {
    Q_OBJECT

public:
    // The object names of the minus key, the value and the plus key.
    struct Names {
        QString decrease;
        QString value;
        QString increase;
    };

    explicit KestroStepper(const Names& names, QWidget* parent = nullptr);

    void setValue(const QString& value);
    void setCanDecrease(bool canDecrease);
    void setCanIncrease(bool canIncrease);
    // The minus key's icon and colour (a bin in the danger colour, say).
    void setDecreaseIcon(const QString& iconName, KestroColorRole color);

signals:
    void decreased();
    void increased();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KestroIconButton* _decrease;
    ThemedLabel* _value;
    KestroIconButton* _increase;
};
