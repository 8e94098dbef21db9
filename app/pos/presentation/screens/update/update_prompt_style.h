#pragma once

#include "core/theme/kestro_colors_extension.h"
#include "core/theme/text_style.h"

#include <QString>

#include <optional>

class QLabel;
class QWidget;

// The look both update prompts share: a fixed dark palette (dark slate surfaces,
// light text, amber symbols and main button) that does not follow the register's
// light or dark theme.
namespace UpdatePromptStyle {

KestroColorsExtension colors();

// Puts the fixed palette on `root` and everything inside it, the common
// controls (KestroAsyncButton) included.
void apply(QWidget& root);

// A label in `style` and the palette's `color`, wrapping its text.
QLabel* label(const QString& text, const TextStyle& style, KestroColorRole color, QWidget* parent);

// The release notes on a raised panel that scrolls inside once it is higher than
// maxHeight. With a heading, the panel starts with an information symbol and the
// heading in amber.
QWidget* notesPanel(const QString& notes, int maxHeight, const std::optional<QString>& heading, QWidget* parent);

} // namespace UpdatePromptStyle
