/*
 * Shows suggested items as a row of tappable chips and passes taps on to callbacks. The notifier
 * owns the list; on its changes _render rebuilds the row, while the panel's permission comes in
 * through setAllowed. The bar is visible only when both agree: it is allowed and the list is not
 * empty. A tapped chip goes through _add, which picks between the modifier picker and adding the
 * item directly.
 */
#include "pos/presentation/screens/register/upsell_affinity_bar.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/screens/register/horizontal_scroll_row.h"
#include "pos/providers/upsell_recommendations_notifier.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString chipText(const UpsellRecommendation& suggestion)
{
    // Any attach rate above 0 earns "Top Pair"; a rate of 0 falls back to "Popular".
    const QString tag = suggestion.attachRate > 0 ? QStringLiteral("Top Pair") : QStringLiteral("Popular");
    // The three texts go into one arg() call, which replaces the places in a single pass. With
    // chained calls, an item name containing "%2" would be filled in by the next one.
    return QStringLiteral("%1 · %2 · %3")
        .arg(suggestion.item.name, tag, CurrencyFormatter::format(suggestion.item.price));
}

} // namespace

UpsellAffinityBar::UpsellAffinityBar(UpsellRecommendationsNotifier& suggestions, Actions actions, QWidget* parent)
    : QWidget(parent)
    , _suggestions(suggestions)
    , _actions(std::move(actions))
    , _count(new KestroBadge(QString(), KestroBadgeVariant::warning, this))
    , _chips(nullptr)
{
    setObjectName(QStringLiteral("upsellBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    header->addWidget(new IconView(QStringLiteral("auto_awesome"), 14, &KestroColorsExtension::warning, this));
    auto* title = new ThemedLabel(QStringLiteral("PAIRS GREAT WITH"), AppTypography::labelSmall(),
                                  &KestroColorsExtension::warning, this);
    title->setObjectName(QStringLiteral("upsellTitle"));
    header->addWidget(title);
    _count->setObjectName(QStringLiteral("upsellCount"));
    header->addWidget(_count);
    header->addStretch();
    auto* viewAll = new KestroTextButton(QStringLiteral("View All"), &KestroColorsExtension::accentStrong,
                                         QStringLiteral("chevron_right"), this);
    viewAll->setObjectName(QStringLiteral("upsellViewAll"));
    viewAll->setIconAfterText(true);
    connect(viewAll, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::lightImpact);
        // The callbacks may be left unset, and calling an empty std::function throws.
        if (_actions.viewAll) {
            _actions.viewAll();
        }
    });
    header->addWidget(viewAll);
    column->addLayout(header);
    _chips = new HorizontalScrollRow(HorizontalScrollRow::Packing::start, this);
    _chips->setFixedHeight(KestroChip::minimumHeight);
    column->addWidget(_chips);
    connect(&_suggestions, &NotifierBase::changed, this, &UpsellAffinityBar::_render);
    // The notifier only reports later changes, so the list it already holds is drawn here.
    _render();
}

// Builds the row anew from the whole list rather than patching it. This also runs while the bar is
// not allowed, so the chips and the count are up to date when setAllowed(true) shows them.
void UpsellAffinityBar::_render()
{
    const QList<UpsellRecommendation>& suggestions = _suggestions.state();
    setVisible(_isAllowed && !suggestions.isEmpty());
    _count->setText(QString::number(suggestions.size()));
    _chips->clear();
    for (const UpsellRecommendation& suggestion : suggestions) {
        auto* chip = new KestroChip(chipText(suggestion));
        chip->setObjectName(QStringLiteral("upsellChip_%1").arg(suggestion.item.id));
        chip->setIconName(QStringLiteral("add_circle"));
        // The click handler keeps its own copy: the loop's reference points into the notifier's
        // list, which may have changed by the time the chip is tapped.
        const MenuItem item = suggestion.item;
        connect(chip, &QAbstractButton::clicked, this, [this, item] { _add(item); });
        _chips->addWidget(chip);
    }
}

void UpsellAffinityBar::setAllowed(bool isAllowed)
{
    _isAllowed = isAllowed;
    // The same condition as in _render; the two must stay alike, or the next change of the list
    // would undo what was set here.
    setVisible(_isAllowed && !_suggestions.state().isEmpty());
}

void UpsellAffinityBar::_add(const MenuItem& item)
{
    HapticFeedback::perform(HapticKind::lightImpact);
    // An item with modifiers needs choices first, so it goes to the picker and returns; it is not
    // added directly even when no picker is set.
    if (item.hasModifiers()) {
        if (_actions.openPicker) {
            _actions.openPicker(this, item);
        }
        return;
    }
    if (_actions.addItem) {
        _actions.addItem(item);
    }
}
