#pragma once

#include <functional>
#include <memory>

class ProviderContainer;

// A named declaration of one long-lived object. Providers are global constants
// declared beside what they build; the object itself lives in a ProviderContainer,
// which identifies a provider by its address.
class ProviderBase {
public:
    using ErasedFactory = std::function<std::shared_ptr<void>(ProviderContainer&)>;

    ProviderBase(const char* name, ErasedFactory factory);
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const char* name() const;
    const ErasedFactory& factory() const;

private:
    const char* _name;
    ErasedFactory _factory;
};

template <typename T> class Provider : public ProviderBase {
public:
    // Reads the factory makes on the container during the build become the
    // object's dependencies: invalidating one of them rebuilds this object too.
    using Factory = std::function<std::unique_ptr<T>(ProviderContainer&)>;

    Provider(const char* name, Factory factory)
        : ProviderBase(name, erase(std::move(factory)))
    {
    }

private:
    friend class ProviderContainer;

    static ErasedFactory erase(Factory factory)
    {
        return [factory = std::move(factory)](ProviderContainer& container) -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory(container));
        };
    }
};
