// SPDX-License-Identifier: GPL-3.0-or-later
// ctest takes the names of the tests from each test binary's own listing,
// so a parameterised test is named after its case, in letters that read the
// same in every listing, never after the bytes of the case.
#pragma once

#include <string>

#include <gtest/gtest.h>

// The name generator for tables whose cases carry their own Name.
struct CaseName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case>& param) const {
        return std::string(param.param.Name);
    }
};
