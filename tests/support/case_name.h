// Names for the cases of parameterised tests whose case structs describe
// themselves in prose (a `what` field): test listings and filters take only
// [A-Za-z0-9_], so every other character becomes '_'.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testing_support {

template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

}  // namespace testing_support
