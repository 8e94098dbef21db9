#include "page_walk.h"
#include "sheet_catalogue.h"
#include "sheet_environment.h"
#include "sheet_picture.h"
#include "support/qstring_printer.h"

#include "core/controls/kestro_card.h"
#include "ui/route.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// What the cashier must see whole without scrolling wherever it shows: the
// sign-in keypad, the manager's keypad and its way out, the cash pad, and the
// checkout's footer.
const QStringList alwaysInView{
    QStringLiteral("pinPad"),  QStringLiteral("managerPinPad"), QStringLiteral("managerPinCancelButton"),
    QStringLiteral("cashPad"), QStringLiteral("settleButton"),  QStringLiteral("checkoutError")};

// A control or a text the cashier reads or taps (a scroll area too: what it
// holds is reached only through it).
bool isForTheCashier(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return !label->text().isEmpty() || !label->pixmap().isNull();
    }
    return qobject_cast<const QAbstractButton*>(widget) != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr
        || qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr
        || qobject_cast<const QAbstractSlider*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr
        || qobject_cast<const QAbstractScrollArea*>(widget) != nullptr || alwaysInView.contains(widget->objectName());
}

// A panel: a framed box a page lays out beside others, a card or a view that
// scrolls (a list, a scrolled column).
bool isPanel(const QWidget* widget)
{
    return qobject_cast<const KestroCard*>(widget) != nullptr
        || qobject_cast<const QAbstractScrollArea*>(widget) != nullptr;
}

QString rectText(QRect rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

class SheetClipping : public ::testing::TestWithParam<QString> { };

} // namespace

// Every picture of the page, in both themes and for each counter window: no
// control is cut off by its window or by a widget around it where no scrolling
// reaches it, and the keypads and Settle stand wholly in view.
TEST_P(SheetClipping, NothingACashierNeedsIsCutOff)
{
    for (const SheetPicture& picture : picturesOf(SheetEnvironment::catalogue().page(GetParam()))) {
        const std::unique_ptr<QWidget> shown = picture.show();
        for (const WalkedWidget& walked : walkPage(*shown)) {
            if (!isForTheCashier(walked.widget)) {
                continue;
            }
            if (alwaysInView.contains(walked.widget->objectName())) {
                EXPECT_TRUE(walked.isWhollyInView())
                    << picture.name().toStdString() << ": " << walked.description().toStdString() << " at "
                    << rectText(walked.rect).toStdString() << " shows only "
                    << rectText(walked.visibleRect).toStdString();
            } else {
                EXPECT_FALSE(walked.isCutOff())
                    << picture.name().toStdString() << ": " << walked.description().toStdString() << " at "
                    << rectText(walked.rect).toStdString() << " is cut off to "
                    << rectText(walked.reachableRect).toStdString();
            }
        }
    }
}

// Every picture of the page: no two panels of one route (the page, a dialog,
// a sheet) cover each other where they show, a panel inside another apart.
TEST_P(SheetClipping, NoTwoPanelsOverlap)
{
    for (const SheetPicture& picture : picturesOf(SheetEnvironment::catalogue().page(GetParam()))) {
        const std::unique_ptr<QWidget> shown = picture.show();
        QList<WalkedWidget> panels;
        for (const WalkedWidget& walked : walkPage(*shown)) {
            if (isPanel(walked.widget) && !walked.visibleRect.isEmpty()) {
                panels.append(walked);
            }
        }
        for (qsizetype first = 0; first < panels.size(); ++first) {
            for (qsizetype second = first + 1; second < panels.size(); ++second) {
                const WalkedWidget& one = panels[first];
                const WalkedWidget& other = panels[second];
                if (Route::of(one.widget) != Route::of(other.widget) || one.widget->isAncestorOf(other.widget)
                    || other.widget->isAncestorOf(one.widget)) {
                    continue;
                }
                const QRect shared = one.visibleRect.intersected(other.visibleRect);
                EXPECT_TRUE(shared.isEmpty())
                    << picture.name().toStdString() << ": " << one.description().toStdString() << " at "
                    << rectText(one.visibleRect).toStdString() << " and " << other.description().toStdString() << " at "
                    << rectText(other.visibleRect).toStdString() << " overlap in " << rectText(shared).toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenSheet, SheetClipping, ::testing::ValuesIn(SheetCatalogue::pageNames()),
                         [](const auto& page) { return page.param.toStdString(); });
