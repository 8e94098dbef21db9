/*
 * Builds the root window and connects the controller's decisions to what is on screen. The
 * constructor sets up the banner and the navigator, then the controller, then the update prompts,
 * and finally pushes the first page, since later steps use the earlier ones. From then on the
 * controller's signals drive the banner, the prompts and the return to the PIN pad. The controller
 * alone can be replaced while the window lives; navigator, prompts and banner stay.
 */
#include "pos/presentation/screens/root/kestro_pos_app.h"

#include "core/services/kiosk_service.h"
#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "core/utils/guarded_call.h"
#include "engine/startup_trace.h"
#include "pos/presentation/components/damaged_data_banner.h"
#include "pos/presentation/screens/root/kestro_pos_app_controller.h"
#include "pos/presentation/screens/root/start_routes.h"
#include "pos/presentation/screens/update/update_prompts.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/database_health_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/url_opener_provider.h"
#include "pos/repositories/outbox_repository.h"
#include "ui/first_frame.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/pointer_activity_filter.h"

#include <QDebug>
#include <QVBoxLayout>

static const QString source = QStringLiteral("KestroPosApp");

KestroPosApp::KestroPosApp(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , _container(container)
    , _navigator(new Navigator(this))
{
    setObjectName(QStringLiteral("kestroPosApp"));
    setWindowTitle(QStringLiteral("Kestro POS"));
    // Above the navigator, so that no page, dialog or sheet covers it.
    _damageBanner = new DamagedDataBanner(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_damageBanner);
    layout->addWidget(_navigator, 1);
    _navigator->setObjectName(QStringLiteral("rootNavigator"));

    // Needs the banner, whose visibility it sets, and must come before the first page is chosen,
    // because home() is asked of the controller.
    _makeController();
    StartupTrace::mark("root's listeners registered");
    _prompts = new UpdatePrompts(
        container.read(urlOpenerClientProvider), container.read(appVersionServiceProvider),
        [&container] { return container.read(outboxRepositoryProvider).getPendingCount(); },
        container.read(clockProvider), this);

    const bool isPaired = _controller->home() == KestroPosAppController::Home::pinPad;
    qDebug().noquote() << QStringLiteral("🧭 [KestroPosApp]: first screen: %1")
                              .arg(isPaired ? QStringLiteral("PIN pad") : QStringLiteral("pairing"));
    _navigator->push(isPaired ? pinPadRoute(container) : tenantSignInRoute(container));
    StartupTrace::mark("first screen built");
    // The controller is looked up when the callback runs, so one that has replaced the first in
    // the meantime is the one used.
    afterFirstFrame(this, source, [this] {
        // The mark a start-up measurement waits for, whichever screen comes first.
        StartupTrace::mark("first frame drawn");
        qDebug().noquote() << QStringLiteral("🧭 [KestroPosApp]: first frame drawn");
        return _controller->afterFirstFrame();
    });
}

KestroPosApp::~KestroPosApp() = default;

// The search starts at the widget itself, so the root finds itself, and null gives nullptr. Parent
// links are followed across window borders too, so a dialog with a parent inside the root is
// found.
KestroPosApp* KestroPosApp::of(QWidget* widget)
{
    for (QWidget* ancestor = widget; ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* root = qobject_cast<KestroPosApp*>(ancestor)) {
            return root;
        }
    }
    return nullptr;
}

void KestroPosApp::followRebuiltHolders()
{
    // Deleting the controller also drops its signal connections and its child, the pointer filter,
    // so touches are not reported twice. References obtained earlier through controller() are
    // invalid after this.
    delete _controller;
    _makeController();
}

// Used at start-up and again after a rebuild. The holders are read from the container on each
// call, which is how the new controller comes to follow the new ones. The named fields must keep
// the order in which Collaborators declares them.
void KestroPosApp::_makeController()
{
    ProviderContainer& container = _container;
    _controller = new KestroPosAppController(
        KestroPosAppController::Collaborators{
            .auth = container.read(authProvider),
            .cart = container.read(cartProvider),
            .shift = container.read(shiftProvider),
            .settings = container.read(posSettingsProvider),
            .versions = container.read(appVersionServiceProvider),
            .config = container.read(terminalConfigServiceProvider),
            .databaseHealth = container.read(databaseHealthProvider),
            .syncWakeLock = [](bool shiftActive) { return KioskService::instance().syncShiftState(shiftActive); },
        },
        container.read(clockProvider), this);

    // The signal connected next tells of changes only, so the state found at construction is
    // applied by hand. After a rebuild this also corrects a banner left over from the previous
    // controller.
    _damageBanner->setVisible(_controller->showsDamageWarning());
    connect(_controller, &KestroPosAppController::damageWarningChanged, _damageBanner, &QWidget::setVisible);
    // The whole application is watched, overlays included; nothing is consumed.
    auto* activity = new PointerActivityFilter(_controller);
    connect(activity, &PointerActivityFilter::activity, _controller, &KestroPosAppController::recordActivity);
    connect(_controller, &KestroPosAppController::locked, this,
            [this] { runGuarded([this] { _lockToPinPad(); }, source); });
    connect(_controller, &KestroPosAppController::mandatoryUpdateDue, this, [this](const AppVersionManifest& manifest) {
        runGuarded([this, &manifest] { _prompts->enforce(*_navigator, manifest); }, source);
    });
    connect(_controller, &KestroPosAppController::optionalUpdateDue, this, [this](const AppVersionManifest& manifest) {
        // Offering an optional update is a task that may take its time, so it runs detached
        // instead of holding up the signal.
        runDetached(_prompts->offer(*_navigator, manifest), source);
    });
}

Navigator& KestroPosApp::navigator() const
{
    return *_navigator;
}

KestroPosAppController& KestroPosApp::controller() const
{
    return *_controller;
}

// A mandatory update's barrier stays: ending the session may itself have put
// it up, and nothing may leave it.
void KestroPosApp::_lockToPinPad()
{
    if (_prompts->shown() == UpdatePromptGate::Prompt::mandatory) {
        return;
    }
    showPinPadOnly(_container, *_navigator);
}
