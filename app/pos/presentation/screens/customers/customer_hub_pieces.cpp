/*
 * Turns customer tones into theme colours and badges, and builds the small widgets from which the
 * hub's views are put together. The builders hand each widget a parent, which owns it, so callers
 * keep plain pointers and delete nothing. The containers come with their layout installed and
 * their first row or page filled; callers add their own content after that.
 */
#include "pos/presentation/screens/customers/customer_hub_pieces.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace CustomerHubPieces {

// The role points to a member of the theme's colours rather than holding a colour, so it can be
// resolved against whichever theme applies. Normal leaves the switch and takes the primary text
// colour.
KestroColorRole colorOf(CustomerTone tone)
{
    switch (tone) {
    case CustomerTone::success:
        return &KestroColorsExtension::success;
    case CustomerTone::warning:
        return &KestroColorsExtension::warning;
    case CustomerTone::danger:
        return &KestroColorsExtension::danger;
    case CustomerTone::neutral:
        return &KestroColorsExtension::textSecondary;
    case CustomerTone::normal:
        break;
    }
    return &KestroColorsExtension::textPrimary;
}

// Neutral and normal share one badge here, though colorOf tells them apart.
KestroBadgeVariant badgeOf(CustomerTone tone)
{
    switch (tone) {
    case CustomerTone::success:
        return KestroBadgeVariant::success;
    case CustomerTone::warning:
        return KestroBadgeVariant::warning;
    case CustomerTone::danger:
        return KestroBadgeVariant::danger;
    case CustomerTone::neutral:
    case CustomerTone::normal:
        break;
    }
    return KestroBadgeVariant::neutral;
}

ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, QWidget* parent)
{
    return new ThemedLabel(text, std::move(style), color, parent);
}

KestroAsyncButton* button(const QString& objectName, const QString& text, const QString& iconName,
                          KestroButtonVariant variant, QWidget* parent)
{
    auto* made = new KestroAsyncButton(text, parent);
    made->setObjectName(objectName);
    // The button takes presses only with an action; taps whose work needs no
    // waiting are handled through clicked().
    made->setOnTap([] {});
    made->setVariant(variant);
    // An empty name means a button without an icon.
    if (!iconName.isEmpty()) {
        made->setIcon(AppIcons::icon(iconName));
    }
    return made;
}

QStackedWidget* pagesForSelectedCustomer(QWidget* view)
{
    // This installs the view's layout, so the view must not have one already.
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QStackedWidget(view);
    outer->addWidget(pages);
    auto* noCustomer = label(QStringLiteral("No customer selected."), AppTypography::bodyMedium(),
                             &KestroColorsExtension::textSecondary, pages);
    noCustomer->setAlignment(Qt::AlignCenter);
    // As the first page added it has index 0 and is current until the view switches to another.
    pages->addWidget(noCustomer);
    return pages;
}

QWidget* titledSection(const QString& title, QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The title takes the first row; what callers add follows 8 pixels below.
    column->addWidget(label(title, AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, section));
    return section;
}

QWidget* footerBar(QWidget* parent)
{
    auto* footer = new KestroCard(KestroCard::Look{.radius = 0}, parent);
    footer->setFill(&KestroColorsExtension::surface);
    footer->setOutline(&KestroColorsExtension::border, 0);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The line has to go in first to be at the top. With no margins or spacing it spans the bar,
    // so callers bring their own padding.
    column->addWidget(new KestroDivider(Qt::Horizontal, footer));
    return footer;
}

} // namespace CustomerHubPieces
