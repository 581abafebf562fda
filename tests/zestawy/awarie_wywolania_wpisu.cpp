// The system calls one appended entry costs are the benchmark's list (bench/wywolania_wpisu.txt),
// call by call, and each line of the list names the rows of tests/wspolne/wywolania.h whose calls they
// are: so that a call gained or lost fails the quick suites, not only the benchmark, naming the file
// to change.

#include "awarie.h"

#include <map>
#include <sstream>

namespace {

using namespace awarie;

const fs::path LISTA = fs::path(KSIAZKA_ZRODLA) / "bench" / "wywolania_wpisu.txt";

// A line of the list: the call's names, how many an entry makes and each piece of the book adds,
// the rows of the call table ("-" for the console's).
struct Pozycja {
    std::vector<std::string> nazwy;
    long na_wpis = 0;
    long na_kawalek = 0;
    std::vector<std::string> wiersze;
};

std::vector<std::string> podziel(const std::string& tekst, char znak)
{
    std::vector<std::string> czesci;
    std::istringstream wejscie(tekst);
    for (std::string czesc; std::getline(wejscie, czesc, znak);)
        czesci.push_back(czesc);
    return czesci;
}

std::vector<Pozycja> lista()
{
    std::istringstream plik(czytaj(LISTA));
    std::vector<Pozycja> wynik;
    for (std::string linia; std::getline(plik, linia);) {
        if (linia.empty() || linia[0] == '#')
            continue;
        std::istringstream pola(linia);
        std::string nazwy;
        std::string wiersze;
        Pozycja p;
        pola >> nazwy >> p.na_wpis >> p.na_kawalek >> wiersze;
        p.nazwy = podziel(nazwy, '|');
        if (wiersze != "-")
            p.wiersze = podziel(wiersze, ',');
        wynik.push_back(p);
    }
    return wynik;
}

// The calls of a run by name, from strace -c's table: its last column is the name, its fourth the
// count (the third where a strace leaves out the time per call).
std::map<std::string, long> policzone(const fs::path& tabela)
{
    std::istringstream plik(czytaj(tabela));
    std::map<std::string, long> wynik;
    for (std::string linia; std::getline(plik, linia);) {
        std::istringstream pola(linia);
        std::vector<std::string> kolumny;
        for (std::string kolumna; pola >> kolumna;)
            kolumny.push_back(kolumna);
        if (kolumny.size() < 5 || kolumny.back() == "total" || kolumny.back() == "syscall" ||
            kolumny[0][0] == '-')
            continue;
        const bool cztery = kolumny[3].find_first_not_of("0123456789") == std::string::npos;
        const std::string& ile = cztery ? kolumny[3] : kolumny[2];
        wynik[kolumny.back()] = std::strtol(ile.c_str(), nullptr, 10);
    }
    return wynik;
}

// The calls of a batch of JAN's entries (none or some) into a book of the given bytes, under strace -c.
std::map<std::string, long> wywolania(const std::string& ksiazka, int wpisow)
{
    const std::string wejscie = "1\n" + std::to_string(wpisow) + "\n" + razy(wpisana(JAN), wpisow) + "4\n";
    const Katalog k;
    zapisz(k.plik(), ksiazka);
    const fs::path tabela = k.sciezka / "tabela";
    Opcje opcje;
    opcje.opakowanie = pod_strace("-c -o '" + tabela.string() + "'");
    const Wynik wynik = uruchom(k, wejscie, opcje);
    EXPECT_EQ(wynik.status, 0);
    return policzone(tabela);
}

// One entry appended to a book of three pieces, against the same run adding none: each call that
// differs is as many as the list says, and each listed one is made as often.
TEST(WywolaniaWpisu, AreTheBenchmarksList)
{
#if !defined(__x86_64__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the list names the system calls of x86_64 with glibc";
#endif
    if (!z_otoczenia("KSIAZKA_PROGRAM").empty())
        GTEST_SKIP() << "the list is this build's own program's: the other builds make other calls "
                        "(libc++'s C library, qemu's ARM names, Wine's), which the census (Spis) matches "
                        "to tests/wspolne/wywolania.h";
    if (strace().empty())
        GTEST_SKIP() << BEZ_STRACE;
#ifdef KSIAZKA_Z_SANITIZERAMI
    GTEST_SKIP() << "the sanitizers' runtime makes calls of its own";
#endif
    constexpr size_t KAWALEK = size_t{64} * 1024;
    std::string ksiazka;
    for (int n = 1; ksiazka.size() <= 2 * KAWALEK; ++n)
        ksiazka += rekord(numer(n));
    const long kawalkow = static_cast<long>((ksiazka.size() + KAWALEK - 1) / KAWALEK);
    const std::map<std::string, long> bez_wpisu = wywolania(ksiazka, 0);
    std::map<std::string, long> wpisu = wywolania(ksiazka, 1);
    ASSERT_FALSE(wpisu.empty()) << "strace -c gave no table";
    for (auto& [nazwa, ile] : wpisu) {
        const auto przed = bez_wpisu.find(nazwa);
        ile -= przed == bez_wpisu.end() ? 0 : przed->second;
    }
    for (const Pozycja& p : lista()) {
        long ile = 0;
        for (const std::string& nazwa : p.nazwy) {
            ile += wpisu[nazwa];
            wpisu.erase(nazwa);
        }
        EXPECT_EQ(ile, p.na_wpis + (p.na_kawalek * kawalkow))
            << p.nazwy[0] << ": an entry makes " << ile << ", bench/wywolania_wpisu.txt lists "
            << p.na_wpis + (p.na_kawalek * kawalkow) << " for a book of " << kawalkow << " pieces";
        for (const std::string& wiersz : p.wiersze) {
            const wywolania::Wywolanie* w = wywolania::o_nazwie(wiersz);
            EXPECT_TRUE(w != nullptr) << "bench/wywolania_wpisu.txt names " << wiersz
                                      << ", which is no row of tests/wspolne/wywolania.h";
            if (w == nullptr)
                continue;
            const bool w_sladzie = std::any_of(p.nazwy.begin(), p.nazwy.end(), [w](const std::string& nazwa) {
                return wywolania::jest_wsrod(w->w_sladzie, nazwa.c_str());
            });
            EXPECT_TRUE(w_sladzie) << "the row " << wiersz
                                   << " of tests/wspolne/wywolania.h has no trace name " << p.nazwy[0]
                                   << ", which bench/wywolania_wpisu.txt says it makes";
        }
    }
    for (const auto& [nazwa, ile] : wpisu)
        EXPECT_EQ(ile, 0) << nazwa << ": an entry makes " << ile
                          << ", not in bench/wywolania_wpisu.txt: add its line there (and its row to "
                             "tests/wspolne/wywolania.h, should it be made on the data file)";
}

} // namespace
