// What the program holds and sends meanwhile: one console write per line or prompt, no descriptor
// left open at the menu.

#include "awarie.h"

#include <sstream>

namespace {

using namespace awarie;

// Each line and each prompt reaches the console in one write: left unbuffered, as the Windows
// runtime leaves a console, the output would take one write per byte. Only the .exe's run (a
// terminal under Wine) can see the program's own buffer go; on Linux the C library buffers stdout
// fully either way, so there it guards against a stream made unbuffered or flushed byte by byte.
TEST(Konsola, OneWritePerLineOrPrompt)
{
#ifdef KSIAZKA_Z_SANITIZERAMI
    GTEST_SKIP() << "the sanitizers' runtime writes to pipes of its own to probe memory";
#endif
    const Katalog k;
    zapisz(k.plik(), linie(rekord(EWA)));
    const std::string wejscie = "1\n2\n" + wpisana(JAN) + wpisana(ANNA) + "3\n2\n2\n";
    const std::string wyjscie = linie(MENU + ILE + POLA + POLA + MENU + lista(EWA) + lista(JAN) +
                                      lista(ANNA) + MENU + NR + pokaz(JAN) + MENU);
    auto linii = [](const std::string& tekst) { return std::count(tekst.begin(), tekst.end(), '\n'); };
    long porcji = linii(wyjscie) + (2L * 6); // lines, then the prompts of two entries
    long zapisow = -1;
    if (pod_wine()) {
        // Counted from Wine's trace, on a terminal, which the .exe sees as a console: the console
        // writes of the program's own thread, the one that opens the data file.
        Opcje opcje;
        opcje.otoczenie = {"WINEDEBUG=trace+file,trace+console"};
        opcje.bledy = k.sciezka / "slad";
        opcje.terminal = true;
        const Wynik wynik = uruchom(k, wejscie + "4\n", opcje);
        EXPECT_EQ(wynik.status, 0);
        EXPECT_NE(wynik.wyjscie.find(POKAZ_TELEFON + JAN.telefon), std::string::npos) << wynik.wyjscie;
        std::istringstream slad(czytaj(opcje.bledy));
        std::vector<std::string> linie_sladu;
        std::string watek;
        for (std::string linia; std::getline(slad, linia);) {
            if (watek.empty() && linia.find("CreateFileW L\"" + NAZWA_PLIKU + "\"") != std::string::npos)
                watek = linia.substr(0, linia.find(':'));
            linie_sladu.push_back(linia);
        }
        const std::string znak = watek + ":trace:console:WriteConsole";
        zapisow = std::count_if(linie_sladu.begin(), linie_sladu.end(), [&znak](const std::string& linia) {
            return linia.compare(0, znak.size(), znak) == 0;
        });
    } else {
        // The write calls after the first menu (a runtime may write at start-up: the sanitizers'
        // does), less the two records appended.
        const Katalog pusty;
        long na_starcie = -1;
        uruchom_i_podejrzyj(pusty, "", linie(MENU),
                            [&na_starcie](pid_t pid) { na_starcie = z_proc(pid, "io", "syscw:"); });
        const Wynik wynik = uruchom_i_podejrzyj(
            k, wejscie, wyjscie, [&zapisow](pid_t pid) { zapisow = z_proc(pid, "io", "syscw:"); });
        EXPECT_EQ(wynik.wyjscie, wyjscie);
        if (na_starcie < 0)
            GTEST_SKIP() << "this kernel keeps no write counts in /proc/<pid>/io";
        zapisow -= na_starcie + 2;
        porcji -= linii(MENU);
    }
    ASSERT_GT(zapisow, 0);
    EXPECT_LE(static_cast<double>(zapisow) / static_cast<double>(porcji), 1.1)
        << zapisow << " writes for " << porcji << " lines and prompts";
    std::cout << zapisow << " writes for " << porcji << " lines and prompts\n";
}

// At the menu after the first entry into a new file, the program holds nothing open on its folder
// or its data file: an open that is never closed runs a long run out of descriptors.
TEST(Deskryptory, NoneLeftOpenAtTheMenu)
{
    NIE_NA_WINDOWS("the .exe's handles are Wine's, which keeps descriptors of its own");
    const Katalog k;
    std::vector<std::string> otwarte;
    const Wynik wynik =
        uruchom_i_podejrzyj(k, "1\n1\n" + wpisana(JAN), MENU + ILE + POLA + MENU, [&k, &otwarte](pid_t pid) {
            const fs::path folder = fs::canonical(k.praca());
            std::error_code blad;
            for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", blad)) {
                const fs::path cel = fs::read_symlink(fd.path(), blad);
                if (cel == folder || cel == folder / NAZWA_PLIKU)
                    otwarte.push_back(fd.path().filename().string() + " -> " + cel.string());
            }
        });
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(czytaj(k.plik()), rekord(JAN));
    EXPECT_TRUE(otwarte.empty()) << "open at the menu: " << testing::PrintToString(otwarte);
}

} // namespace
