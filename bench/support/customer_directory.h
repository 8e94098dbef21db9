#pragma once

#include "core/models/customer_model.h"
#include "core/storage/local_database_service.h"
#include "core/utils/clock.h"
#include "pos/repositories/local_customer_repository.h"
#include "support/scratch_folder.h"

#include <QList>

namespace bench {

constexpr int cachedCustomers = 20'000;

// A branch's directory after a few years: 20,000 customers, every name made of
// a common first and last name with a number, mobile numbers in "03" series,
// a third of them owing money.
QList<CustomerModel> directory();

// The directory above in the local customer cache of a fresh database.
struct DirectoryFixture {
    ScratchFolder folder;
    LocalDatabaseService database;
    SystemClock clock;
    LocalCustomerRepository customers{database, clock};

    DirectoryFixture();
};

} // namespace bench
