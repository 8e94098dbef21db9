/*
 * Checks a strip of staff avatars: the initials it shows, which member is marked, what a pick
 * reports, and what stands in for an empty list. strip() builds a visible strip whose callback
 * appends the picked id to _picked, and tiles() returns its visible buttons from left to right, so
 * an index in a test is a position on screen. Picking does not move the selection; the owner does
 * that through setSelected(). Colours are checked at single pixels placed from each tile's centre
 * and top.
 */
#include "core/controls/staff_avatar_switcher.h"

#include "core/controls/controls_fixture.h"
#include "core/theme/kestro_colors_extension.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

StaffUser member(qint64 id, const char* name, const char* role = "Cashier")
{
    StaffUser staff;
    staff.id = id;
    staff.name = QString::fromUtf8(name);
    staff.role = QString::fromUtf8(role);
    return staff;
}

// Names of two, one and three words, giving the initials AK, B and SA. Only the first member is a
// manager, which the shield test relies on.
const QList<StaffUser> team{member(1, "Ayesha Khan", "Manager"), member(2, "Bilal"), member(3, "Sara Ali Raza")};

class StaffAvatarSwitcherTest : public test::ControlsFixture {
protected:
    StaffAvatarSwitcher* strip(QList<StaffUser> staff, std::optional<StaffUser> selected = std::nullopt)
    {
        auto* created = new StaffAvatarSwitcher(
            std::move(staff), std::move(selected), [this](const StaffUser& picked) { _picked << picked.id; }, &_window);
        created->setGeometry(0, 0, 600, StaffAvatarSwitcher::fixedHeight);
        created->show();
        return created;
    }

    // The member buttons shown, left to right.
    static QList<QAbstractButton*> tiles(StaffAvatarSwitcher* switcher)
    {
        // findChildren() also returns hidden buttons, and its order need not be that on screen,
        // hence the filter and the sort. While the strip itself is hidden its buttons are not
        // visible either, and the list is empty.
        QList<QAbstractButton*> shown;
        for (auto* tile : switcher->findChildren<QAbstractButton*>()) {
            if (tile->isVisible() && tile->objectName().startsWith(QStringLiteral("staffAvatar_"))) {
                shown << tile;
            }
        }
        // Global positions stay comparable even if the buttons do not share a parent.
        std::sort(shown.begin(), shown.end(), [](QAbstractButton* left, QAbstractButton* right) {
            return left->mapToGlobal(QPoint()).x() < right->mapToGlobal(QPoint()).x();
        });
        return shown;
    }

    static QStringList checkedNames(StaffAvatarSwitcher* switcher)
    {
        QStringList names;
        for (auto* tile : tiles(switcher)) {
            if (tile->isChecked()) {
                names << tile->objectName();
            }
        }
        return names;
    }

    static int visiblePlaceholders(StaffAvatarSwitcher* switcher)
    {
        // The placeholders share one object name and may exist while hidden, so only the visible
        // ones are counted.
        const auto all = switcher->findChildren<QWidget*>(QStringLiteral("staffPlaceholder"));
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [](QWidget* widget) { return widget->isVisible(); }));
    }

    QList<qint64> _picked;
};

} // namespace

TEST(StaffInitials, FirstLettersOfTheFirstTwoWords)
{
    // Runs of spaces do not count as words, and a name without a letter gives "?". The emoji takes
    // two UTF-16 units, so an initial must be a whole code point: the first QChar alone would be
    // half a character.
    const struct {
        const char* name;
        const char* initials;
    } cases[] = {
        {"Ayesha Khan", "AK"}, {"sara ali raza", "SA"},
        {"Bilal", "B"},        {"", "?"},
        {"   ", "?"},          {"  omar   farooq ", "OF"},
        {"émile zola", "ÉZ"},  {"\xF0\x9F\x98\x80 Smile", "\xF0\x9F\x98\x80S"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(StaffAvatarSwitcher::initials(QString::fromUtf8(testCase.name)), QString::fromUtf8(testCase.initials))
            << testCase.name;
    }
}

TEST_F(StaffAvatarSwitcherTest, MembersShowInListOrderWithTheirInitials)
{
    StaffAvatarSwitcher* switcher = strip(team);
    QStringList shown;
    for (auto* tile : tiles(switcher)) {
        shown << tile->objectName() + QStringLiteral(":") + tile->text();
    }
    EXPECT_EQ(shown, QStringList({"staffAvatar_1:AK", "staffAvatar_2:B", "staffAvatar_3:SA"}));
    EXPECT_EQ(visiblePlaceholders(switcher), 0);
    EXPECT_EQ(switcher->height(), 98);
}

// Selection is by id: another record of the same member counts, a member who is
// not in the list marks nobody.
TEST_F(StaffAvatarSwitcherTest, TheSelectedMemberIsFoundById)
{
    // The last two records set id against name: id 3 marks its member despite a new name and role,
    // while id 9 marks nobody although its name and role are those of member 1.
    const struct {
        const char* name;
        std::optional<StaffUser> selected;
        QStringList checked;
    } cases[] = {
        {"none", std::nullopt, {}},
        {"same record", team[1], {"staffAvatar_2"}},
        {"renamed record", member(3, "S. Raza", "Owner"), {"staffAvatar_3"}},
        {"not in the list", member(9, "Ayesha Khan", "Manager"), {}},
    };
    for (const auto& testCase : cases) {
        StaffAvatarSwitcher* switcher = strip(team, testCase.selected);
        EXPECT_EQ(checkedNames(switcher), testCase.checked) << testCase.name;
        // Otherwise the window would keep each strip as its child until the test ends, and the
        // next one would lie on top of it.
        delete switcher;
    }
}

TEST_F(StaffAvatarSwitcherTest, ATapPicksTheMemberTheSelectedOneAgainToo)
{
    StaffAvatarSwitcher* switcher = strip(team, team[0]);
    const QList<QAbstractButton*> shown = tiles(switcher);

    tap(shown[2]);
    tap(shown[0]);
    shown[1]->setFocus(Qt::TabFocusReason);
    // A Qt button goes down on the press of Space and clicks on its release, so both events are
    // needed for a pick.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(shown[1], &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(shown[1], &release);

    // Positions 2, 0 and 1 hold ids 3, 1 and 2. Id 1 was already selected and is reported all the
    // same.
    EXPECT_EQ(_picked, QList<qint64>({3, 1, 2}));
    // The owner decides what is selected: a tap alone changes nothing.
    EXPECT_EQ(checkedNames(switcher), QStringList{"staffAvatar_1"});
    switcher->setSelected(team[2]);
    EXPECT_EQ(checkedNames(switcher), QStringList{"staffAvatar_3"});
}

TEST_F(StaffAvatarSwitcherTest, AnEmptyListShowsThreePlaceholdersUntilTheStaffArrive)
{
    StaffAvatarSwitcher* switcher = strip({});
    EXPECT_EQ(visiblePlaceholders(switcher), 3);
    EXPECT_TRUE(tiles(switcher).isEmpty());

    switcher->setStaff(team);
    test::runPostedEvents(); // new children show, as laid out, on the next turn

    EXPECT_EQ(visiblePlaceholders(switcher), 0);
    EXPECT_EQ(tiles(switcher).size(), 3);
}

// The selected avatar is filled with the accent colour, the others with the
// subtle fill; only managers carry the warning-coloured shield badge.
TEST_F(StaffAvatarSwitcherTest, TheSelectedAvatarIsAccentFilledAndManagersCarryTheShield)
{
    const KestroColorsExtension colors = KestroColorsExtension::light();
    StaffAvatarSwitcher* switcher = strip(team, team[1]);
    const QList<QAbstractButton*> shown = tiles(switcher);
    const auto avatarFill = [](QAbstractButton* tile) {
        // 18 pixels left of the tile's middle and 28 below its top.
        return pixel(tile, QPoint(tile->width() / 2 - 18, 2 + 26)); // inside the ring, beside the initials
    };
    const auto badge = [](QAbstractButton* tile) {
        // 11 pixels right of the tile's middle and 46 below its top, at the lower right of the
        // avatar.
        return pixel(tile, QPoint(tile->width() / 2 + 18 - 7, 2 + 26 + 18)); // the badge's rim, off its shield
    };

    EXPECT_TRUE(isClose(avatarFill(shown[1]), colors.accent)) << avatarFill(shown[1]).name().toStdString();
    EXPECT_TRUE(isClose(avatarFill(shown[0]), colors.surfaceSubtle)) << avatarFill(shown[0]).name().toStdString();
    EXPECT_TRUE(isClose(badge(shown[0]), colors.warning)) << badge(shown[0]).name().toStdString();
    // The third member has the default role, Cashier, so the same spot must not show the badge's
    // colour.
    EXPECT_FALSE(isClose(badge(shown[2]), colors.warning)) << badge(shown[2]).name().toStdString();
}

// A selection made before the strip is shown is drawn at once, with no easing
// left to run.
TEST_F(StaffAvatarSwitcherTest, ASelectionMadeWhileHiddenShowsAtOnce)
{
    StaffAvatarSwitcher* switcher = strip(team);
    switcher->hide();

    switcher->setSelected(team[2]);
    switcher->show();

    // Looked up only after show(), since tiles() leaves out hidden buttons. finishAnimations() is
    // not called, so a fill still easing towards the accent could fail the check.
    QAbstractButton* selected = tiles(switcher)[2];
    EXPECT_TRUE(
        isClose(pixel(selected, QPoint(selected->width() / 2 - 18, 2 + 26)), KestroColorsExtension::light().accent));
}
