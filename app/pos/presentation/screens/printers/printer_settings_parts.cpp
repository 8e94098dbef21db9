/*
 * Builds the small widgets shared by the printer settings screens and closes the overlay that
 * holds them. Each builder returns a widget already parented to the one passed in, and placing it
 * in a layout is left to the caller. cardHeader reuses titleBlock for its text side.
 */
#include "pos/presentation/screens/printers/printer_settings_parts.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_icon_tile.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace PrinterSettingsParts {

// Both lines wrap, so a long title or subtitle grows downwards instead of forcing the card wider.
QWidget* titleBlock(const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* heading = new ThemedLabel(title, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, block);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* line = new ThemedLabel(subtitle, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, block);
    line->setWordWrap(true);
    column->addWidget(line);
    return block;
}

QWidget* cardHeader(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Aligned to the top so that the tile stays level with the title when the text beside it
    // wraps.
    row->addWidget(new KestroIconTile(icon, iconBoxSide, &KestroColorsExtension::accent, header), 0, Qt::AlignTop);
    row->addWidget(titleBlock(title, subtitle, header), 1);
    return header;
}

QWidget* sectionHeading(const QString& icon, const QString& text, QWidget* parent)
{
    auto* heading = new QWidget(parent);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconView(icon, 18, &KestroColorsExtension::textSecondary, heading));
    auto* label = new ThemedLabel(text, AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, heading);
    // Every heading built here carries this same name, so a lookup by name has to start from the
    // heading meant.
    label->setObjectName(QStringLiteral("sectionHeadingText"));
    row->addWidget(label, 1);
    return heading;
}

// Only the height is fixed, so the surrounding layout still decides the width. The caller attaches
// the action.
KestroAsyncButton* actionButton(const QString& label, const QString& icon, const QString& objectName,
                                KestroButtonVariant variant, int height, QWidget* parent)
{
    auto* button = new KestroAsyncButton(label, parent);
    button->setObjectName(objectName);
    button->setIcon(AppIcons::icon(icon));
    button->setVariant(variant);
    button->setFixedHeight(height);
    return button;
}

void closeOverlay(QWidget* content)
{
    // The null test must come first. Content without a route, or no longer mounted, is left alone,
    // so a call that arrives after the overlay has gone does nothing.
    if (Route* route = Route::of(content); route != nullptr && Route::isMounted(content)) {
        route->complete(true);
    }
}

} // namespace PrinterSettingsParts
