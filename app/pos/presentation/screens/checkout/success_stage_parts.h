#pragma once

#include "core/controls/themed_label.h"
#include "core/theme/kestro_button_variant.h"

#include <QString>

class KestroAsyncButton;
class QWidget;

// Pieces the two success stages share.
namespace SuccessStageParts {

ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, const char* objectName,
                   QWidget* parent);
// A full-width button of `variant` with an icon.
KestroAsyncButton* button(const QString& text, const QString& icon, KestroButtonVariant variant, const char* objectName,
                          QWidget* parent);
// The heading band, in a light tint of `tint`.
QWidget* headingBand(KestroColorRole tint, QWidget* parent);

} // namespace SuccessStageParts
