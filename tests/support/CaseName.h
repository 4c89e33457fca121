#pragma once

#include <gtest/gtest.h>

#include <string>

namespace nerika::test {

// Names each case of a parameterised test after the `name` field of its
// table row, for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace nerika::test
