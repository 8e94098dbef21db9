#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QString>
#include <QWidget>

// One named icon of the icon font (AppIcons) as a widget of a fixed size, in a
// colour role of the theme in force where it sits.
class IconView : public QWidget {
    Q_OBJECT

public:
    IconView(QString name, int size, KestroColorRole color, QWidget* parent = nullptr);

    QString name() const;
    void setName(QString name);
    void setColorRole(KestroColorRole color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _name;
    KestroColorRole _color;
};
