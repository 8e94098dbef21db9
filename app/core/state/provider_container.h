#pragma once

#include "core/state/provider.h"

#include <memory>
#include <unordered_map>
#include <vector>

// Holds the objects that providers build. Each is built on its first read, kept
// until it is invalidated or the container dies, and destroyed in reverse order
// of creation, so an object always dies before the objects it was built on.
class ProviderContainer {
public:
    ProviderContainer();
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // Builds the object on first use; a factory failure propagates and leaves
    // nothing behind, so the next read tries again.
    template <typename T> T& read(const Provider<T>& provider) { return *static_cast<T*>(_read(provider)); }

    // As read, but the object being built does not come to depend on it: for
    // a holder that follows another's state and must outlive a rebuild of it
    // (the ticket is not thrown away with a rebuilt sign-in holder).
    template <typename T> T& readWithoutDepending(const Provider<T>& provider)
    {
        if (Entry* entry = _find(provider)) {
            return *static_cast<T*>(entry->object.get());
        }
        return *static_cast<T*>(_build(provider));
    }

    // The object `provider` has built here, or nullptr when there is none. It
    // never builds, and never makes the object being built depend on it: for
    // lookups a holder makes when it acts rather than when it is built (a task
    // its factory starts runs its first steps inside the build). The caller
    // keeps no pointer past its use, since the object may be rebuilt.
    template <typename T> T* find(const Provider<T>& provider)
    {
        const Entry* entry = _find(provider);
        return entry != nullptr ? static_cast<T*>(entry->object.get()) : nullptr;
    }

    // Drops the object and every object built on it; the next read builds afresh.
    void invalidate(const ProviderBase& provider);

    // Overrides replace the provider's own factory in this container (tests pass
    // fakes this way); an object already built is invalidated.
    template <typename T> void overrideWith(const Provider<T>& provider, typename Provider<T>::Factory factory)
    {
        _setOverride(provider, Provider<T>::erase(std::move(factory)));
    }

    // The container hands out `object` without owning it; it must outlive the container.
    template <typename T> void overrideWithValue(const Provider<T>& provider, T& object)
    {
        _setOverride(provider, [&object](ProviderContainer&) { return std::shared_ptr<void>(&object, [](void*) {}); });
    }

private:
    struct Entry {
        const ProviderBase* provider = nullptr;
        std::shared_ptr<void> object;
        std::vector<const ProviderBase*> dependencies;
    };
    struct Build {
        const ProviderBase* provider = nullptr;
        std::vector<const ProviderBase*> dependencies;
    };

    void* _read(const ProviderBase& provider);
    void* _build(const ProviderBase& provider);
    Entry* _find(const ProviderBase& provider);
    void _noteDependency(const ProviderBase& provider);
    void _setOverride(const ProviderBase& provider, ProviderBase::ErasedFactory factory);

    std::vector<Entry> _entries; // in order of creation
    std::vector<Build> _builds;  // the builds under way, innermost last
    std::unordered_map<const ProviderBase*, ProviderBase::ErasedFactory> _overrides;
};
