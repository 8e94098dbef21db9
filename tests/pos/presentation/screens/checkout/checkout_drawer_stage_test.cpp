#include "pos/presentation/screens/checkout/checkout_drawer_stage.h"

#include "checkout_fixture.h"
#include "core/theme/app_theme.h"
#include "pos/presentation/screens/checkout/checkout_stages.h"
#include "pos/presentation/screens/register/register_top_bar_model.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/seed_menu_items.h"
#include "support/hang_timeout.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

struct WindowCase {
    const char* name;
    QSize window;
    const char* otherTab; // the tender chosen after cash
};

void PrintTo(const WindowCase& windowCase, std::ostream* out)
{
    *out << windowCase.name;
}

QRect rectIn(const QWidget* widget, const QWidget* ancestor)
{
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

QString textOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return {};
}

// Counts the layout requests that widgets inside `root` receive.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget& root)
        : _root(root)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::LayoutRequest && widget != nullptr
            && (widget == &_root || _root.isAncestorOf(widget))) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& _root;
};

// The checkout stage where the register of a counter window puts its cart
// panel (beside the catalogue, under the top bar), a ticket of three lines on it.
class CheckoutBodyScroll : public test::CheckoutFixture, public ::testing::WithParamInterface<WindowCase> {
protected:
    CheckoutBodyScroll()
    {
        add(test::karahi);
        add(test::naan, 2);
        read(cartProvider).attachCustomer(imran());
        const QSize window = GetParam().window;
        _navigator.resize(RegisterLayout::panelWidth, window.height() - RegisterLayout::topBarHeight - 1);
        AppTheme::light().apply(_navigator);
        _stage = static_cast<CheckoutDrawerStage*>(CheckoutStages::makeCheckoutDrawerStage(
            container(), [] {}, [](const CheckoutResult&) {}));
        _navigator.push(new PageRoute(_stage));
        _navigator.show();
        _navigator.grab(); // the first frame, after which the stage opens on cash
        CheckoutDrawerController& controller = _stage->controller();
        EXPECT_TRUE(test::waitUntil(&controller, &NotifierBase::changed,
                                    [&controller] { return controller.state().isStagePrefill; }));
        EXPECT_TRUE(settle());
        _body = _stage->findChild<QScrollArea*>(QStringLiteral("checkoutBody"));
        EXPECT_NE(_body, nullptr);
    }

    template <typename T = QWidget> T* find(const char* objectName)
    {
        return _stage->findChild<T*>(QString::fromLatin1(objectName));
    }

    // Runs the event loop until a turn of it passes without laying out
    // anything of the stage: what the last change set off is laid out, down
    // to what each layout set off in turn. Whether the layouts came to rest.
    bool settle()
    {
        LayoutRequests requests(_navigator);
        QElapsedTimer waited;
        waited.start();
        do {
            requests.count = 0;
            test::runPostedEvents();
        } while (requests.count > 0 && !waited.hasExpired(test::hangTimeoutMs));
        return requests.count == 0;
    }

    int position() const { return _body->verticalScrollBar()->value(); }
    int range() const { return _body->verticalScrollBar()->maximum(); }

    bool isWhollyInBody(const char* objectName)
    {
        return _body->viewport()->rect().contains(rectIn(find(objectName), _body->viewport()));
    }

    // The texts of the body that its top edge cuts through.
    QStringList textsCutByTheTop() const
    {
        QStringList cut;
        for (const QWidget* widget : _body->widget()->findChildren<QWidget*>()) {
            const QRect rect = rectIn(widget, _body->viewport());
            if (widget->isVisibleTo(_body) && !textOf(widget).isEmpty() && rect.top() < 0 && rect.bottom() >= 0) {
                cut.append(textOf(widget));
            }
        }
        return cut;
    }

    bool choose(const char* tab)
    {
        test::tap(find(tab));
        return settle();
    }

    // Cash as the cashier needs it: the pad whole in the body, Settle in
    // the window, no text half hidden above.
    void expectCashInView()
    {
        EXPECT_TRUE(isWhollyInBody("cashPad"));
        EXPECT_TRUE(_navigator.rect().contains(rectIn(find("settleButton"), &_navigator)));
        EXPECT_EQ(textsCutByTheTop(), QStringList());
    }

    Navigator _navigator;
    CheckoutDrawerStage* _stage = nullptr;
    QScrollArea* _body = nullptr;
};

} // namespace

// Cash scrolls the body to its pad; another tender shows the body from the
// top, no longer than its own panel needs; cash again comes back to where it
// opened.
TEST_P(CheckoutBodyScroll, CashShowsItsPadAndAnotherTenderTheTotals)
{
    expectCashInView();
    const int cashPosition = position();
    const int cashRange = range();
    EXPECT_GT(cashPosition, 0) << "the window holds the whole stage: nothing to show";

    ASSERT_TRUE(choose(GetParam().otherTab));
    EXPECT_EQ(position(), 0);
    EXPECT_LT(range(), cashRange) << "the body keeps the pad's height";
    EXPECT_TRUE(isWhollyInBody("checkoutTotalPayable"));

    ASSERT_TRUE(choose("tenderCashTab"));
    expectCashInView();
    EXPECT_EQ(position(), cashPosition);
    EXPECT_EQ(range(), cashRange);
}

INSTANTIATE_TEST_SUITE_P(CounterWindows, CheckoutBodyScroll,
                         ::testing::Values(WindowCase{"Card1024x768", QSize(1024, 768), "tenderCardTab"},
                                           WindowCase{"Credit1024x768", QSize(1024, 768), "tenderCreditTab"},
                                           WindowCase{"Card1280x800", QSize(1280, 800), "tenderCardTab"},
                                           WindowCase{"Credit1280x800", QSize(1280, 800), "tenderCreditTab"}),
                         [](const ::testing::TestParamInfo<WindowCase>& windowCase) {
                             return std::string(windowCase.param.name);
                         });
