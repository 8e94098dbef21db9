#pragma once

#include <ostream>

namespace test {

// Prints a case of a test table by its name, so that a failing case and its
// test's name read as the case, not as its bytes.
template <typename Case>
requires requires(const Case& testCase)
{
    testCase.name;
}
void PrintTo(const Case& testCase, std::ostream* out)
{
    *out << testCase.name;
}

} // namespace test
