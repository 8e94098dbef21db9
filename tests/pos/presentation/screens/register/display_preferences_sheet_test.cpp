/*
 * Opens the display preferences sheet over a register screen in a real navigator and works it by
 * taps. Opening yields a task that ends when the sheet has gone; the fixture keeps it so that a
 * test can close the sheet and then await it. Stored scales and requests for the printer settings
 * are recorded, and the tests compare these with what the sheet shows.
 */
#include "pos/presentation/screens/register/display_preferences_sheet.h"

#include "core/controls/kestro_async_button.h"
#include "core/theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include "pos/presentation/screens/register/stored_ui_scale.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/tap.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Stands in for opening the printer settings. The co_return makes it a coroutine, and as it never
// suspends, the widget is recorded as soon as it is called.
QCoro::Task<> recordOpening(QWidget* context, QList<QWidget*>* openedOn)
{
    openedOn->append(context);
    co_return;
}

class DisplayPreferencesSheetTest : public ::testing::Test {
protected:
    DisplayPreferencesSheetTest()
    {
        AppTheme::light().apply(navigator);
        navigator.resize(1024, 768);
        // The register screen is the bottom route and stays for the whole test.
        navigator.push(new PageRoute(screen));
        navigator.show();
    }

    // Shows a sheet and returns it, or null if the top route has none. The task of an earlier
    // opening is replaced, so a test that opens several sheets awaits each before the next.
    DisplayPreferencesSheet* open()
    {
        closed.emplace(DisplayPreferencesSheet::show(screen, scale.notifier, [this](QWidget* context) {
            return recordOpening(context, &printerSettingsOpenedOn);
        }));
        // The top route's: a sheet closed before may still wait for deletion.
        return navigator.topRoute()->findChild<DisplayPreferencesSheet*>(QStringLiteral("displayPreferencesSheet"));
    }

    static QAbstractButton* card(QWidget* sheet, const char* key)
    {
        return sheet->findChild<QAbstractButton*>(QStringLiteral("scaleCard_") + QString::fromLatin1(key));
    }

    static QWidget* child(QWidget* sheet, const char* name)
    {
        return sheet->findChild<QWidget*>(QString::fromLatin1(name));
    }

    // Only the route pushed by the constructor is left at depth 1; an open sheet adds another.
    bool isClosed() const { return navigator.depth() == 1; }

    Navigator navigator;
    QLabel* screen = new QLabel(QStringLiteral("register"));
    test::StoredUiScale scale{UiScale::normal};
    QList<QWidget*> printerSettingsOpenedOn;
    // Empty until a sheet is opened. Awaiting moves the task out, so it can be awaited once per
    // opening.
    std::optional<QCoro::Task<>> closed;
};

} // namespace

TEST_F(DisplayPreferencesSheetTest, ACardTapAppliesAndStoresTheScaleAtOnce)
{
    DisplayPreferencesSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(card(sheet, "normal")->isChecked());

    test::tap(card(sheet, "compact"));

    EXPECT_EQ(scale.stored(), QList<UiScale>{UiScale::compact});
    EXPECT_TRUE(card(sheet, "compact")->isChecked());
    EXPECT_FALSE(card(sheet, "normal")->isChecked());
    // Choosing a scale does not close the sheet; the user can go on comparing.
    EXPECT_FALSE(isClosed());
}

// However the sheet goes, the scale last tapped stays: nothing is reverted.
TEST_F(DisplayPreferencesSheetTest, EveryWayOfClosingKeepsTheScaleLastTapped)
{
    const struct {
        const char* name;
        std::function<void(Navigator&, QWidget* sheet)> close;
    } cases[] = {
        {"Apply & Close", [](Navigator&, QWidget* sheet) { test::tap(child(sheet, "applyAndCloseButton")); }},
        {"close button", [](Navigator&, QWidget* sheet) { test::tap(child(sheet, "displaySheetClose")); }},
        {"tap beside it",
         [](Navigator& host, QWidget*) {
             // A point near the top left corner of the 1024 by 768 window, away from the sheet.
             // The press is sent straight to the top route, which has to recognise it as outside.
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), host.mapToGlobal(QPointF(20, 20)),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(host.topRoute(), &press);
         }},
    };
    for (const auto& testCase : cases) {
        // The cases share one stored list, which grows by one each time. Looking only past this
        // mark shows that the tap was stored once and that closing wrote nothing more.
        const qsizetype storedBefore = scale.stored().size();
        DisplayPreferencesSheet* sheet = open();
        // From the second case on, spacious is already the current scale, and the tap is stored
        // all the same.
        test::tap(card(sheet, "spacious"));

        testCase.close(navigator, sheet);
        test::await(std::move(*closed));

        EXPECT_TRUE(isClosed()) << testCase.name;
        EXPECT_EQ(scale.notifier.state(), UiScale::spacious) << testCase.name;
        EXPECT_EQ(scale.stored().mid(storedBefore), QList<UiScale>{UiScale::spacious}) << testCase.name;
        EXPECT_TRUE(printerSettingsOpenedOn.isEmpty()) << testCase.name;
    }
}

TEST_F(DisplayPreferencesSheetTest, ThePrinterButtonClosesTheSheetThenOpensPrinterSettingsOnTheSameScreen)
{
    DisplayPreferencesSheet* sheet = open();

    test::tap(child(sheet, "printerSettingsButton"));
    // When this task ends the sheet has gone and the printer settings have been asked for, so both
    // can be checked without further waiting.
    test::await(std::move(*closed));

    EXPECT_TRUE(isClosed());
    // The callback gets the register screen and not the sheet, which is closed by then and could
    // not carry another page.
    EXPECT_EQ(printerSettingsOpenedOn, QList<QWidget*>{screen});
}
