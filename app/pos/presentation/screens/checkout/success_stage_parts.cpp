/*
 * Creates the styled labels, buttons and heading bands of the success stages; each widget is owned
 * by the `parent` passed in, and the caller places it in a layout.
 */
#include "pos/presentation/screens/checkout/success_stage_parts.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_card.h"
#include "core/theme/app_icons.h"

#include <QWidget>

namespace {

// A fill this faint lets the background show through, leaving a light tint.
constexpr double bandOpacity = 0.12;

} // namespace

namespace SuccessStageParts {

// Wraps and centres, so a long text grows downwards instead of widening the stage.
ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, const char* objectName, QWidget* parent)
{
    auto* created = new ThemedLabel(text, std::move(style), color, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    created->setWordWrap(true);
    created->setAlignment(Qt::AlignCenter);
    return created;
}

// The press handler is left for the caller to set.
KestroAsyncButton* button(const QString& text, const QString& icon, KestroButtonVariant variant, const char* objectName,
                          QWidget* parent)
{
    auto* created = new KestroAsyncButton(text, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    created->setVariant(variant);
    created->setExpanded(true);
    // The button draws its icon in its own foreground colour.
    created->setIcon(AppIcons::icon(icon));
    return created;
}

// Zero outline and radius turn the card into a plain, square-cornered strip.
QWidget* headingBand(KestroColorRole tint, QWidget* parent)
{
    return new KestroCard(KestroCard::Look{.fill = tint, .fillOpacity = bandOpacity, .outlineWidth = 0, .radius = 0},
                          parent);
}

} // namespace SuccessStageParts
