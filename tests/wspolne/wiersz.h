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

// Two texts byte for byte: on a difference, where it is, with both texts when they are short and a
// little of each around it when they are not, so that a failure of megabytes stays readable.
inline testing::AssertionResult bajt_w_bajt(const std::string& jest, const std::string& ma_byc)
{
    if (jest == ma_byc)
        return testing::AssertionSuccess();
    size_t rozne = 0;
    while (rozne < jest.size() && rozne < ma_byc.size() && jest[rozne] == ma_byc[rozne])
        ++rozne;
    constexpr size_t KROTKI = 4096;
    constexpr size_t WOKOL = 60;
    const size_t od = rozne > WOKOL ? rozne - WOKOL : 0;
    auto fragment = [&](const std::string& tekst) {
        return tekst.size() <= KROTKI ? tekst : "..." + tekst.substr(od, 2 * WOKOL) + "...";
    };
    return testing::AssertionFailure() << jest.size() << " bytes, where " << ma_byc.size()
                                       << " are expected; they differ from byte " << rozne << ":\n"
                                       << fragment(jest) << "\nexpected:\n"
                                       << fragment(ma_byc);
}
