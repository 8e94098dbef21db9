#pragma once

#include <functional>
#include <memory>
#include <type_traits>

class ProviderContainer;

// A named declaration of one long-lived object. Providers are global constants
// declared beside what they build; the object itself lives in a ProviderContainer,
// which identifies a provider by its address. A provider is only a name and a
// function, set when the program is compiled: declaring one runs no code and
// allocates nothing when the library loads.
class ProviderBase {
public:
    // What an override builds instead (tests bind fakes with captures).
    using ErasedFactory = std::function<std::shared_ptr<void>(ProviderContainer&)>;

    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const char* name() const { return _name; }
    // Builds the provider's own object in `container`.
    std::shared_ptr<void> build(ProviderContainer& container) const { return _build(*this, container); }

protected:
    using Builder = std::shared_ptr<void> (*)(const ProviderBase& provider, ProviderContainer& container);

    constexpr ProviderBase(const char* name, Builder builder)
        : _name(name)
        , _build(builder)
    {
    }

private:
    const char* _name;
    Builder _build;
};

template <typename T> class Provider : public ProviderBase {
public:
    // Reads the factory makes on the container during the build become the
    // object's dependencies: invalidating one of them rebuilds this object too.
    using Factory = std::function<std::unique_ptr<T>(ProviderContainer&)>;

    // `make` is a lambda without captures taking the container and returning a
    // std::unique_ptr to T or to a class derived from it.
    template <typename Make>
    constexpr Provider(const char* name, Make)
        : ProviderBase(name, &Provider::_buildWith<Make>)
    {
        static_assert(std::is_empty_v<Make> && std::is_default_constructible_v<Make>,
                      "a provider's factory captures nothing: it is what it reads from the container");
    }

protected:
    constexpr Provider(const char* name, Builder builder)
        : ProviderBase(name, builder)
    {
    }

private:
    friend class ProviderContainer;

    template <typename Make> static std::shared_ptr<void> _buildWith(const ProviderBase&, ProviderContainer& container)
    {
        std::unique_ptr<T> made = Make{}(container);
        return std::shared_ptr<T>(std::move(made));
    }

    static ErasedFactory erase(Factory factory)
    {
        return [factory = std::move(factory)](ProviderContainer& container) -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory(container));
        };
    }
};
