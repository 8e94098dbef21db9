#include "sheet_pages.h"

#include "sheet_terminal.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "pos/presentation/screens/root/start_routes.h"
#include "pos/presentation/screens/shift/till_closed.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/local_settings_repository.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/snack_bar.h"

#include <QLineEdit>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace {

// The development back end's staff as its bootstrap lists them (PINs 1234,
// 5678 and 482913), cached as a terminal that signed in before would hold them.
Json seedStaffBootstrap()
{
    const auto member = [](qint64 id, const char* name, const char* role, const char* hash, int length) {
        return Json{{"id", id}, {"name", name}, {"role", role}, {"pin_hash", hash}, {"pin_length", length}};
    };
    return Json{
        {"tenant_id", 12},
        {"staff",
         Json::array(
             {member(7, "Bilal Ahmed", "Cashier", "6b123b650d9f7cd4eca6f9c5980b0db3cd80935e7d6d379a3a3365d6bbac0777",
                     4),
              member(8, "Hina Tariq", "Cashier", "242d27f7276c40aa18015ab9f13acef7c87a6a70ed8f0a6d30aa6a95a6904b45", 4),
              member(3, "Sana Raza", "Manager", "508a786889cc5edb214cf3a61361fd1fa342283a383e46b55ad47b66bdd40972",
                     6)})},
    };
}

// A back end that is never reached: a tenant sign-in waits without an answer
// (the busy form), every other call fails at once as a dropped connection, so
// the PIN pad signs in against the cached staff.
class UnreachableApi : public ApiClient {
public:
    QCoro::Task<Json> send(ApiRequest request) override
    {
        if (request.path == QStringLiteral("/auth/login")) {
            co_await _noAnswer.sleep(std::chrono::hours(1));
        }
        HttpFailure failure;
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
    }

private:
    // A sign-in's wait ends with this back end (OwnerGone), never on its own.
    const SystemClock _noAnswer;
};

// One terminal's sign-in state for one picture: paired or not, with or without
// the staff cached, over a database in the sheet's own data folder. It stays
// until the sheet ends (its owner's end): the screens drawn from it leave
// loads running that must find it there.
class SheetSession : public QObject {
public:
    SheetSession(bool isPaired, bool hasStaff, QObject* owner)
        : QObject(owner)
        , _terminal(Json{{"pos_tenant_id", 12},
                         {"pos_tenant_subdomain", "karahicorner"},
                         {"pos_location_id", 1},
                         {"pos_active_location_name", "Gulberg Branch"},
                         {"pos_terminal_id", "1"},
                         {"pos_active_terminal_name", "Front Counter"}},
                    _api, isPaired)
    {
        LocalSettingsRepository& settings = _container.read(localSettingsRepositoryProvider);
        QCoro::waitFor(settings.cacheBootstrap(hasStaff ? seedStaffBootstrap() : Json{{"staff", Json::array()}}, 12));
        QCoro::waitFor(auth().loadStaff());
    }

    ProviderContainer& container() { return _container; }
    AuthNotifier& auth() { return _container.read(authProvider); }

    // Types the digits; a full PIN is checked (offline) before this returns.
    void type(const QString& digits)
    {
        for (const QChar digit : digits) {
            auth().appendDigit(QString(digit));
        }
        while (auth().state().isLoading) {
            QCoro::waitFor(qCoro(&auth(), &NotifierBase::changed));
        }
    }

private:
    UnreachableApi _api;
    SheetTerminal _terminal;
    ProviderContainer& _container = _terminal.container();
};

std::unique_ptr<Navigator> screenOf(SheetSession* session, PageRoute* (*route)(ProviderContainer&), QSize window)
{
    auto navigator = std::make_unique<Navigator>();
    navigator->resize(window);
    navigator->push(route(session->container()));
    return navigator;
}

SheetPage pairing(QObject* sessions, const char* name, void (*fill)(QWidget* form))
{
    return SheetPage{QString::fromLatin1(name),
                     [sessions, fill](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         auto navigator = screenOf(new SheetSession(false, false, sessions), tenantSignInRoute, window);
                         fill(navigator->topRoute());
                         return navigator;
                     }};
}

SheetPage pinPad(QObject* sessions, const char* name, bool hasStaff, void (*enter)(SheetSession& session))
{
    return SheetPage{QString::fromLatin1(name),
                     [sessions, hasStaff, enter](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         auto* session = new SheetSession(true, hasStaff, sessions);
                         enter(*session);
                         return screenOf(session, pinPadRoute, window);
                     }};
}

// The PIN pad a register led back to when it found no shift open to sell in,
// the till's notice over it (shown longer than any picture takes to draw).
SheetPage pinPadTillClosed(QObject* sessions, const Clock& clock)
{
    return SheetPage{QStringLiteral("pinpad_till_closed"),
                     [sessions, &clock](const AppTheme&, QSize window) -> std::unique_ptr<QWidget> {
                         auto navigator = screenOf(new SheetSession(true, true, sessions), pinPadRoute, window);
                         SnackBar::showMessage(navigator->topRoute(), clock, TillClosed::notice, SnackBarKind::danger,
                                               std::chrono::hours(1));
                         return navigator;
                     }};
}

void typeInto(QWidget* form, const char* field, const char* text)
{
    form->findChild<KestroTextField*>(QString::fromLatin1(field))->lineEdit()->setText(QString::fromUtf8(text));
}

void pressPair(QWidget* form)
{
    form->findChild<KestroAsyncButton*>(QStringLiteral("pairRegisterButton"))->click();
}

void selectStaff(SheetSession& session, qint64 id)
{
    for (const StaffUser& member : session.auth().state().availableStaff) {
        if (member.id == id) {
            session.auth().selectStaff(member);
        }
    }
}

} // namespace

QList<SheetPage> SheetPages::signIn(QObject& sessions, const Clock& clock)
{
    return {
        pairing(&sessions, "pairing_empty", [](QWidget*) {}),
        pairing(&sessions, "pairing_errors", [](QWidget* form) { pressPair(form); }),
        pairing(&sessions, "pairing_busy",
                [](QWidget* form) {
                    typeInto(form, "subdomainField", "karahicorner");
                    typeInto(form, "loginField", "owner@karahicorner.test");
                    typeInto(form, "passwordField", "devpass123");
                    pressPair(form);
                }),
        pinPad(&sessions, "pinpad_no_staff", false, [](SheetSession&) {}),
        pinPad(&sessions, "pinpad_manager", true,
               [](SheetSession& session) {
                   selectStaff(session, 3);
                   session.type(QStringLiteral("48291"));
               }),
        pinPad(&sessions, "pinpad_error", true, [](SheetSession& session) { session.type(QStringLiteral("0000")); }),
        pinPad(&sessions, "pinpad_lockout", true,
               [](SheetSession& session) {
                   for (int attempt = 0; attempt < 5; ++attempt) {
                       session.type(QStringLiteral("0000"));
                   }
               }),
        pinPadTillClosed(&sessions, clock),
    };
}
