#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QAbstractButton>
#include <QString>

class KestroSpinner;

// A round button that is only an icon of the icon font (back, close, clear,
// refresh), at least 44 × 44 so a finger finds it. Its name is read out and
// shown as its tooltip. Outlined, it sits on the surface in a ring of the
// border colour; busy, a spinner takes the icon's place and taps are ignored.
class KestroIconButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int minimumSide = 44;

    KestroIconButton(QString iconName, const QString& accessibleName, QWidget* parent = nullptr);

    QString iconName() const;
    void setIconName(QString iconName);
    void setColorRole(KestroColorRole color);
    // The icon's side; the button's own size is set with setFixedSize.
    void setGlyphSize(int size);
    void setOutlined(bool isOutlined);
    bool isBusy() const;
    void setBusy(bool isBusy);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString _iconName;
    KestroColorRole _color = &KestroColorsExtension::textSecondary;
    int _glyphSize = 22;
    bool _isOutlined = false;
    KestroSpinner* _spinner;
};
