/*
 * Defines how each shared repository is built and from what. A builder runs when its provider is
 * first read, and the reads inside it build its dependencies first, so callers need no set order.
 * Dependencies run one way: the local repositories take the database and small services, the
 * back-end ones take the API client and in some cases local repositories, and no local builder
 * reads a back-end one.
 */
#include "pos/providers/repository_providers.h"

#include "core/state/provider_container.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/catalog_repository.h"
#include "pos/repositories/customer_repository.h"
#include "pos/repositories/local_catalog_repository.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/shift_repository.h"

// The lambda runs on a read, not when this constant is initialised, so the order in which source
// files set up their providers does not matter here.
const Provider<OutboxRepository> outboxRepositoryProvider{"outboxRepositoryProvider", [](ProviderContainer& container) {
                                                              return std::make_unique<OutboxRepository>(
                                                                  container.read(localDatabaseServiceProvider));
                                                          }};

const Provider<LocalOrderRepository> localOrderRepositoryProvider{
    "localOrderRepositoryProvider", [](ProviderContainer& container) {
        // The reads are arguments of one call and C++ leaves their order open, so this builder
        // cannot count on one dependency being built before another.
        return std::make_unique<LocalOrderRepository>(container.read(localDatabaseServiceProvider),
                                                      container.read(pinSealerProvider), container.read(clockProvider),
                                                      container.read(terminalConfigServiceProvider));
    }};

const Provider<LocalShiftRepository> localShiftRepositoryProvider{
    "localShiftRepositoryProvider", [](ProviderContainer& container) {
        // Reads the same database provider as the other local repositories, so they all work on
        // one store.
        return std::make_unique<LocalShiftRepository>(container.read(localDatabaseServiceProvider),
                                                      container.read(pinSealerProvider), container.read(clockProvider));
    }};

const Provider<LocalCustomerRepository> localCustomerRepositoryProvider{
    "localCustomerRepositoryProvider", [](ProviderContainer& container) {
        return std::make_unique<LocalCustomerRepository>(container.read(localDatabaseServiceProvider),
                                                         container.read(clockProvider));
    }};

const Provider<LocalSettingsRepository> localSettingsRepositoryProvider{
    "localSettingsRepositoryProvider", [](ProviderContainer& container) {
        return std::make_unique<LocalSettingsRepository>(container.read(localDatabaseServiceProvider));
    }};

const Provider<LocalCatalogRepository> localCatalogRepositoryProvider{
    "localCatalogRepositoryProvider", [](ProviderContainer& container) {
        return std::make_unique<LocalCatalogRepository>(container.read(localDatabaseServiceProvider));
    }};

const Provider<ShiftRepository> shiftRepositoryProvider{
    "shiftRepositoryProvider",
    [](ProviderContainer& container) { return std::make_unique<ShiftRepository>(container.read(apiClientProvider)); }};

const Provider<CatalogRepository> catalogRepositoryProvider{
    "catalogRepositoryProvider", [](ProviderContainer& container) {
        // The local catalog repository is not wired in here: it stays a separate provider.
        return std::make_unique<CatalogRepository>(container.read(apiClientProvider));
    }};

const Provider<CustomerRepository> customerRepositoryProvider{
    "customerRepositoryProvider", [](ProviderContainer& container) {
        // The local customer repository comes from its provider and is not made here, so this
        // repository shares the one other readers get.
        return std::make_unique<CustomerRepository>(
            container.read(apiClientProvider), container.read(localDatabaseServiceProvider),
            container.read(localCustomerRepositoryProvider), container.read(clockProvider));
    }};

const Provider<AuthRepository> authRepositoryProvider{
    "authRepositoryProvider", [](ProviderContainer& container) {
        // The settings and outbox builders must not read this provider in turn, or building either
        // would go round in a circle.
        return std::make_unique<AuthRepository>(
            container.read(apiClientProvider), container.read(terminalConfigServiceProvider),
            container.read(localDatabaseServiceProvider), container.read(localSettingsRepositoryProvider),
            container.read(outboxRepositoryProvider), container.read(clockProvider));
    }};

const Provider<OrderRepository> orderRepositoryProvider{
    "orderRepositoryProvider", [](ProviderContainer& container) {
        // The same holds for the three local repositories read here: each depends on lower
        // services alone, which keeps this build free of circles.
        return std::make_unique<OrderRepository>(
            container.read(apiClientProvider), container.read(terminalConfigServiceProvider),
            container.read(localDatabaseServiceProvider), container.read(localOrderRepositoryProvider),
            container.read(localShiftRepositoryProvider), container.read(localSettingsRepositoryProvider),
            container.read(pinSealerProvider), container.read(clockProvider));
    }};
