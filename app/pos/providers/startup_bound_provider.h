#pragma once

#include "core/state/provider.h"

#include <memory>
#include <stdexcept>
#include <string>

// The provider of an object that can only be made asynchronously, or that the
// process already holds: start-up makes it first and binds it into the container
// with overrideWithValue. Reading it before that is a wiring fault, reported
// under the provider's name rather than as some later null dereference.
template <typename T> class StartupBoundProvider : public Provider<T> {
public:
    constexpr explicit StartupBoundProvider(const char* name)
        : Provider<T>(name, &StartupBoundProvider::_unbound)
    {
    }

private:
    static std::shared_ptr<void> _unbound(const ProviderBase& provider, ProviderContainer&)
    {
        throw std::logic_error(std::string(provider.name())
                               + " is bound at start-up and was read before start-up bound it");
    }
};
