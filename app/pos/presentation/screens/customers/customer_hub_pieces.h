#pragma once

#include "core/theme/kestro_badge_variant.h"
#include "core/theme/kestro_button_variant.h"
#include "core/theme/kestro_colors_extension.h"
#include "core/theme/text_style.h"
#include "pos/presentation/screens/customers/customer_presentation.h"

#include <QString>

class KestroAsyncButton;
class QStackedWidget;
class QWidget;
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
// Fills `view` with pages: the first says "No customer selected.", the view
// adds its own after it.
QStackedWidget* pagesForSelectedCustomer(QWidget* view);
// A section of a form under its title; its layout is a QVBoxLayout.
QWidget* titledSection(const QString& title, QWidget* parent);
// A bar along the bottom of a view, on the surface colour with a line along
// its top edge; its layout is a QVBoxLayout, to which what it holds is added
// below the line.
QWidget* footerBar(QWidget* parent);

} // namespace CustomerHubPieces
