#pragma once

#include "core/state/provider.h"

class AuthRepository;
class CatalogRepository;
class CustomerRepository;
class LocalCatalogRepository;
class LocalCustomerRepository;
class LocalOrderRepository;
class LocalSettingsRepository;
class LocalShiftRepository;
class OrderRepository;
class OutboxRepository;
class ShiftRepository;

// One shared instance of each repository, built on its first read from the
// container's ApiClient, TerminalConfigService, database and other repositories.

// Over the local database alone.
extern const Provider<OutboxRepository> outboxRepositoryProvider;
extern const Provider<LocalOrderRepository> localOrderRepositoryProvider;
extern const Provider<LocalShiftRepository> localShiftRepositoryProvider;
extern const Provider<LocalCustomerRepository> localCustomerRepositoryProvider;
extern const Provider<LocalSettingsRepository> localSettingsRepositoryProvider;
extern const Provider<LocalCatalogRepository> localCatalogRepositoryProvider;

// Over the back end: rebuilt whenever apiClientProvider is invalidated.
extern const Provider<ShiftRepository> shiftRepositoryProvider;
extern const Provider<CatalogRepository> catalogRepositoryProvider;
extern const Provider<CustomerRepository> customerRepositoryProvider;
extern const Provider<AuthRepository> authRepositoryProvider;
extern const Provider<OrderRepository> orderRepositoryProvider;
