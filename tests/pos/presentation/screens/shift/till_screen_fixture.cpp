/*
 * Puts the till screens into a window with a navigator, and drives them by object name as a
 * cashier would, by taps and typing. The constructor sets the container's overrides before any
 * page is made, and the start helpers then choose the first page. The helpers that look for a
 * widget wait through waitFor, which turns the event loop while the manual clock runs ahead. Their
 * ASSERTs end only the helper itself, so a test that must stop has to check the outcome.
 */
#include "pos/presentation/screens/shift/till_screen_fixture.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/manager_pin_dialog.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/presentation/screens/root/start_routes.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "support/await.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/route.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace test {

namespace {

QWidget* labelledPage(const char* objectName)
{
    auto* page = new QLabel(QString::fromLatin1(objectName));
    page->setObjectName(QString::fromLatin1(objectName));
    return page;
}

// The register as the till sees it: buttons in its top bar open the control
// centre and the orders hub.
QWidget* registerPage(ProviderContainer& container)
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("registerScreen"));
    auto* open = new QPushButton(QStringLiteral("Till"), page);
    open->setObjectName(QStringLiteral("openTillButton"));
    QObject::connect(open, &QPushButton::clicked, page, [&container, open] {
        // Showing the sheet is a task that the slot cannot wait for, so it is detached. The lambda
        // holds the container by reference, so the container has to outlive the page.
        runDetached(container.read(shiftControlCenterSheetEntry).show(open), QStringLiteral("registerPage"));
    });
    auto* orders = new QPushButton(QStringLiteral("Orders"), page);
    orders->setObjectName(QStringLiteral("openOrdersButton"));
    QObject::connect(orders, &QPushButton::clicked, page, [&container, orders] {
        // The navigator is looked up on the click, because the page is in no navigator yet while
        // it is being built.
        Navigator::of(orders)->push(new PageRoute(container.read(ordersScreenEntry).make(container)));
    });
    auto* topBar = new QHBoxLayout();
    topBar->addWidget(open);
    topBar->addWidget(orders);
    auto* column = new QVBoxLayout(page);
    column->addLayout(topBar);
    column->addStretch(1);
    return page;
}

} // namespace

TillScreenFixture::TillScreenFixture(Manager manager)
{
    _container.overrideWith(registerScreenEntry,
                            [](ProviderContainer&) { return std::make_unique<PageEntry>(PageEntry{registerPage}); });
    _container.overrideWith(ordersScreenEntry, [](ProviderContainer&) {
        return std::make_unique<PageEntry>(PageEntry{[](ProviderContainer&) { return labelledPage("ordersScreen"); }});
    });
    if (manager == Manager::scripted) {
        // The entry works on copies taken now, so a later change to _manager reaches an authoriser
        // only through state that the copies share. In pinDialog mode nothing is overridden here
        // and the real dialog comes up.
        const ScriptedAuthoriser scripted = _manager;
        _container.overrideWith(managerAuthoriserEntry, [scripted](ProviderContainer&) {
            return std::make_unique<ManagerAuthoriserEntry>(ManagerAuthoriserEntry{[scripted](QWidget*) {
                return std::unique_ptr<ManagerAuthoriser>(std::make_unique<ScriptedAuthoriser>(scripted));
            }});
        });
    }
    // The window owns the navigator as its child, so nothing deletes it by hand.
    _navigator = new Navigator(&_window);
    auto* column = new QVBoxLayout(&_window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_navigator);
    _window.resize(1280, 900);
    _window.show();
}

TillScreenFixture::~TillScreenFixture()
{
    // The pages go while the window and the container they refer to still exist; both are
    // destroyed only after this body ends.
    _navigator->removeAll();
    waitFor([] { return true; });
}

void TillScreenFixture::startAtPinPad()
{
    await(auth().logout());
    showPinPadOnly(_container, *_navigator);
    ASSERT_NE(shown(QStringLiteral("pinPadScreen")), nullptr);
    drawFrame();
    // The pad's own load, started by its first frame, would clear a refusal
    // shown before it ends; a load of ours supersedes it and is waited for.
    await(auth().loadStaff());
}

void TillScreenFixture::drawFrame()
{
    // A real frame comes after the layouts still pending have settled, which
    // takes a few turns of the loop whatever the machine's load.
    QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
    // processEvents returns false once nothing is pending, which ends the loop early; the limit of
    // 100 turns stops a screen that keeps posting events from holding it forever.
    for (int turn = 0; turn < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++turn) { }
    // repaint paints at once, where update would only post a request. The queued calls made while
    // painting are then delivered on the next line, so a load begun by the first frame is really
    // under way on return.
    _window.repaint();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void TillScreenFixture::settleShiftCheck()
{
    // The frame has to come first: the check starts with it, and before that isLoading could be
    // false and end the wait too soon.
    drawFrame();
    ASSERT_TRUE(waitFor([this] { return !shifts().state().isLoading; }));
}

void TillScreenFixture::typePinFor(qint64 staffId, const QString& pin)
{
    for (const StaffUser& member : auth().state().availableStaff) {
        if (member.id == staffId) {
            // The member is picked through the notifier, but the PIN goes in by taps: digits 4 and
            // 2 tap "numericPadKey4" and then "numericPadKey2".
            auth().selectStaff(member);
        }
    }
    for (const QChar digit : pin) {
        tapShown(QStringLiteral("numericPadKey") + digit);
    }
}

void TillScreenFixture::typeManagerPin(const QString& actionType, const QString& pin)
{
    auto* dialog = shown<ManagerPinDialog>(QStringLiteral("managerPinDialog"));
    ASSERT_NE(dialog, nullptr);
    // A wrong action type is recorded without stopping, so the PIN is still typed and the flow
    // goes on.
    EXPECT_EQ(dialog->controller().request().actionType, actionType);
    tapDigits(dialog->findChild<QWidget*>(QStringLiteral("managerPinPad")), pin);
}

bool TillScreenFixture::waitFor(const std::function<bool()>& isDone)
{
    QTimer poll;
    poll.setInterval(10);
    // Each 10 ms tick moves the manual clock by 250 ms, so a delay of 2 seconds on that clock
    // passes in 8 ticks, about 80 ms of real time.
    QObject::connect(&poll, &QTimer::timeout, [this] { _clock.advanceMs(250); });
    poll.start();
    return waitUntil(&poll, &QTimer::timeout, isDone);
}

bool TillScreenFixture::isShown(const QString& objectName)
{
    return _shownNow<QWidget>(objectName) != nullptr;
}

void TillScreenFixture::tapShown(const QString& objectName)
{
    QWidget* target = nullptr;
    waitFor([&] {
        // Looked up afresh at each check, so a widget replaced during the wait is not tapped
        // through an old pointer. For other widgets the cast below gives null, and being shown and
        // enabled is enough.
        target = _shownNow<QWidget>(objectName);
        // A busy button ignores taps until its work is done.
        const auto* button = qobject_cast<KestroAsyncButton*>(target);
        return target != nullptr && target->isEnabled() && (button == nullptr || !button->isBusy());
    });
    ASSERT_NE(target, nullptr) << objectName.toStdString();
    tap(target);
}

void TillScreenFixture::typeInto(const QString& fieldName, const QString& text)
{
    auto* field = shown<KestroTextField>(fieldName);
    ASSERT_NE(field, nullptr) << fieldName.toStdString();
    // Replaces the whole text in one step; QLineEdit then emits textChanged but not textEdited.
    field->lineEdit()->setText(text);
}

void TillScreenFixture::tapBeside(QWidget* content)
{
    Route* route = Route::of(content);
    ASSERT_NE(route, nullptr);
    const QPointF corner(2, 2);
    const QPointF global = route->mapToGlobal(corner);
    QMouseEvent press(QEvent::MouseButtonPress, corner, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The events go to the route itself, at its own corner, whatever else lies at that point of
    // the window. The release reports no button held, as Qt gives the state after the event.
    QApplication::sendEvent(route, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, corner, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(route, &release);
}

void TillScreenFixture::startAtRegister()
{
    openShift();
    // Earlier routes are dropped, so a later search by name cannot find a widget of a page left
    // below.
    _navigator->pushAndRemoveAll(new PageRoute(_container.read(registerScreenEntry).make(_container)));
    ASSERT_NE(shown(QStringLiteral("registerScreen")), nullptr);
}

void TillScreenFixture::openTillCentre()
{
    tapShown(QStringLiteral("openTillButton"));
    ASSERT_NE(shown(QStringLiteral("shiftControlCenterSheet")), nullptr);
    settleShiftCheck();
}

bool TillScreenFixture::isMounted(const QWidget* widget)
{
    return Route::isMounted(widget);
}

} // namespace test
