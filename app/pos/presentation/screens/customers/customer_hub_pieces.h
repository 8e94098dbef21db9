#pragma once

#include "core/theme/kestro_badge_variant.h"
#include "core/theme/kestro_button_variant.h"
#include "core/theme/kestro_colors_extension.h"
#include "core/theme/text_style.h"
#include "pos/presentation/screens/customers/customer_presentation.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class KestroAsyncButton;
class QStackedWidget;
class ThemedLabel;

// Drawing pieces the customer hub's views and dialogs share.
namespace CustomerHubPieces {

KestroColorRole colorOf(CustomerTone tone);
KestroBadgeVariant badgeOf(CustomerTone tone);

ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, QWidget* parent);
// A button; connect to clicked() for work that needs no waiting, or give it
// an action with setOnPressed().
KestroAsyncButton* button(const QString& objectName, const QString& text, const QString& iconName,
                          KestroButtonVariant variant, QWidget* parent);
// A divider one unit high in the border colour.
QWidget* divider(QWidget* parent);
// Fills `view` with pages: the first says "No customer selected.", the view
// adds its own after it.
QStackedWidget* pagesForSelectedCustomer(QWidget* view);
// A section of a form under its title; its layout is a QVBoxLayout.
QWidget* titledSection(const QString& title, QWidget* parent);

} // namespace CustomerHubPieces

// A rounded card painted in theme colours, with a border of a chosen role and width.
class HubCard : public QWidget {
public:
    explicit HubCard(QWidget* parent = nullptr, double radius = 12);

    void setFill(KestroColorRole fill, double opacity = 1);
    void setBorder(KestroColorRole border, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _radius;
    KestroColorRole _fill = &KestroColorsExtension::surface;
    double _fillOpacity = 1;
    KestroColorRole _border = &KestroColorsExtension::border;
    double _borderWidth = 1;
};

// A round control that is only an icon: back, close, clear.
class RoundIconButton : public QAbstractButton {
public:
    RoundIconButton(const QString& objectName, const QString& iconName, const QString& accessibleName,
                    QWidget* parent = nullptr, int size = 40);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _iconName;
};

// A small ring showing that work is under way.
class BusyRing : public QWidget {
public:
    explicit BusyRing(QWidget* parent = nullptr, int size = 28, KestroColorRole color = &KestroColorsExtension::accent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KestroColorRole _color;
};
