#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace test {

// A parameterised test's name from its case's `name`: letters and digits kept,
// everything else as "_".
template <typename Case> std::string paramCaseName(const ::testing::TestParamInfo<Case>& param)
{
    std::string name = param.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

} // namespace test
