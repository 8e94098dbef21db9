#pragma once

#include "core/theme/kestro_button_variant.h"
#include "core/theme/kestro_colors_extension.h"

#include <QString>

class KestroAsyncButton;
class QWidget;

// Small pieces every printer settings card is made of.
namespace PrinterSettingsParts {

constexpr int iconBoxSide = 36;

// A bold title over a smaller secondary line.
QWidget* titleBlock(const QString& title, const QString& subtitle, QWidget* parent);
// The icon box and the title block side by side.
QWidget* cardHeader(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent);
// A small icon and a capitalised section heading.
QWidget* sectionHeading(const QString& icon, const QString& text, QWidget* parent);

// A button of the cards: label, icon, name for tests, colours and height.
KestroAsyncButton* actionButton(const QString& label, const QString& icon, const QString& objectName,
                                KestroButtonVariant variant, int height, QWidget* parent);
// Closes the dialog or sheet that holds `content`, if it is still open.
void closeOverlay(QWidget* content);

} // namespace PrinterSettingsParts
