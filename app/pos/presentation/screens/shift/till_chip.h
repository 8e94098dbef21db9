#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QAbstractButton>
#include <QString>

// A tappable pill of the till screens (a float preset, a quick amount, a drop
// type). Selected, it takes its colour role: as a tinted fill with a heavier
// border and label, or, filled, as a solid fill with a white label.
class TillChip : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { tinted, filled };

    TillChip(const QString& text, KestroColorRole role, Look look = Look::tinted, QWidget* parent = nullptr);

    bool isSelected() const;
    void setSelected(bool selected);
    void setRole(KestroColorRole role);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont _labelFont() const;

    KestroColorRole _role;
    Look _look;
    bool _isSelected = false;
};
