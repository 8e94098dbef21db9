/*
 * Holds the display scale, taken from a choice stored in the preferences, else from the POS
 * settings. It is worked out at construction and again whenever the settings change, so a stored
 * choice keeps winning over later settings. Either source may be null, as the provider passes null
 * for one it cannot read, and with neither the scale is normal.
 */
#include "pos/providers/ui_scale_notifier.h"

#include "core/state/provider_container.h"
#include "core/storage/preferences_store.h"
#include "engine/while_alive.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/pos_settings_notifier.h"

#include <QDebug>

#include <exception>

UiScaleNotifier::UiScaleNotifier(PreferencesStore* preferences, PosSettingsNotifier* settings, QObject* parent)
    : Notifier<UiScale>(UiScale::normal, parent)
    , _preferences(preferences)
    , _settings(settings)
{
    // The base class is built before the two pointers are set, so it starts at normal and the real
    // scale is worked out here.
    setState(_computedScale());
    if (_settings != nullptr) {
        connect(_settings, &NotifierBase::changed, this, [this] { setState(_computedScale()); });
    }
}

QCoro::Task<> UiScaleNotifier::setScale(UiScale scale)
{
    // The state changes before the write, so listeners need not wait for storage. Without
    // preferences the choice lasts only until the settings next change.
    setState(scale);
    if (_preferences != nullptr) {
        co_await whileAlive(this, _preferences->setString(preferenceKey, scale.key()));
    }
}

// The stored choice first, even one that names no scale (it reads as normal).
UiScale UiScaleNotifier::_computedScale() const
{
    if (_preferences != nullptr && _preferences->containsKey(preferenceKey)) {
        return UiScale::fromKey(_preferences->getString(preferenceKey));
    }
    return _settings != nullptr ? UiScale::fromKey(_settings->state().uiScale) : UiScale(UiScale::normal);
}

// Turns a read that throws a std::exception into a logged null.
template <typename T> static T* readOrAbsent(ProviderContainer& container, const Provider<T>& provider)
{
    try {
        return &container.read(provider);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [UiScaleNotifier]: %1 cannot be read: %2")
                                    .arg(QString::fromUtf8(provider.name()), QString::fromUtf8(error.what()));
        return nullptr;
    }
}

const Provider<UiScaleNotifier> uiScaleProvider{"uiScaleProvider", [](ProviderContainer& container) {
                                                    return std::make_unique<UiScaleNotifier>(
                                                        readOrAbsent(container, sharedPreferencesProvider),
                                                        readOrAbsent(container, posSettingsProvider));
                                                }};
