/*
 * Generates a customer list purely from each customer's index, so every run gets the same data,
 * and fills a fixture's local cache with it. The constructor blocks until the cache is written, so
 * a benchmark can query at once.
 */
#include "support/customer_directory.h"

#include <qcoro/qcorotask.h>

#include <array>

namespace bench {

namespace {

const std::array<const char*, 20> firstNames = {"Imran",  "Ayesha", "Bilal",  "Hina",  "Usman",  "Sana", "Ali",
                                                "Fatima", "Hamza",  "Zainab", "Omar",  "Maryam", "Saad", "Amna",
                                                "Tariq",  "Nadia",  "Fahad",  "Rabia", "Kamran", "Sadia"};
const std::array<const char*, 20> lastNames = {"Qureshi",  "Malik",  "Ahmed",  "Tariq",  "Raza",    "Khan",  "Butt",
                                               "Chaudhry", "Sheikh", "Mirza",  "Javed",  "Hussain", "Iqbal", "Aslam",
                                               "Siddiqui", "Rana",   "Abbasi", "Bhatti", "Zaidi",   "Anwar"};

} // namespace

QList<CustomerModel> directory()
{
    QList<CustomerModel> customers;
    customers.reserve(cachedCustomers);
    for (int index = 0; index < cachedCustomers; ++index) {
        CustomerModel customer;
        customer.id = 1000 + index;
        customer.firstName = QString::fromLatin1(firstNames[index % firstNames.size()]);
        // The last name advances once per 20 customers, so index 21 is "Ayesha Malik 21". A pair
        // returns after 400 customers; the number keeps full names distinct.
        customer.lastName = QString::fromLatin1(lastNames[(index / firstNames.size()) % lastNames.size()]);
        customer.name = customer.firstName + u' ' + customer.lastName + u' ' + QString::number(index);
        // Index 1 gives 03100000037; the step of 37 keeps numbers unique.
        customer.telephone =
            QStringLiteral("03%1").arg(qint64(100000000) + qint64(index) * 37, 9, 10, QLatin1Char('0'));
        customer.tabEnabled = index % 3 == 0;
        customer.creditLimit = customer.tabEnabled ? 5000 : 0;
        // Always below the 5,000 limit: index 3 owes 23,757 % 5,000 = 3,757.
        customer.currentTabBalance = customer.tabEnabled ? (index * 7919) % 5000 : 0;
        customers.append(customer);
    }
    return customers;
}

DirectoryFixture::DirectoryFixture()
{
    QCoro::waitFor(customers.cacheCustomers(directory()));
}

} // namespace bench
