#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QAbstractButton>
#include <QString>

// A flat button of the till screens: an optional icon of the icon font and a
// label, both in one colour role of the theme in force ("Switch Cashier",
// "Cancel"). Greyed while disabled.
class TillTextButton : public QAbstractButton {
    Q_OBJECT

public:
    TillTextButton(const QString& text, KestroColorRole role, QString iconName = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont _labelFont() const;

    KestroColorRole _role;
    QString _iconName;
};
