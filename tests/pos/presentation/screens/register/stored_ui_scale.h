#pragma once

#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "pos/providers/ui_scale_notifier.h"
#include "support/await.h"

#include <QList>

#include <memory>

namespace test {

// The real display-scale state over preferences in memory that record every
// scale written, so a test sees each store, the same scale twice included.
class StoredUiScale {
public:
    explicit StoredUiScale(UiScale initial = UiScale::normal)
        : _backend(Json{{UiScaleNotifier::preferenceKey.toStdString(), initial.key().toStdString()}})
    {
    }

    QList<UiScale> stored() const { return _backend.written; }

private:
    class RecordingBackend : public InMemoryPreferencesBackend {
    public:
        using InMemoryPreferencesBackend::InMemoryPreferencesBackend;

        QCoro::Task<> set(QString key, Json value) override
        {
            if (key == UiScaleNotifier::preferenceKey) {
                written.append(UiScale::fromKey(QString::fromStdString(value.get<std::string>())));
            }
            co_await InMemoryPreferencesBackend::set(std::move(key), std::move(value));
        }

        QList<UiScale> written;
    };

    RecordingBackend _backend;
    std::unique_ptr<PreferencesStore> _preferences = await(PreferencesStore::open(_backend));

public:
    // After the preferences it stores into.
    UiScaleNotifier notifier{_preferences.get(), nullptr};
};

} // namespace test
