/*
 * Drives the custom item dialog through its widgets, which are found by object name. The fixture
 * puts text into the fields and taps the buttons, and the callback given to the dialog collects
 * each confirmed entry for the test to compare. The layout test builds its own dialogs, because
 * the window width is a constructor argument.
 */
#include "pos/presentation/screens/register/custom_item_dialog.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/theme/app_theme.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class CustomItemDialogTest : public ::testing::Test {
protected:
    CustomItemDialogTest()
    {
        AppTheme::light().apply(_dialog);
        _dialog.setAttribute(Qt::WA_DontShowOnScreen);
        // Called through QWidget so that QWidget::show() is chosen, whatever show the dialog class
        // declares itself.
        static_cast<QWidget&>(_dialog).show();
        test::runPostedEvents();
    }

    KestroTextField* field(const char* name) { return _dialog.findChild<KestroTextField*>(QString::fromLatin1(name)); }
    // Replaces the whole text in one step instead of sending keys. The name must exist: findChild
    // returns null for an unknown one.
    void type(const char* name, const char* text) { field(name)->lineEdit()->setText(QString::fromUtf8(text)); }
    template <typename T = QWidget> T* child(const char* name)
    {
        return _dialog.findChild<T*>(QString::fromLatin1(name));
    }
    // Runs the posted events after the tap, so that work the tap left for the event loop is done
    // before the test looks.
    void confirm()
    {
        test::tap(child(("customItemAdd")));
        test::runPostedEvents();
    }

    // Declared before the dialog, whose callback appends to it, so it is still there while the
    // dialog is destroyed.
    QList<CustomItemEntry> _added;
    CustomItemDialog _dialog{800, [this](const CustomItemEntry& entry) { _added.append(entry); }};
};

} // namespace

// Nothing is checked while typing; a confirm shows the messages and keeps
// everything typed.
TEST_F(CustomItemDialogTest, MessagesAppearOnConfirmOnlyAndKeepTheForm)
{
    // Three blanks count as no title, and "nan" is not a price although many number parsers accept
    // it.
    type("customItemTitle", "   ");
    type("customItemPrice", "nan");
    EXPECT_EQ(field("customItemTitle")->errorText(), std::nullopt);

    confirm();

    EXPECT_EQ(field("customItemTitle")->errorText(), CustomItemForm::titleRequired);
    EXPECT_EQ(field("customItemPrice")->errorText(), CustomItemForm::priceInvalid);
    EXPECT_EQ(field("customItemPrice")->text(), QStringLiteral("nan"));
    EXPECT_TRUE(_added.isEmpty());
}

TEST_F(CustomItemDialogTest, ChipsQuantityAndConfirmMakeOneLine)
{
    type("customItemTitle", "special cake fee");
    EXPECT_EQ(field("customItemTitle")->text(), QStringLiteral("Special Cake Fee"));
    test::tap(child("customItemPreset_50"));
    // The second tap adds to the first, 50 + 50 = 100, instead of setting 50 again.
    test::tap(child("customItemPreset_50"));
    EXPECT_EQ(field("customItemPrice")->text(), QStringLiteral("100"));
    auto* less = child<QAbstractButton>("customItemLess");
    EXPECT_FALSE(less->isEnabled());
    // Takes the quantity from 1 to 2, and only then is there something to take away.
    test::tap(child("customItemMore"));
    EXPECT_TRUE(less->isEnabled());
    type("customItemNote", "  ");

    confirm();

    EXPECT_EQ(_added, (QList<CustomItemEntry>{{QStringLiteral("Special Cake Fee"), 100, 2, std::nullopt}}));
}

// Below 500 wide the confirm button takes the rest of its row.
TEST(CustomItemDialogLayout, TheConfirmButtonIs150WideFrom500)
{
    // The two widths lie on either side of the limit, which itself belongs to the wide layout.
    for (const int windowWidth : {499, 500}) {
        CustomItemDialog dialog(windowWidth, nullptr);
        AppTheme::light().apply(dialog);
        dialog.setAttribute(Qt::WA_DontShowOnScreen);
        static_cast<QWidget&>(dialog).show();
        test::runPostedEvents();
        const auto* add = dialog.findChild<KestroAsyncButton*>(QStringLiteral("customItemAdd"));
        const auto* cancel = dialog.findChild<KestroAsyncButton*>(QStringLiteral("customItemCancel"));
        // QRect::right() is x + width - 1, so a button touching the edge ends at the parent's
        // width less one. The + 1 below undoes the same offset before the 10 of spacing.
        EXPECT_EQ(add->geometry().right(), add->parentWidget()->width() - 1) << windowWidth;
        if (windowWidth < CustomItemDialog::wideButtonFromWidth) {
            EXPECT_EQ(add->x(), cancel->geometry().right() + 1 + 10) << "the rest of the row after the spacing";
        } else {
            EXPECT_EQ(add->width(), CustomItemDialog::confirmWidth);
        }
    }
}
