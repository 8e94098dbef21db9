/*
 * Keeps the name pointer and factory given at construction and hands them back unchanged.
 */
#include "core/state/provider.h"

ProviderBase::ProviderBase(const char* name, ErasedFactory factory)
    : _name(name)
    , _factory(std::move(factory))
{
}

const char* ProviderBase::name() const
{
    return _name;
}

const ProviderBase::ErasedFactory& ProviderBase::factory() const
{
    return _factory;
}
