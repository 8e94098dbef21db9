#include "core/utils/money.h"

#include <cmath>

namespace money {

double round2(double amount)
{
    // std::round already rounds halves away from zero.
    return std::round(amount * 100.0) / 100.0;
}

} // namespace money
