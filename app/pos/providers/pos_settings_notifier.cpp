#include "pos/providers/pos_settings_notifier.h"

#include "core/state/provider_container.h"
#include "core/utils/currency_formatter.h"
#include "pos/providers/auth_notifier.h"

#include <QDebug>

#include <exception>

PosSettingsNotifier::PosSettingsNotifier(QObject* parent)
    : Notifier<PosSettingsModel>(PosSettingsModel{}, parent)
{
}

void PosSettingsNotifier::follow(AuthNotifier& auth)
{
    connect(&auth, &NotifierBase::changed, this, [this, &auth] { _onAuthChanged(auth); });
    _onAuthChanged(auth);
}

void PosSettingsNotifier::updateFromBootstrap(const Json& bootstrap)
{
    PosSettingsModel model = PosSettingsModel::fromBootstrap(bootstrap);
    CurrencyFormatter::configure(model.currencySymbol);
    setStateAlways(std::move(model));
}

// Bootstraps are told apart by identity: a PIN digit typed keeps the object,
// a reload makes a new one.
void PosSettingsNotifier::_onAuthChanged(const AuthNotifier& auth)
{
    const std::shared_ptr<const Json> bootstrap = auth.state().bootstrapData;
    const bool isNew = bootstrap && bootstrap != _lastBootstrap;
    _lastBootstrap = bootstrap;
    if (!isNew) {
        return;
    }
    try {
        updateFromBootstrap(*bootstrap);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral(
                                    "⚠️ [PosSettingsNotifier]: settings kept, the bootstrap is unreadable: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
}

// The sign-in state is read when the settings are built, so a rebuilt sign-in
// holder rebuilds them with a subscription to the new one; its state changes
// never do.
const Provider<PosSettingsNotifier> posSettingsProvider{
    "posSettingsProvider", [](ProviderContainer& container) {
        auto settings = std::make_unique<PosSettingsNotifier>();
        try {
            settings->follow(container.read(authProvider));
        } catch (const std::exception& error) {
            qWarning().noquote() << QStringLiteral("⚠️ [PosSettingsNotifier]: not following the sign-in state: %1")
                                        .arg(QString::fromUtf8(error.what()));
        }
        return settings;
    }};
