/*
 * Checks themes both as plain values and as something put on live widgets. A theme is applied
 * either to one widget, whose children inherit it, or to the whole application; the results are
 * read back from palettes, fonts and the build-context lookups that tell which theme governs a
 * widget. The application-wide test changes state shared by the whole process, so it saves what it
 * replaces and restores it at its end. The last test opens real popups under each theme and
 * measures their rows.
 */
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme_build_context.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include "support/qstring_printer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QWidget>

#include <gtest/gtest.h>

TEST(AppTheme, LightAndDarkCarryTheirSchemesAndRoles)
{
    const AppTheme light = AppTheme::light();
    const AppTheme dark = AppTheme::dark();
    EXPECT_EQ(light.brightness, AppTheme::Brightness::light);
    EXPECT_EQ(dark.brightness, AppTheme::Brightness::dark);
    EXPECT_EQ(light.fontFamily, QStringLiteral("Outfit"));
    // Colours are compared as 0xAARRGGBB, so the leading FF also requires each of them to be fully
    // opaque.
    EXPECT_EQ(light.scaffoldBackground.rgba(), 0xFFF8FAFCu);
    EXPECT_EQ(dark.scaffoldBackground.rgba(), 0xFF0F172Au);
    EXPECT_EQ(light.colorScheme.onPrimary.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(dark.colorScheme.onPrimary.rgba(), 0xFF000000u);
    // The scheme's background is a value of its own, apart from the scaffold's: 121212 against
    // 0F172A in the dark theme.
    EXPECT_EQ(dark.colorScheme.background.rgba(), 0xFF121212u);
    EXPECT_EQ(light.colors, KestroColorsExtension::light());
    EXPECT_EQ(dark.colors, KestroColorsExtension::dark());
    EXPECT_EQ(light.divider.color.rgba(), 0xFFE2E8F0u);
    EXPECT_EQ(dark.card.borderColor.rgba(), 0xFF334155u);
    EXPECT_EQ(dark.card.radius, 12);
    EXPECT_EQ(dark.card.elevation, 0);
}

TEST(AppTheme, ApplyPutsPaletteSheetColoursAndScaleOnTheTree)
{
    QWidget window;
    // The child exists before the theme is applied and gets no call of its own, so whatever it
    // shows below has come down from the window.
    auto* child = new QWidget(&window);
    AppTheme::dark().apply(window, UiScale::spacious);

    EXPECT_EQ(child->palette().color(QPalette::Window).rgba(), 0xFF0F172Au);
    EXPECT_EQ(child->palette().color(QPalette::Highlight).rgba(), 0xFFF59E0Bu);
    EXPECT_EQ(window.styleSheet(), AppTheme::dark().styleSheet());
    EXPECT_EQ(KestroColorsBuildContext::colors(child), KestroColorsExtension::dark());
    EXPECT_EQ(ColorSchemeBuildContext::colorScheme(child).onError.rgba(), 0xFF000000u);
    EXPECT_DOUBLE_EQ(UiScaleBuildContext::textScale(child), 1.15);
    EXPECT_EQ(child->font().family(), QStringLiteral("Outfit"));
}

// Set once on the application at start-up, the theme reaches the widgets made
// after it that no themed window holds (a drop-down's list, a tooltip, a
// dialog's own window) and stock widgets alike; a subtree with a theme of its
// own keeps it.
TEST(AppTheme, OnTheApplicationItReachesEveryWidgetUnlessOneCarriesItsOwn)
{
    // Sheet, palette and font belong to the application and outlive this test, so they are read
    // before the theme overwrites them.
    const QString sheetBefore = qApp->styleSheet();
    const QPalette paletteBefore = QApplication::palette();
    const QFont fontBefore = QApplication::font();

    AppTheme::dark().applyToApplication();
    // With no parent, loose can only get its look from the application, while inside sits under
    // fixedLook, whose light theme must win over the dark one around it.
    QWidget loose;
    QWidget fixedLook;
    auto* inside = new QWidget(&fixedLook);
    AppTheme::light().apply(fixedLook);

    EXPECT_EQ(KestroColorsBuildContext::colors(&loose), KestroColorsExtension::dark());
    // onError is black in the dark scheme and white in the light one, so this one role tells which
    // theme each widget found.
    EXPECT_EQ(ColorSchemeBuildContext::colorScheme(&loose).onError.rgba(), 0xFF000000u);
    EXPECT_EQ(ColorSchemeBuildContext::colorScheme(inside).onError.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(loose.palette().color(QPalette::Window).rgba(), 0xFF0F172Au);
    EXPECT_EQ(qApp->styleSheet(), AppTheme::dark().styleSheet());
    // QFontInfo gives the family really matched, where the font alone would only repeat the name
    // asked for.
    EXPECT_EQ(QFontInfo(loose.font()).family(), AppTheme::dark().fontFamily);
    EXPECT_EQ(KestroColorsBuildContext::colors(inside), KestroColorsExtension::light());

    // An empty optional withdraws the application-wide entry. As loose is still alive, the last
    // two checks show the lookups falling back to light once nothing is installed.
    KestroColorsBuildContext::installForApplication(std::nullopt);
    ColorSchemeBuildContext::installForApplication(std::nullopt);
    qApp->setStyleSheet(sheetBefore);
    QApplication::setPalette(paletteBefore);
    QApplication::setFont(fontBefore);
    EXPECT_EQ(KestroColorsBuildContext::colors(&loose), KestroColorsExtension::light());
    EXPECT_EQ(ColorSchemeBuildContext::colorScheme(&loose).onError.rgba(), 0xFFFFFFFFu);
}

// Every row of an opened drop-down list (sized by an item delegate) or of a
// menu is a target a finger can hit.
TEST(AppTheme, OpenedListsAndMenusHaveRowsAFingerCanHit)
{
    // Compared with widget geometry, so it counts device-independent pixels.
    constexpr int fingerHigh = 44;
    for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
        QWidget window;
        theme.apply(window);
        auto* box = new QComboBox(&window);
        box->setItemDelegate(new QStyledItemDelegate(box));
        auto* menu = new QMenu(&window);
        for (const QString& reason : {QStringLiteral("Bank deposit"), QStringLiteral("Petty cash")}) {
            box->addItem(reason);
            menu->addAction(reason)->setCheckable(true);
        }
        // The window is shown and each popup opened before its rows are measured, so the heights
        // come from rows laid out under the theme's style.
        window.show();
        box->showPopup();
        const QAbstractItemView* list = box->view();
        for (int row = 0; row < box->count(); ++row) {
            EXPECT_GE(list->visualRect(list->model()->index(row, 0)).height(), fingerHigh)
                << box->itemText(row).toStdString();
        }
        // The list is closed before the menu opens, so only one popup is up at a time. Box and
        // menu are children of the window and go with it at the end of each pass.
        box->hidePopup();
        menu->popup(window.mapToGlobal(QPoint()));
        for (QAction* action : menu->actions()) {
            EXPECT_GE(menu->actionGeometry(action).height(), fingerHigh) << action->text().toStdString();
        }
        menu->hide();
    }
}
