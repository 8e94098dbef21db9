#include "pos/presentation/screens/register/cart_item_tile.h"

#include "core/controls/elided_label.h"
#include "core/theme/app_theme.h"
#include "pos/repositories/param_case_name.h"
#include "support/qstring_printer.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString platter = QStringLiteral(
    "Special Birthday Family Platter with Chicken Karahi, Seekh Kebab, Malai Boti, Garlic Naan and Kheer (Serves 8)");

struct TileNameCase {
    const char* name;
    QString itemName;
    bool isFired;
    qsizetype lines;
    bool isCut;
};

class TileNames : public ::testing::TestWithParam<TileNameCase> { };

} // namespace

// A ticket line's name takes at most two lines, the second cut with an
// ellipsis, and the row is as high as those lines: nothing of them is cut off
// at the top or the bottom, on a draft or on a fired line.
TEST_P(TileNames, ShowAtMostTwoWholeLinesEndingInAnEllipsis)
{
    const TileNameCase& value = GetParam();
    CartItem line;
    line.lineId = QStringLiteral("custom_1");
    line.name = value.itemName;
    line.price = 18500;
    line.quantity = 1;
    line.isCustom = true;
    line.isFired = value.isFired;
    line.orderBatchId = value.isFired ? std::optional<qint64>(1) : std::nullopt;
    // As the ticket's list holds a line, in the width the register's panel gives it.
    QWidget list;
    auto* column = new QVBoxLayout(&list);
    auto* tile = new CartItemTile(
        {line, value.isFired ? std::optional<qint64>(1) : std::nullopt}, [](qint64) {}, &list);
    column->addWidget(tile);
    AppTheme::light().apply(list);
    list.resize(348, list.heightForWidth(348));
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();

    const auto* name = tile->findChild<ElidedLabel*>(QStringLiteral("cartLineName"));
    ASSERT_NE(name, nullptr);
    const QStringList lines = name->visibleLines();
    ASSERT_EQ(lines.size(), value.lines) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.last().endsWith(u'…'), value.isCut) << lines.join(u'|').toStdString();
    EXPECT_TRUE(value.itemName.startsWith(lines.first()));
    EXPECT_GE(name->height(), lines.size() * name->fontMetrics().lineSpacing()) << "no line cut at top or bottom";
    const QWidget* unitPrice = tile->findChild<QWidget*>(QStringLiteral("cartLineUnitPrice"));
    ASSERT_NE(unitPrice, nullptr);
    EXPECT_LE(name->geometry().bottom(), unitPrice->geometry().top()) << "the price stays below the name";
    EXPECT_TRUE(tile->rect().contains(QRect(name->mapTo(tile, QPoint(0, 0)), name->size())));
}

INSTANTIATE_TEST_SUITE_P(CartLines, TileNames,
                         ::testing::Values(TileNameCase{"ShortDraft", QStringLiteral("Roti"), false, 1, false},
                                           TileNameCase{"LongDraft", platter, false, 2, true},
                                           TileNameCase{"LongFired", platter, true, 2, true}),
                         test::paramCaseName<TileNameCase>);
