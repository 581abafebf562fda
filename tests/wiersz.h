// The rows of the suites' tables. Each row type has a `nazwa`: the test's name, and how a failure
// names the row, where GoogleTest would print its bytes.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// For INSTANTIATE_TEST_SUITE_P: each test is named as its row.
struct NazwaWiersza {
    template <class Wiersz> std::string operator()(const testing::TestParamInfo<Wiersz>& info) const
    {
        return info.param.nazwa;
    }
};

// Written beside a row type, where GoogleTest looks for it: the row prints as its name.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): one definition for every row type, in its namespace
#define KSIAZKA_WIERSZ(Typ)                                                                                  \
    void PrintTo(const Typ& wiersz, std::ostream* os) { *os << wiersz.nazwa; }
