#pragma once

#include <QString>

// What the development back end's seed sells, as the scenario rings it up.
namespace e2e::seed {

inline constexpr double cashTaxRate = 16;
inline constexpr double cardTaxRate = 5;

inline constexpr double chickenKarahi = 1450;
inline constexpr double fullSize = 1300; // Chicken Karahi's "Full" size, on top of its price
inline constexpr double seekhKebab = 950;
inline constexpr double raita = 120; // an optional extra with the kebab
inline constexpr double roti = 40;
inline constexpr double mintLemonade = 350;
inline constexpr double chickenTikka = 650;
inline constexpr int chickenTikkaStock = 4; // the only counted item, as the day starts

inline constexpr double save10Percent = 10;     // the coupon "SAVE10"
inline const char* const managerPin = "482913"; // Sana Raza's

// An amount as the register shows and prints it.
inline QString rupees(double amount)
{
    return QStringLiteral("Rs. %L1").arg(amount, 0, 'f', 2);
}

} // namespace e2e::seed
