// What the fault suites (the files awarie_*.cpp, one program) share: the preloaded faults and
// strace as each build has them, the skips that say why a fault cannot reach a build, and the
// entries and files the suites lay down.
#pragma once

#include "dialog.h"
#include "uruchom.h"
#include "wiersz.h"
#include "wywolania.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// A test that cannot apply to the Windows build is skipped there, saying why.
#define NIE_NA_WINDOWS(powod)                                                                                \
    if (pod_wine())                                                                                          \
    GTEST_SKIP() << "not on Windows: " << (powod)

namespace awarie {

using namespace dialog;

// The faults of tests/zaklocenia/zaklocenia.cpp, preloaded into a Linux program: KSIAZKA_ZAKLOCENIA names the
// shim, or else this build's own program gets the one built beside it. Empty where there is none
// (the sanitizers' runtime must come first in the preload list, so that build has none).
inline std::string biblioteka_zaklocen()
{
#ifdef KSIAZKA_DOMYSLNE_ZAKLOCENIA
    const std::string domyslne = z_otoczenia("KSIAZKA_PROGRAM").empty() ? KSIAZKA_DOMYSLNE_ZAKLOCENIA : "";
#else
    const std::string domyslne;
#endif
    return z_otoczenia("KSIAZKA_ZAKLOCENIA", domyslne);
}

// The variable that preloads the faults into the program: LD_PRELOAD, or under an emulator the
// variable that sets it for the emulated program alone (KSIAZKA_ZAKLOCENIA_PRZEZ=QEMU_SET_ENV);
// "" when there are none for this program.
inline std::string zaklocenia()
{
    const std::string biblioteka = biblioteka_zaklocen();
    if (biblioteka.empty())
        return "";
    const std::string przez = z_otoczenia("KSIAZKA_ZAKLOCENIA_PRZEZ");
    return (przez.empty() ? "" : przez + "=") + "LD_PRELOAD=" + biblioteka;
}

} // namespace awarie

// The argument names the variable it declares, so it cannot be in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZE_SHIMEM(shim)                                                                                      \
    NIE_NA_WINDOWS("the fault is preloaded into a Linux program");                                           \
    const std::string shim = zaklocenia();                                                                   \
    if (shim.empty())                                                                                        \
    GTEST_SKIP()                                                                                             \
        << "needs the preloaded faults of tests/zaklocenia/zaklocenia.cpp: built for this build's own "      \
           "program without sanitizers; KSIAZKA_ZAKLOCENIA names them for another"
// NOLINTEND(bugprone-macro-parentheses)

// libc++ hands a record to the C library (KSIAZKA_ZAPIS_PRZEZ_STDIO is set for that build), whose own
// write calls are inside it, out of the preloaded faults' reach.
#define PRZEZ_STDIO()                                                                                        \
    if (!z_otoczenia("KSIAZKA_ZAPIS_PRZEZ_STDIO").empty())                                                   \
    GTEST_SKIP() << "the C library writes this program's records with calls of its own, which the "          \
                    "preloaded faults cannot reach"

namespace awarie {

// Records 1 to n of numbered entries, as the file holds them.
inline std::string rekordy_numerowane(int n) { return powtorz(rekord, 1, n); }

// The text without the line end after its last line, as Notepad saves a file.
inline std::string bez_konca_linii(const std::string& tekst)
{
    return tekst.substr(0, tekst.find_last_not_of("\r\n") + 1);
}

// An entry whose lines are long enough to be cut inside.
inline const Osoba KRZYSZTOF{"Krzysztof", "Brzeczyszczykiewicz", "Chrzaszczyzewoszyce", "123", "45",
                             "500000003"};

// Why a test that watches the program through strace is skipped where there is none.
inline const std::string BEZ_STRACE = "needs strace (apt-get install strace)";

// strace, to watch the program's calls: KSIAZKA_STRACE, or the one found when this build was
// configured; empty where there is none.
inline std::string strace()
{
#ifdef KSIAZKA_DOMYSLNY_STRACE
    return z_otoczenia("KSIAZKA_STRACE", KSIAZKA_DOMYSLNY_STRACE);
#else
    return z_otoczenia("KSIAZKA_STRACE");
#endif
}

// The command that runs the program under strace, following its children, with the given options:
// the one way the suites build it.
inline std::string pod_strace(const std::string& opcje) { return "'" + strace() + "' -f -qq " + opcje; }

// Waits until the program is held just before its cut-back (KSIAZKA_PRZED_CIECIEM: the FIFO opens
// once the program waits at it, its write failed); gives the FIFO's end, whose close lets it go
// on, or -1, the test failed saying why.
inline int przed_cieciem(pid_t pid, const fs::path& fifo)
{
    int wstrzymany = -1;
    EXPECT_EQ(czekaj_az(pid,
                        [&wstrzymany, &fifo] {
                            wstrzymany = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                            return wstrzymany >= 0;
                        }),
              "")
        << "the program does not cut its failed write back";
    return wstrzymany;
}

// strace as the .exe's fault, watching the given calls (filtered in the kernel, --seccomp-bpf, so
// that the rest go at full speed) on the data file alone (-P, its absolute name).
inline std::string strace_na_pliku(const Katalog& k, const std::string& wywolania, const std::string& reszta)
{
    return pod_strace("--seccomp-bpf -e signal=none -e trace=" + wywolania + " -P '" + k.plik().string() +
                      "' " + reszta);
}

} // namespace awarie
