#pragma once

#include "core/models/category_model.h"
#include "core/models/menu_item.h"
#include "pos/presentation/screens/register/horizontal_scroll_row.h"

#include <QList>

#include <functional>
#include <optional>

class KestroChip;

// The strip of category chips over the catalogue: "All Items", then
// "Recommended" while there are suggestions, then one chip per category;
// counts are over every loaded item.
class CategoryBar : public HorizontalScrollRow {
    Q_OBJECT

public:
    struct Input {
        QList<CategoryModel> categories;
        QList<MenuItem> items;
        std::optional<qint64> selectedCategoryId;
        int recommendedCount = 0;
        bool isRecommendedView = false;

        bool operator==(const Input&) const = default;
    };

    static constexpr int height = 48;

    CategoryBar(std::function<void(std::optional<qint64>)> selectCategory, std::function<void()> selectRecommended,
                QWidget* parent = nullptr);

    void present(const Input& input);
    static int itemCount(const QList<MenuItem>& items, std::optional<qint64> categoryId);

private:
    KestroChip* _addChip(const QString& objectName, const QString& label, int count, bool isSelected);

    std::function<void(std::optional<qint64>)> _selectCategory;
    std::function<void()> _selectRecommended;
    std::optional<Input> _shown;
};
