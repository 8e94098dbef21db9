/*
 * Builds the list of till pictures, pairing a name with a builder that makes a navigator with the
 * wanted screen or card on top. A builder first creates its own session, opens a shift in it if
 * the picture needs one, puts a plain register page at the bottom and then runs the picture's own
 * step over it. That step reads the session's container, fills fields and clicks buttons as a
 * cashier would. Asynchronous till calls made here are waited for on the spot, so their results
 * are in place before the next step runs.
 */
#include "till_pages.h"

#include "sheet_terminal.h"

#include "pos/presentation/screens/root/screen_entries.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "pos/presentation/screens/shift/blind_count_sheet.h"
#include "pos/presentation/screens/shift/cash_drop_dialog.h"
#include "pos/presentation/screens/shift/shift_control_center_sheet.h"
#include "pos/presentation/screens/shift/shift_resolution_dialog.h"
#include "pos/presentation/screens/shift/till_screens.h"
#include "pos/presentation/screens/shift/x_report_dialog.h"
#include "pos/presentation/screens/shift/z_report_dialog.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/shift_notifier.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// No back end answers: every call fails at once as a dropped connection, so
// the till works from its own store, as it does offline.
class NoBackEnd : public ApiClient {
public:
    // The co_return makes this a coroutine although it is never reached. The exception is
    // therefore kept in the task and thrown again where the caller awaits it, as a real network
    // failure would be, and not out of the call itself.
    QCoro::Task<Json> send(ApiRequest request) override
    {
        Q_UNUSED(request);
        HttpFailure failure;
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
        co_return Json();
    }
};

// One terminal's till for one picture, over a database in the sheet's own
// data folder; it stays until the sheet ends, as the loads its screens start
// must find it.
// The register behind the till's screens: a plain page, since the pictures are
// of the till (the real register would start the outbox drain).
QWidget* registerStandIn(ProviderContainer&)
{
    // The trailing underscore is needed because register is a reserved word in C++.
    auto* register_ = new QLabel(QStringLiteral("Register"));
    register_->setObjectName(QStringLiteral("registerScreen"));
    return register_;
}

// Owned by the QObject passed in, not by the navigator that shows its screens. Cards are built
// from references into its container, so it has to live at least as long as any picture made from
// it.
class TillSession : public QObject {
public:
    explicit TillSession(QObject* owner)
        : QObject(owner)
        , _terminal(Json{{"pos_tenant_id", 12},
                         {"pos_tenant_name", "Karahi Corner"},
                         {"pos_location_id", 1},
                         {"pos_terminal_id", "1"},
                         {"pos_active_terminal_name", "Front Counter"},
                         {"pos_staff_name", "Bilal Ahmed"}},
                    _api)
    {
        // Set in the constructor, before any screen is built from the container, so that whatever
        // looks up the register entry gets the plain page.
        _container.overrideWith(registerScreenEntry, [](ProviderContainer&) {
            return std::make_unique<PageEntry>(PageEntry{registerStandIn});
        });
    }

    ProviderContainer& container() { return _container; }
    ShiftNotifier& shift() { return _container.read(shiftProvider); }

    // Blocks in a local event loop until the shift is open, so a screen built afterwards starts
    // with it.
    void openShift() { QCoro::waitFor(shift().openShift(7500, std::nullopt, 7, QStringLiteral("Bilal Ahmed"))); }

private:
    // The order of these three members matters: the terminal is constructed with the api, and the
    // container reference is taken from the terminal. Destruction runs the other way, so the api
    // outlives the terminal that uses it.
    NoBackEnd _api;
    SheetTerminal _terminal;
    ProviderContainer& _container = _terminal.container();
};

// A navigator the size of the window: a page, then `open` over it.
std::unique_ptr<Navigator> screen(QWidget* page, const std::function<void(Navigator&, TillSession&)>& open,
                                  TillSession& session, QSize window)
{
    // The navigator gets its size before anything is pushed, and the base page goes in before
    // `open` runs, so that a dialog has a page beneath it. The caller owns the result; the session
    // stays with its own parent.
    auto navigator = std::make_unique<Navigator>();
    navigator->resize(window);
    navigator->push(new PageRoute(page));
    open(*navigator, session);
    return navigator;
}

// Nothing is built here: the session and the screen are made when the returned builder runs, and a
// second run would make a second session. The builder holds `sessions` as a bare pointer, so that
// object must still exist at that time.
SheetPage tillPage(QObject* sessions, const char* name, bool hasShift,
                   std::function<void(Navigator&, TillSession&)> open)
{
    return SheetPage{QString::fromLatin1(name),
                     [sessions, hasShift, open](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         auto* session = new TillSession(sessions);
                         if (hasShift) {
                             session->openShift();
                         }
                         return screen(registerStandIn(session->container()), open, *session, window);
                     }};
}

// The gate replaces the register page instead of lying over it. `fill` runs only after the shift
// check has finished, so it works on the gate as the check leaves it. As a plain function pointer,
// `fill` takes only lambdas without captures.
SheetPage gatePage(QObject* sessions, const char* name, bool hasShift, void (*fill)(QWidget& gate))
{
    return tillPage(sessions, name, hasShift, [fill](Navigator& navigator, TillSession& session) {
        QWidget* gate = makeShiftGateScreen(session.container());
        navigator.pushAndRemoveAll(new PageRoute(gate));
        QCoro::waitFor(session.shift().checkCurrentShift());
        fill(*gate);
    });
}

void openCard(Navigator& navigator, QWidget* card)
{
    navigator.push(new DialogRoute(card));
}

// The form must already hold a KestroTextField with this object name, as the result of the search
// is used directly. setText raises textChanged but not textEdited, so only listeners to the former
// notice the text.
void typeInto(QWidget& form, const char* field, const char* text)
{
    form.findChild<KestroTextField*>(QString::fromLatin1(field))->lineEdit()->setText(QString::fromUtf8(text));
}

// Goes through the button's own click, so its handlers run just as for a user; a disabled button
// ignores it. The button must exist under the form.
void press(QWidget& form, const char* button)
{
    form.findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
}

// The figures have to agree with each other: 5000 opening float + 2610 cash sales - 500 paid out =
// 7110 expected, with digital sales left out. The variance is added to that, so -25 gives 7085
// counted and 40 gives 7150.
ZReportData zReport(double variance)
{
    ZReportData report;
    report.shiftId = 41;
    report.cashierName = QStringLiteral("Bilal Ahmed");
    report.closedByName = QStringLiteral("Sana Raza");
    report.businessDate = QStringLiteral("2025-03-09");
    report.openedAt = QStringLiteral("2025-03-09T09:00:00");
    report.closedAt = QStringLiteral("2025-03-09T14:30:00");
    report.openingFloat = 5000;
    report.cashSales = 2610;
    report.digitalSales = 1417.5;
    report.paidOut = 500;
    report.expectedCash = 7110;
    report.actualCash = 7110 + variance;
    report.cashVariance = variance;
    report.storeName = QStringLiteral("Karahi Corner");
    report.branchName = QStringLiteral("Gulberg Branch");
    report.terminalId = QStringLiteral("1");
    return report;
}

// The longest figures a report shows: house credit, settled tabs and the cash
// the drawer gave back for earlier shifts' sales, each with a row of its own.
ZReportData zReportWithEveryRow()
{
    ZReportData report = zReport(0);
    report.khataSales = 1250;
    report.tabSettlementsCash = 800;
    report.otherShiftsCashBack = 365.4;
    // Settled tabs add cash to the drawer and the cash back takes it out, so 7110 + 800 - 365.4 =
    // 7544.6. House credit brings in no cash and stays out of the sum. The counted cash is then
    // set to the same figure to match the variance of 0.
    report.expectedCash = 7110 + 800 - 365.4;
    report.actualCash = report.expectedCash;
    return report;
}

// Opens no shift, because the report is made up here and not read from the till.
SheetPage zPage(QObject* sessions, const char* name, double variance)
{
    return tillPage(sessions, name, false, [variance](Navigator& navigator, TillSession& session) {
        openCard(navigator, ZReportDialog::makeCard(zReport(variance), makeTillCollaborators(session.container())));
    });
}

// Shows the page offscreen and scrolls the report's body down to the slip's
// first meta line, as far as it goes, which brings the cash back row and the
// totals under it into view on the smaller window.
void scrollToTheFigures(Navigator& navigator)
{
    // Must be set before show(), or a real window would appear.
    navigator.setAttribute(Qt::WA_DontShowOnScreen);
    navigator.show();
    navigator.grab(); // lays the dialog out
    // Handling one event can post another, such as a further layout request, so a few turns are
    // given before positions are measured.
    for (int turn = 0; turn < 3; ++turn) {
        QApplication::processEvents();
    }
    auto* firstLine = navigator.findChild<QWidget*>(QStringLiteral("slipMeta_Shift ID"));
    // Climbs from the line to the top and scrolls any scroll area on the way. The line's position
    // is taken relative to the area's content widget, so it does not depend on the current scroll
    // offset, and the scroll bar cuts the value to its range.
    for (QWidget* holder = firstLine->parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
        if (auto* body = qobject_cast<QScrollArea*>(holder)) {
            body->verticalScrollBar()->setValue(firstLine->mapTo(body->widget(), QPoint()).y());
        }
    }
}

} // namespace

QList<SheetPage> SheetPages::till(QObject& sessions)
{
    QObject* owner = &sessions;
    return {
        gatePage(owner, "shift_gate_form", false, [](QWidget&) {}),
        gatePage(owner, "shift_gate_preset", false,
                 [](QWidget& gate) {
                     press(gate, "floatPreset10000");
                     typeInto(gate, "shiftNotesField", "Morning shift, two tills");
                 }),
        gatePage(owner, "shift_gate_active", true, [](QWidget&) {}),
        tillPage(owner, "till_control_centre", true,
                 [](Navigator& navigator, TillSession& session) {
                     openCard(navigator, ShiftControlCenterSheet::makeCard(makeTillCollaborators(session.container())));
                 }),
        tillPage(owner, "till_control_centre_no_shift", false,
                 [](Navigator& navigator, TillSession& session) {
                     openCard(navigator, ShiftControlCenterSheet::makeCard(makeTillCollaborators(session.container())));
                 }),
        tillPage(owner, "cash_drop_paid_in", true,
                 [](Navigator& navigator, TillSession& session) {
                     openCard(navigator, CashDropDialog::makeCard(makeTillCollaborators(session.container())));
                 }),
        tillPage(owner, "cash_drop_paid_out_error", true,
                 [](Navigator& navigator, TillSession& session) {
                     QWidget* card = CashDropDialog::makeCard(makeTillCollaborators(session.container()));
                     openCard(navigator, card);
                     // Paid out is chosen and the amount typed before the submit, so that the
                     // error appears with that choice showing.
                     press(*card, "paidOutButton");
                     typeInto(*card, "cashDropAmountField", "nan");
                     press(*card, "cashDropSubmitButton");
                 }),
        tillPage(owner, "shift_resolution", true,
                 [](Navigator& navigator, TillSession& session) {
                     openCard(navigator,
                              ShiftResolutionDialog::makeCard(makeTillCollaborators(session.container()), 3, 4500));
                 }),
        tillPage(
            owner, "blind_count", true,
            [](Navigator& navigator, TillSession& session) {
                QWidget* card = BlindCountSheet::makeCard(makeTillCollaborators(session.container()));
                openCard(navigator, card);
                // A key listed twice is clicked twice, so the count builds up click by click
                // through the sheet's own buttons.
                for (const char* key : {"plus_5000", "plus_5000", "plus_100", "plus_100", "plus_100", "plus_coins"}) {
                    press(*card, key);
                }
            }),
        tillPage(owner, "x_report", true,
                 [](Navigator& navigator, TillSession& session) {
                     // The report comes from the shift just opened for this picture. If the till
                     // gives none, the card is made from an empty report, so the picture is still
                     // produced.
                     const std::optional<XReportData> report =
                         QCoro::waitFor(session.shift().getXReport(QStringLiteral("482913")));
                     openCard(navigator,
                              XReportDialog::makeCard(report.value_or(XReportData{}),
                                                      makeTillCollaborators(session.container())));
                 }),
        tillPage(owner, "x_report_every_row", false,
                 [](Navigator& navigator, TillSession& session) {
                     // Takes its figures from the made-up Z-report, which is why no shift is
                     // opened.
                     const XReportData report{ShiftReportData(zReportWithEveryRow()), QStringLiteral("Sana Raza")};
                     openCard(navigator, XReportDialog::makeCard(report, makeTillCollaborators(session.container())));
                 }),
        zPage(owner, "z_report_perfect", 0),
        zPage(owner, "z_report_shortage", -25),
        zPage(owner, "z_report_overage", 40),
        tillPage(owner, "z_report_every_row", false,
                 [](Navigator& navigator, TillSession& session) {
                     openCard(
                         navigator,
                         ZReportDialog::makeCard(zReportWithEveryRow(), makeTillCollaborators(session.container())));
                     // Has to come after the card is opened, since it searches the navigator for a
                     // line of the slip.
                     scrollToTheFigures(navigator);
                 }),
    };
}
