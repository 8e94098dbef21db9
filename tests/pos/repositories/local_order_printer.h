#pragma once

#include "pos/repositories/local_order_model.h"

#include <ostream>

// Failing comparisons of rows print their columns.
void PrintTo(const LocalOrderModel& order, std::ostream* out);
