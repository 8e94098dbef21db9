/*
 * Builds, keeps and destroys the objects behind providers. A read notes the dependency on the
 * innermost build, then returns the kept object or builds one. Each build pushes its own frame on
 * _builds, so nested reads made by a factory land in the right list, which moves into the finished
 * entry. An entry is appended only after its factory returns, so objects built by nested reads
 * stand before it; invalidation and teardown rely on that order.
 */
#include "core/state/provider_container.h"

#include <QString>

#include <algorithm>
#include <stdexcept>

static std::logic_error providerError(const char* what, const ProviderBase& provider)
{
    return std::logic_error(
        QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(provider.name())).toStdString());
}

ProviderContainer::ProviderContainer() = default;

ProviderContainer::~ProviderContainer()
{
    // Each entry leaves the list before its object dies, so a destructor that calls back into the
    // container does not find its own object there. Testing empty() on each turn also covers
    // entries such a destructor adds or removes.
    while (!_entries.empty()) {
        auto object = std::move(_entries.back().object);
        _entries.pop_back();
        object.reset();
    }
}

void ProviderContainer::invalidate(const ProviderBase& provider)
{
    // Dependents are always created after what they read, so one pass in creation
    // order collects everything built on `provider`, directly or not.
    std::vector<const ProviderBase*> doomed{&provider};
    for (const auto& entry : _entries) {
        const bool dependsOnDoomed = std::any_of(
            entry.dependencies.begin(), entry.dependencies.end(), [&doomed](const ProviderBase* dependency) {
                return std::find(doomed.begin(), doomed.end(), dependency) != doomed.end();
            });
        // If C reads B and B reads A, invalidating A adds B first, so C is already caught when the
        // same pass reaches it.
        if (dependsOnDoomed) {
            doomed.push_back(entry.provider);
        }
    }
    // `doomed` is in creation order; destroy newest first. Entries are looked up
    // afresh each time because a destructor may itself invalidate something.
    for (auto doomedProvider = doomed.rbegin(); doomedProvider != doomed.rend(); ++doomedProvider) {
        const auto found = std::find_if(_entries.begin(), _entries.end(), [doomedProvider](const Entry& entry) {
            return entry.provider == *doomedProvider;
        });
        // Also the case when `provider` itself was never built, since it heads `doomed`
        // regardless.
        if (found == _entries.end()) {
            continue;
        }
        auto object = std::move(found->object);
        _entries.erase(found);
        object.reset();
    }
}

void* ProviderContainer::_read(const ProviderBase& provider)
{
    // Noted before the lookup, so reading an object already kept counts as a dependency too.
    _noteDependency(provider);
    if (const Entry* entry = _find(provider)) {
        return entry->object.get();
    }
    return _build(provider);
}

void* ProviderContainer::_build(const ProviderBase& provider)
{
    const bool isBuilding = std::any_of(_builds.begin(), _builds.end(),
                                        [&provider](const Build& build) { return build.provider == &provider; });
    // A reading B reading A is caught here at the second A, instead of recursing without end.
    if (isBuilding) {
        throw providerError("Provider depends on itself", provider);
    }
    const auto overridden = _overrides.find(&provider);

    _builds.push_back({&provider, {}});
    std::shared_ptr<void> object;
    try {
        object = overridden != _overrides.end() ? overridden->second(*this) : provider.build(*this);
    } catch (...) {
        // A frame left behind would collect the dependencies of later, unrelated reads.
        _builds.pop_back();
        throw;
    }
    auto build = std::move(_builds.back());
    _builds.pop_back();
    if (!object) {
        throw providerError("Provider built nothing", provider);
    }
    // Appending may move the entries, so an Entry pointer from _find holds only until the next
    // build; the object's own address does not change.
    _entries.push_back({&provider, std::move(object), std::move(build.dependencies)});
    return _entries.back().object.get();
}

ProviderContainer::Entry* ProviderContainer::_find(const ProviderBase& provider)
{
    const auto found = std::find_if(_entries.begin(), _entries.end(),
                                    [&provider](const Entry& entry) { return entry.provider == &provider; });
    return found != _entries.end() ? &*found : nullptr;
}

void ProviderContainer::_noteDependency(const ProviderBase& provider)
{
    if (_builds.empty()) {
        return;
    }
    auto& dependencies = _builds.back().dependencies;
    if (std::find(dependencies.begin(), dependencies.end(), &provider) == dependencies.end()) {
        dependencies.push_back(&provider);
    }
}

void ProviderContainer::_setOverride(const ProviderBase& provider, ProviderBase::ErasedFactory factory)
{
    // Stored first, so a read made while the old objects are being destroyed already uses the new
    // factory.
    _overrides[&provider] = std::move(factory);
    invalidate(provider);
}
