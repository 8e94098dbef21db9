/*
 * Rebuilds a strip of chips from an Input and reports taps through two callbacks. present compares
 * the new input with the last one shown, and on a difference clears the strip and adds the chips
 * afresh. The click handlers leave the selection alone: they call back, and the selected look
 * comes with the next input.
 */
#include "pos/presentation/screens/register/category_bar.h"

#include "core/controls/kestro_chip.h"
#include "core/platform/haptic_feedback.h"

#include <algorithm>

CategoryBar::CategoryBar(std::function<void(std::optional<qint64>)> selectCategory,
                         std::function<void()> selectRecommended, QWidget* parent)
    : HorizontalScrollRow(Packing::start, parent)
    , _selectCategory(std::move(selectCategory))
    , _selectRecommended(std::move(selectRecommended))
{
    setObjectName(QStringLiteral("categoryBar"));
    setFixedHeight(height);
}

// No category counts every item. An item in two categories counts under both, so the category
// counts can add up to more than the total.
int CategoryBar::itemCount(const QList<MenuItem>& items, std::optional<qint64> categoryId)
{
    if (!categoryId) {
        return static_cast<int>(items.size());
    }
    return static_cast<int>(std::count_if(items.cbegin(), items.cend(), [&categoryId](const MenuItem& item) {
        return item.categoryIds.contains(*categoryId);
    }));
}

void CategoryBar::present(const Input& input)
{
    // _shown is empty before the first call, so the first input is drawn whatever it holds.
    if (_shown == input) {
        return;
    }
    _shown = input;
    clear();
    // The recommended view takes the selection from the other chips, even if selectedCategoryId is
    // still set.
    const bool isPlain = !input.isRecommendedView;
    KestroChip* all = _addChip(QStringLiteral("categoryChip_all"), QStringLiteral("All Items"),
                               itemCount(input.items, std::nullopt), isPlain && !input.selectedCategoryId);
    connect(all, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selectCategory(std::nullopt);
    });
    // With no suggestions the chip is left out, even in the recommended view.
    if (input.recommendedCount >= 1) {
        KestroChip* recommended = _addChip(QStringLiteral("categoryChip_recommended"), QStringLiteral("Recommended"),
                                           input.recommendedCount, input.isRecommendedView);
        recommended->setIconName(QStringLiteral("auto_awesome"));
        recommended->setTone(&KestroColorsExtension::warning);
        recommended->setTintedWhenIdle(true);
        connect(recommended, &QAbstractButton::clicked, this, [this] {
            HapticFeedback::perform(HapticKind::selectionClick);
            _selectRecommended();
        });
    }
    for (const CategoryModel& category : input.categories) {
        KestroChip* chip =
            _addChip(QStringLiteral("categoryChip_%1").arg(category.id), category.name,
                     itemCount(input.items, category.id), isPlain && input.selectedCategoryId == category.id);
        // Copied, because category refers into the caller's input, which may be gone when the chip
        // is clicked.
        const qint64 id = category.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            HapticFeedback::perform(HapticKind::selectionClick);
            _selectCategory(id);
        });
    }
}

// Selected, a chip is filled with its colour; its count sits in a small pill after the label.
KestroChip* CategoryBar::_addChip(const QString& objectName, const QString& label, int count, bool isSelected)
{
    auto* chip = new KestroChip(label);
    chip->setObjectName(objectName);
    chip->setCount(count);
    chip->setSelectedLook(KestroChip::SelectedLook::filled);
    chip->setSelected(isSelected);
    addWidget(chip);
    return chip;
}
