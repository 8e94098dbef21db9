#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QAbstractButton>

// A flat button of text (with an optional icon before it) in one colour role
// of the theme, as dialogs and cards use for their lighter actions; outlined,
// it is drawn in a rounded frame of that colour with its content centred.
class TextButton : public QAbstractButton {
    Q_OBJECT

public:
    TextButton(const QString& label, KestroColorRole color, const QString& icon = {}, QWidget* parent = nullptr);

    void setOutlined(bool isOutlined);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KestroColorRole _color;
    QString _icon;
    bool _isOutlined = false;
};
