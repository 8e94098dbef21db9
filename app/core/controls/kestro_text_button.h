#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QAbstractButton>
#include <QString>

// A flat button of text, with an optional icon of the icon font before it, both
// in one colour role of the theme ("Switch Cashier", "Settle in Hub", "Select
// All"): the lighter actions beside a KestroAsyncButton. Outlined, it sits in
// a rounded frame of its colour with its content centred. At least 44 high;
// greyed while disabled.
class KestroTextButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 44;

    KestroTextButton(const QString& text, KestroColorRole color = &KestroColorsExtension::accentStrong,
                     QString iconName = {}, QWidget* parent = nullptr);

    void setColorRole(KestroColorRole color);
    void setIconName(QString iconName);
    void setOutlined(bool isOutlined);
    // The icon after the text ("View All ›") instead of before it.
    void setIconAfterText(bool isAfter);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont _labelFont() const;
    int _iconWidth() const;

    KestroColorRole _color;
    QString _iconName;
    bool _isOutlined = false;
    bool _isIconAfterText = false;
};
