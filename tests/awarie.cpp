// Faults: writes that fail half way, a program killed mid-batch, copies appending
// at once, files cut short or hostile. Each must leave every stored entry intact.

#include "dialog.h"
#include "uruchom.h"
#include "wiersz.h"
#include "wywolania.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <vector>

namespace {

using namespace dialog;

// A test that cannot apply to the Windows build is skipped there, saying why.
#define NIE_NA_WINDOWS(powod)                                                                                \
    if (pod_wine())                                                                                          \
    GTEST_SKIP() << "not on Windows: " << (powod)

const char* const LIMIT_PLIKU =
    "a file size limit (ulimit -f) is a POSIX limit; PelnyDysk fails the write there";

// The faults of tests/zaklocenia.cpp, preloaded into a Linux program: KSIAZKA_ZAKLOCENIA names the
// shim, or else this build's own program gets the one built beside it. Empty where there is none
// (the sanitizers' runtime must come first in the preload list, so that build has none).
std::string biblioteka_zaklocen()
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
std::string zaklocenia()
{
    const std::string biblioteka = biblioteka_zaklocen();
    if (biblioteka.empty())
        return "";
    const std::string przez = z_otoczenia("KSIAZKA_ZAKLOCENIA_PRZEZ");
    return (przez.empty() ? "" : przez + "=") + "LD_PRELOAD=" + biblioteka;
}

// The argument names the variable it declares, so it cannot be in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZE_SHIMEM(shim)                                                                                      \
    NIE_NA_WINDOWS("the fault is preloaded into a Linux program");                                           \
    const std::string shim = zaklocenia();                                                                   \
    if (shim.empty())                                                                                        \
    GTEST_SKIP() << "needs the preloaded faults of tests/zaklocenia.cpp: built for this build's own "        \
                    "program without sanitizers; KSIAZKA_ZAKLOCENIA names them for another"
// NOLINTEND(bugprone-macro-parentheses)

// libc++ hands a record to the C library (KSIAZKA_ZAPIS_PRZEZ_STDIO is set for that build), whose own
// write calls are inside it, out of the preloaded faults' reach.
#define PRZEZ_STDIO()                                                                                        \
    if (!z_otoczenia("KSIAZKA_ZAPIS_PRZEZ_STDIO").empty())                                                   \
    GTEST_SKIP() << "the C library writes this program's records with calls of its own, which the "          \
                    "preloaded faults cannot reach"

// Records 1 to n of numbered entries, as the file holds them.
std::string rekordy_numerowane(int n) { return powtorz(rekord, 1, n); }

// The text without the line end after its last line, as Notepad saves a file.
std::string bez_konca_linii(const std::string& tekst)
{
    return tekst.substr(0, tekst.find_last_not_of("\r\n") + 1);
}

// The program is killed while a long batch streams in through a pipe: after a number of
// records, of short entries or of ones with a first name of several kilobytes.
struct Zabicie {
    std::string nazwa;
    int po_ilu;
    size_t dlugosc_imienia;
};

KSIAZKA_WIERSZ(Zabicie)

class Zabity : public testing::TestWithParam<Zabicie> {};

TEST_P(Zabity, FileHoldsOnlyWholeRecords)
{
    const Zabicie& z = GetParam();
    const int po_ilu = z.po_ilu;
    const std::string dopelnienie(z.dlugosc_imienia, 'x');
    auto osoba = [&dopelnienie](int n) {
        Osoba o = numer(n);
        o.imie += dopelnienie;
        return o;
    };
    (void)signal(SIGPIPE, SIG_IGN);
    const Katalog k;
    int wejscie = -1;
    const pid_t pid = start_z_rury(k, &wejscie);

    constexpr int PARTIA = 100000;
    std::thread pisarz([fd = wejscie, &osoba] {
        std::string porcja = "1\n" + std::to_string(PARTIA) + "\n";
        for (int n = 1; n <= PARTIA; ++n) {
            porcja += wpisana(osoba(n));
            if (n % 7 != 0)
                continue;
            if (write(fd, porcja.data(), porcja.size()) != static_cast<ssize_t>(porcja.size()))
                return;
            porcja.clear();
        }
    });

    // Watched by its size, so that the look costs the same however fast the file grows.
    std::uintmax_t pierwsze = 0;
    for (int n = 1; n <= po_ilu; ++n)
        pierwsze += linie(rekord(osoba(n))).size();
    auto rozmiar = [&k] {
        std::error_code blad;
        const std::uintmax_t bajty = fs::file_size(k.plik(), blad);
        return blad ? 0 : bajty;
    };
    const std::string blad = czekaj_az(pid, [&rozmiar, pierwsze] { return rozmiar() >= pierwsze; });
    zabij(pid);
    close(wejscie);
    pisarz.join();
    ASSERT_EQ(blad, "") << "before the kill, having saved " << rozmiar() << " bytes";

    // Whole records from the first, then what is left. Linux checks for a kill between the pages
    // of one write, so the rest may be the start of the next record cut at a page boundary of
    // the file; libc++ hands a record to the C library, whose buffer is a page, so there it may
    // also be cut a page into the record. A cut anywhere else is the program's.
    const std::string plik = czytaj(k.plik());
    size_t cale = 0;
    int rekordow = 0;
    std::string nastepny; // the first record that is not whole in the file
    for (;; ++rekordow) {
        nastepny = linie(rekord(osoba(rekordow + 1)));
        if (plik.compare(cale, nastepny.size(), nastepny) != 0)
            break;
        cale += nastepny.size();
    }
    ASSERT_GE(rekordow, po_ilu);
    const std::string reszta = plik.substr(cale);
    constexpr size_t STRONA = 4096;
    const bool na_granicy_strony = plik.size() % STRONA == 0 || reszta.size() % STRONA == 0;
    EXPECT_TRUE(reszta.empty() || (nastepny.compare(0, reszta.size(), reszta) == 0 && na_granicy_strony))
        << "after " << rekordow << " whole records, " << reszta.size() << " bytes that are no whole record";
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Zabity,
                         testing::Values(Zabicie{"po_1_rekordach", 1, 0}, Zabicie{"po_37_rekordach", 37, 0},
                                         Zabicie{"po_400_rekordach", 400, 0},
                                         Zabicie{"dlugie_po_20_rekordach", 20, 5000}),
                         NazwaWiersza());

// Several copies add their batches into one file at the same moment: short records, long ones
// (a record split in several writes would interleave), and long ones into a file whose last line
// end is missing (the look at the last byte must not race with another copy's append).
struct Kopie {
    const char* nazwa;
    int kopie;
    int wpisy;
    size_t dlugosc_imienia;
    bool bez_konca_linii; // the file starts as one record without its last line end
};

KSIAZKA_WIERSZ(Kopie)

class Rownoczesnie : public testing::TestWithParam<Kopie> {};

TEST_P(Rownoczesnie, EveryRecordWhole)
{
    const Kopie& p = GetParam();
    const Katalog k;
    const std::string dopelnienie(p.dlugosc_imienia, 'x');
    auto osoba = [&dopelnienie](int kopia, int n) {
        const std::string s = std::to_string(kopia) + "_" + std::to_string(n);
        return Osoba{"I" + s + dopelnienie, "N" + s,           "U" + s,
                     std::to_string(kopia), std::to_string(n), std::to_string((kopia * 100000) + n)};
    };
    const std::string przed = p.bez_konca_linii ? linie("A\nB\nC\n1\n2\n3") : "";
    zapisz(k.plik(), przed);

    std::vector<pid_t> kopie;
    std::vector<fs::path> wyjscia;
    for (int kopia = 0; kopia < p.kopie; ++kopia) {
        std::string wejscie = "1\n" + std::to_string(p.wpisy) + "\n";
        for (int n = 0; n < p.wpisy; ++n)
            wejscie += wpisana(osoba(kopia, n));
        wejscie += "4\n";
        const fs::path plik_wejscia = k.sciezka / ("wejscie" + std::to_string(kopia));
        wyjscia.push_back(k.sciezka / ("wyjscie" + std::to_string(kopia)));
        zapisz(plik_wejscia, wejscie);
        const int we = open(plik_wejscia.c_str(), O_RDONLY | O_CLOEXEC);
        const int wy = open(wyjscia.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        kopie.push_back(start(k, we, wy));
        close(we);
        close(wy);
    }
    // While one copy waits for the lock another holds it, so only all of them asleep is a hang.
    Zawieszenie zawieszenie{kopie, std::nullopt};
    std::string zawieszone;
    auto zakonczone = [&kopie] {
        return std::all_of(kopie.begin(), kopie.end(),
                           [](pid_t kopia) { return zakonczony(kopia).has_value(); });
    };
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (!zakonczone() && (zawieszone = zawieszenie.sprawdz()).empty() &&
           std::chrono::steady_clock::now() < koniec)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(zawieszone, "") << "every copy waits";
    for (int kopia = 0; kopia < p.kopie; ++kopia) {
        EXPECT_EQ(
            czekaj(kopie[kopia], zawieszone.empty() ? std::chrono::seconds(1) : std::chrono::seconds(0)), 0);
        EXPECT_TRUE(czytaj(wyjscia[kopia]) == linie(MENU + ILE + razy(POLA, p.wpisy) + MENU));
    }

    const std::string plik = czytaj(k.plik());
    const std::string poczatek = p.bez_konca_linii ? przed + linie("\n") : "";
    ASSERT_TRUE(plik.compare(0, poczatek.size(), poczatek) == 0) << "the first line end is not added once";
    std::istringstream reszta(plik.substr(poczatek.size()));
    std::map<int, int> nastepny; // the next entry number expected from each copy
    std::string linia;
    int rekordow = 0;
    while (std::getline(reszta, linia)) {
        // The record as read, its six lines with their line ends; lines 4 and 5 name its copy and number.
        std::string przeczytany = linia + "\n";
        std::string pola[6] = {linia};
        for (int l = 1; l < 6; ++l) {
            ASSERT_TRUE(std::getline(reszta, pola[l])) << "the file ends inside a record";
            przeczytany += pola[l] + "\n";
        }
        const int kopia = static_cast<int>(std::strtol(pola[3].c_str(), nullptr, 10));
        const int n = static_cast<int>(std::strtol(pola[4].c_str(), nullptr, 10));
        ASSERT_TRUE(linie(rekord(osoba(kopia, n))) == przeczytany)
            << "record " << rekordow << " is split or interleaved";
        EXPECT_EQ(n, nastepny[kopia]++) << "copy " << kopia << " out of order";
        ++rekordow;
    }
    EXPECT_EQ(rekordow, p.kopie * p.wpisy);
    for (int kopia = 0; kopia < p.kopie; ++kopia)
        EXPECT_EQ(nastepny[kopia], p.wpisy);
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Rownoczesnie,
                         testing::Values(Kopie{"osiem_kopii", 8, 500, 0, false},
                                         Kopie{"dwie_po_3000", 2, 3000, 0, false},
                                         Kopie{"dlugie_rekordy", 6, 200, 9000, false},
                                         Kopie{"dlugie_bez_konca_linii", 4, 60, 9000, true}),
                         NazwaWiersza());

// A file cut at every byte of its last record, with LF and with CR LF line ends.
struct Styl {
    std::string nazwa;
    bool crlf;
};

KSIAZKA_WIERSZ(Styl)

class Uciety : public testing::TestWithParam<Styl> {};

TEST_P(Uciety, EarlierRecordsLoadAndTheCutOneOnlyWhenComplete)
{
    const Styl& styl = GetParam();
    const auto jak = styl.crlf ? rekord_crlf : rekord;
    const std::string wczesniej = jak(JAN) + jak(EWA);
    const std::string caly = wczesniej + jak(ANNA);
    // Where the cut record's telephone begins: before its own digits and the last line end.
    const size_t koniec_linii = jak(Osoba{}).size() / 6;
    const size_t telefon_od = caly.size() - ANNA.telefon.size() - koniec_linii;
    for (size_t ciecie = wczesniej.size(); ciecie <= caly.size(); ++ciecie) {
        SCOPED_TRACE("cut after byte " + std::to_string(ciecie));
        const Katalog k;
        zapisz(k.plik(), caly.substr(0, ciecie));

        // The last record counts once its telephone, its sixth line, has begun, with the digits so far.
        const bool caly_rekord = ciecie > telefon_od;
        Osoba ucieta = ANNA;
        if (caly_rekord)
            ucieta.telefon = caly.substr(telefon_od, std::min(ciecie - telefon_od, ANNA.telefon.size()));

        const Wynik wynik = uruchom(k, "3\n2\n3\n4\n");
        EXPECT_EQ(wynik.status, 0);
        EXPECT_EQ(wynik.wyjscie, linie(MENU + lista(JAN) + lista(EWA) + (caly_rekord ? lista(ucieta) : "") +
                                       MENU + NR + (caly_rekord ? pokaz(ucieta) : BRAK) + MENU));
        EXPECT_EQ(czytaj(k.plik()), caly.substr(0, ciecie));
    }
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Uciety, testing::Values(Styl{"lf", false}, Styl{"crlf", true}),
                         NazwaWiersza());

// A file that ends in a partial record: a kill or a power cut during an append, a line taken out
// by hand, a Ctrl+Z glued to the last line. The partial record shows as an entry of its own, its
// missing lines empty, and the entries added after it each land in a slot of their own.
struct Ogon {
    std::string nazwa;
    std::string przed;   // the file before, in its own line ends
    Osoba pokazana;      // how the partial record shows, completed
    long zabity_po = -1; // instead: the file is what a run killed this many bytes into a record left
};

KSIAZKA_WIERSZ(Ogon)

// The record that is cut, its lines long enough to be cut inside.
const Osoba KRZYSZTOF{"Krzysztof", "Brzeczyszczykiewicz", "Chrzaszczyzewoszyce", "123", "45", "500000003"};

// The first `cale` fields of an entry whole, then `znakow` characters of the next, the rest empty.
Osoba poczatek_osoby(const Osoba& o, int cale, size_t znakow)
{
    std::string pola[] = {o.imie, o.nazwisko, o.ulica, o.dom, o.lokal, o.telefon};
    for (int n = cale; n < 6; ++n)
        pola[n] = n == cale ? pola[n].substr(0, znakow) : "";
    for (int n = 3; n < 6; ++n)
        if (pola[n].empty())
            pola[n] = "0";
    return {pola[0], pola[1], pola[2], pola[3], pola[4], pola[5]};
}

std::vector<Ogon> ogony()
{
    std::vector<Ogon> wynik;
    const std::string nazwy[] = {"imienia", "nazwiska", "ulicy", "domu", "lokalu", "telefonu"};
    for (const bool crlf : {false, true}) {
        const auto jak = crlf ? rekord_crlf : rekord;
        const std::string koniec = crlf ? "\r\n" : "\n";
        const std::string styl = crlf ? "_crlf" : "";
        const std::string caly = jak(KRZYSZTOF);
        std::string linie_rekordu[6];
        std::istringstream czytane(rekord(KRZYSZTOF));
        for (std::string& linia : linie_rekordu)
            std::getline(czytane, linia);
        // One byte into the first name, as a crash right after the write began leaves it: no Ctrl+Z,
        // so it is a line of its own, which the next entry must not be glued to.
        wynik.push_back(
            {"jeden_bajt_imienia" + styl, jak(EWA) + caly.substr(0, 1), poczatek_osoby(KRZYSZTOF, 0, 1)});
        size_t od = 0;
        for (int n = 0; n < 6; ++n) {
            const size_t pol = linie_rekordu[n].size() / 2;
            wynik.push_back({"w_linii_" + nazwy[n] + styl, jak(EWA) + caly.substr(0, od + pol),
                             poczatek_osoby(KRZYSZTOF, n, pol)});
            // A Ctrl+Z glued to the cut line is part of that line: a text keeps it, a number stops
            // before it.
            Osoba z_ctrl_z = poczatek_osoby(KRZYSZTOF, n, pol);
            std::string* pola_tekstu[] = {&z_ctrl_z.imie, &z_ctrl_z.nazwisko, &z_ctrl_z.ulica};
            if (n < 3)
                *pola_tekstu[n] += "\x1a";
            wynik.push_back({"ctrl_z_w_linii_" + nazwy[n] + styl,
                             jak(EWA) + caly.substr(0, od + pol) + "\x1a", z_ctrl_z});
            od += linie_rekordu[n].size() + koniec.size();
            if (n < 5) {
                wynik.push_back({"po_linii_" + nazwy[n] + styl, jak(EWA) + caly.substr(0, od),
                                 poczatek_osoby(KRZYSZTOF, n + 1, 0)});
                // A lone Ctrl+Z after a line end is no line, and shows nowhere.
                wynik.push_back({"sam_ctrl_z_po_linii_" + nazwy[n] + styl,
                                 jak(EWA) + caly.substr(0, od) + "\x1a",
                                 poczatek_osoby(KRZYSZTOF, n + 1, 0)});
            }
        }
        // Between the CR and the LF of the third line's end, and of the first: a CR is no line end.
        // The Windows build ends that line with a CR LF of its own, so there the line keeps the
        // first CR.
        if (crlf) {
            Osoba pokazana = poczatek_osoby(KRZYSZTOF, 3, 0);
            if (pod_wine())
                pokazana.ulica += "\r";
            wynik.push_back(
                {"miedzy_cr_i_lf", jak(EWA) + caly.substr(0, caly.find("\r\n123") + 1), pokazana});
            Osoba imie = poczatek_osoby(KRZYSZTOF, 1, 0);
            if (pod_wine())
                imie.imie += "\r";
            wynik.push_back({"miedzy_cr_i_lf_imienia", jak(EWA) + KRZYSZTOF.imie + "\r", imie});
        }
        // A Ctrl+Z glued to the telephone, with no line end, as old DOS tools leave a file.
        wynik.push_back({"ctrl_z_po_telefonie" + styl,
                         jak(EWA) + caly.substr(0, caly.size() - koniec.size()) + "\x1a", KRZYSZTOF});
        // The street's line taken out by hand: the lines after it move up.
        std::string bez_ulicy = caly;
        bez_ulicy.erase(caly.find(KRZYSZTOF.ulica), KRZYSZTOF.ulica.size() + koniec.size());
        wynik.push_back({"usunieta_linia" + styl,
                         jak(EWA) + bez_ulicy,
                         {"Krzysztof", "Brzeczyszczykiewicz", "123", "45", "500000003", "0"}});
    }
    // A run killed in its write, at a byte of the surname (the preloaded faults stop the write there).
    wynik.push_back({"zabity_w_zapisie", "", poczatek_osoby(KRZYSZTOF, 1, 5), 10 + 5});
    return wynik;
}

class NiepelnyRekord : public testing::TestWithParam<Ogon> {};

TEST_P(NiepelnyRekord, IsCompletedAndTheNextEntriesLandInSlotsOfTheirOwn)
{
    const Ogon& o = GetParam();
    const Katalog k;
    std::string przed = o.przed;
    if (o.zabity_po >= 0) {
        ZE_SHIMEM(shim);
        PRZEZ_STDIO();
        zapisz(k.plik(), rekord(EWA));
        Opcje opcje;
        opcje.otoczenie = {shim, "KSIAZKA_AWARIA=write:SIGKILL:" + std::to_string(o.zabity_po) + "@1"};
        EXPECT_EQ(uruchom(k, "1\n1\n" + wpisana(KRZYSZTOF), opcje).status, -1) << "the run was not killed";
        przed = rekord(EWA) + rekord(KRZYSZTOF).substr(0, static_cast<size_t>(o.zabity_po));
        ASSERT_EQ(czytaj(k.plik()), przed) << "the killed run left another file";
    } else {
        zapisz(k.plik(), przed);
    }
    const Wynik wynik = uruchom(k, "1\n2\n" + wpisana(JAN) + wpisana(ANNA) + "3\n2\n2\n4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, linie(MENU + ILE + POLA + POLA + MENU + lista(EWA) + lista(o.pokazana) +
                                   lista(JAN) + lista(ANNA) + MENU + NR + pokaz(o.pokazana) + MENU));
    // What was there stays byte for byte; only line ends go between it and the new records.
    const std::string plik = czytaj(k.plik());
    const std::string nowe = linie(rekord(JAN) + rekord(ANNA));
    ASSERT_GE(plik.size(), przed.size() + nowe.size());
    EXPECT_TRUE(plik.compare(0, przed.size(), przed) == 0) << "what was stored is changed";
    EXPECT_TRUE(plik.compare(plik.size() - nowe.size(), nowe.size(), nowe) == 0) << plik;
    const std::string miedzy = plik.substr(przed.size(), plik.size() - przed.size() - nowe.size());
    const std::string koniec = linie("\n");
    for (size_t n = 0; n < miedzy.size(); n += koniec.size())
        EXPECT_EQ(miedzy.substr(n, koniec.size()), koniec) << "more than line ends before the new records";
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, NiepelnyRekord, testing::ValuesIn(ogony()), NazwaWiersza());

// A book larger than the piece an append reads at a time (64 KiB), whose end lies across the
// boundary of two pieces: what follows the last line end, and the kind of the last byte, must
// carry from one piece to the next, and every line end of a piece full of them must count. The
// file must hold the book, then exactly the line ends given, then the new record.
struct DuzaKsiazka {
    std::string nazwa;
    std::string przed;           // the book before, in LF line ends
    size_t konce_przed_rekordem; // the line ends that complete the last record before the new one
};

KSIAZKA_WIERSZ(DuzaKsiazka)

constexpr size_t KAWALEK = size_t{64} * 1024;

// Whole records of numbered entries, the last one's first name as long as it takes for them to end
// at byte `koniec`.
std::string ksiazka_do(size_t koniec)
{
    std::string wynik;
    int n = 1;
    while (wynik.size() + 2 * rekord(numer(n)).size() < koniec)
        wynik += rekord(numer(n++));
    Osoba ostatnia = numer(n);
    ostatnia.imie += std::string(koniec - wynik.size() - rekord(ostatnia).size(), 'x');
    return wynik + rekord(ostatnia);
}

std::vector<DuzaKsiazka> duze_ksiazki()
{
    const std::string imie = KRZYSZTOF.imie + "\n";
    const std::string nazwisko = KRZYSZTOF.nazwisko;
    return {
        // The surname begins in the first piece and ends in the second, without its line end: one
        // line end for it, four empty lines.
        {"duza_linia_przez_granice", ksiazka_do(KAWALEK - imie.size() - 4) + imie + nazwisko, 5},
        // The surname fills the first piece to its end; the second holds a Ctrl+Z glued to it.
        {"duza_ctrl_z_przyklejony_w_drugim_kawalku",
         ksiazka_do(KAWALEK - imie.size() - nazwisko.size()) + imie + nazwisko + "\x1a", 5},
        // The same on a record's first line, the one place where a glued Ctrl+Z taken for a lone
        // one changes what goes before the record: its line end and five empty lines, not nothing.
        {"duza_imie_z_ctrl_z_przez_granice",
         ksiazka_do(KAWALEK - KRZYSZTOF.imie.size()) + KRZYSZTOF.imie + "\x1a", 6},
        // The first piece ends in the surname's line end; a lone Ctrl+Z in the second is no line.
        {"duza_sam_ctrl_z_w_drugim_kawalku",
         ksiazka_do(KAWALEK - imie.size() - nazwisko.size() - 1) + imie + nazwisko + "\n\x1a", 4},
        // Whole records filling the first piece, then a lone Ctrl+Z: nothing to complete.
        {"duza_sam_ctrl_z_po_rekordach", ksiazka_do(KAWALEK) + "\x1a", 0},
        // The first piece ends in a record's last line end; the second is a first name cut short.
        {"duza_imie_w_drugim_kawalku", ksiazka_do(KAWALEK) + "Krz", 6},
        // Empty lines only, past one piece: 66,001 of them, whole records and a first line; five more
        // make its record whole. A count that wrapped at 256 in a block or a piece would be off by
        // a number of lines that is no multiple of six.
        {"duza_same_konce_linii", std::string(66001, '\n'), 5},
    };
}

class DuzeKsiazki : public testing::TestWithParam<DuzaKsiazka> {};

TEST_P(DuzeKsiazki, LastRecordIsCompletedAcrossPieces)
{
    const DuzaKsiazka& d = GetParam();
    ASSERT_GT(d.przed.size(), KAWALEK) << "the row's book fits in one piece";
    const Katalog k;
    zapisz(k.plik(), d.przed);
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, linie(MENU + ILE + POLA + MENU));
    EXPECT_TRUE(bajt_w_bajt(czytaj(k.plik()),
                            d.przed + linie(std::string(d.konce_przed_rekordem, '\n') + rekord(JAN))));
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, DuzeKsiazki, testing::ValuesIn(duze_ksiazki()), NazwaWiersza());

// Twenty records, then 64 GiB of NUL bytes (a sparse file): a load that read past the
// table would hold one enormous line in memory and never return.
TEST(Wrogie, HugeFileBeyondTheTable)
{
    // The program's own peak (VmHWM), read while it waits for its last reply: the same listing
    // of twenty records, without and with the tail.
    auto szczyt_kib = [](bool z_ogonem, const std::string& wyjscie) {
        const Katalog k;
        zapisz(k.plik(), rekordy_numerowane(20));
        if (z_ogonem)
            fs::resize_file(k.plik(), std::uintmax_t{64} << 30);
        long szczyt = -1;
        const Wynik wynik = uruchom_i_podejrzyj(
            k, "3\n2\n20\n", wyjscie, [&szczyt](pid_t pid) { szczyt = z_proc(pid, "status", "VmHWM:"); });
        EXPECT_EQ(wynik.status, 0);
        EXPECT_EQ(wynik.wyjscie, wyjscie);
        return szczyt;
    };
    const std::string bez_ogona = linie(MENU + powtorz(lista, 1, 20) + MENU + NR + pokaz(numer(20)) + MENU);
    const std::string z_ogonem =
        linie(MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU + NR + pokaz(numer(20)) + MENU);
    const long bez = szczyt_kib(false, bez_ogona);
    const long z = szczyt_kib(true, z_ogonem);
    ASSERT_GT(bez, 0);
    ASSERT_GT(z, 0);
    // The output alone would not show it: a line read past the table fails quietly once memory runs out.
    EXPECT_LT(z - bez, 1024) << "the tail took " << z - bez
                             << " KiB: the load read past the twentieth record";
}

// A book past 2 GiB, which a 32-bit system's file offsets reach only when the program asks for
// 64-bit ones: twenty records, then a sparse hole of NUL bytes, one line without its end. The
// entry goes after that line's end and the empty lines that complete its record.
TEST(Wrogie, EntryAppendedPastTwoGiB)
{
    const Katalog k;
    zapisz(k.plik(), rekordy_numerowane(20));
    const std::uintmax_t rozmiar = (std::uintmax_t{2} << 30) + 4096;
    fs::resize_file(k.plik(), rozmiar);
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, linie(MENU + ILE + POLA + MENU));
    const std::string dopisane = linie(std::string(6, '\n') + rekord(JAN));
    ASSERT_EQ(fs::file_size(k.plik()), rozmiar + dopisane.size());
    std::ifstream plik(k.plik(), std::ios::binary);
    plik.seekg(static_cast<std::streamoff>(rozmiar));
    std::string koniec(dopisane.size(), '\0');
    plik.read(koniec.data(), static_cast<std::streamsize>(koniec.size()));
    EXPECT_EQ(koniec, dopisane);
}

// strace, to watch the program's calls: KSIAZKA_STRACE, or the one found when this build was
// configured; empty where there is none.
std::string strace()
{
#ifdef KSIAZKA_DOMYSLNY_STRACE
    return z_otoczenia("KSIAZKA_STRACE", KSIAZKA_DOMYSLNY_STRACE);
#else
    return z_otoczenia("KSIAZKA_STRACE");
#endif
}

// Waits until the program is held just before its cut-back (KSIAZKA_PRZED_CIECIEM: the FIFO opens
// once the program waits at it, its write failed); gives the FIFO's end, whose close lets it go
// on, or -1, the test failed saying why.
int przed_cieciem(pid_t pid, const fs::path& fifo)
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

// The failed-save family: a write, a close or a sync that fails must leave the file as it was,
// with the message, the failed write never sent again; a filesystem that has no locks or no sync
// for folders (a network share) must keep the entry, without a word. How it fails is a column:
// - the filesystem's answer to one call of an append, planted by the preloaded faults;
// - a write cut by a file size limit, which brings its signal;
// - a real disk that fills up (a small filesystem of the run's own), as users meet it, and the one
//   fault that reaches the .exe's writes under Wine.
enum class Przed : std::uint8_t {
    rekord,    // the data file holds one record
    brak,      // no data file, so that the folder is synced too
    bez_konca, // one record without its last line end, as Notepad saves a file
};

// How a row's save fails.
enum class Jak : std::uint8_t {
    zaklocenie,  // the preloaded faults answer one call as the row says (KSIAZKA_AWARIA)
    limit_pliku, // a file size limit cuts the write, with its signal at the default
    maly_dysk,   // the working folder is a small filesystem that fills up
};

// A row, built as a sentence: a fault (zaklocenie, limit, na_malym_dysku), then what differs from
// the defaults: the file before (z_plikiem), the batch (partia), which of its entries are kept
// (zapisuje), what the file holds when the program is held at its cut-back (przy_cieciu).
struct Odpowiedz {
    std::string nazwa;
    Jak jak = Jak::zaklocenie;
    std::string awaria; // KSIAZKA_AWARIA for tests/zaklocenia.cpp
    long ponad = 0;     // the bytes the file may grow by under the size limit
    size_t dysk = 0;    // the size of the small disk the file is on
    Przed przed = Przed::rekord;
    Osoba zapisana = ANNA; // the record the file holds before
    std::vector<Osoba> partia = {JAN, EWA};
    std::vector<bool> zapisane; // whether each entry of the batch is kept
    // The data file's bytes at the moment of the cut-back, past those it had: the test holds the
    // program there. Empty: not looked at.
    std::optional<std::string> przy_cieciu = std::nullopt;
    // Under Wine, where strace plays the preload's part: the calls it watches on the data file, the
    // injection, and whether the call is made by the wineserver (the opens and locks it makes for
    // the program, in a server of the run's own) rather than by Wine's process. None: the row is
    // Linux's alone.
    struct PodWine {
        std::string wywolania;
        std::string wstrzykniecie;
        bool w_serwerze = false;
    };
    std::optional<PodWine> wine = std::nullopt;

    Odpowiedz z_plikiem(Przed jaki, const Osoba& rekord_przed = ANNA) const
    {
        Odpowiedz o = *this;
        o.przed = jaki;
        o.zapisana = rekord_przed;
        return o;
    }
    Odpowiedz z_partia(const std::vector<Osoba>& wpisy) const
    {
        Odpowiedz o = *this;
        o.partia = wpisy;
        return o;
    }
    Odpowiedz zapisuje(const std::vector<bool>& ktore) const
    {
        Odpowiedz o = *this;
        o.zapisane = ktore;
        return o;
    }
    Odpowiedz przy_cieciu_dopisane(const std::string& bajty) const
    {
        Odpowiedz o = *this;
        o.przy_cieciu = bajty;
        return o;
    }
    Odpowiedz pod_wine(const std::string& wywolania, const std::string& wstrzykniecie) const
    {
        Odpowiedz o = *this;
        o.wine = PodWine{wywolania, wstrzykniecie, false};
        return o;
    }
    Odpowiedz w_serwerze_wine(const std::string& wywolania, const std::string& wstrzykniecie) const
    {
        Odpowiedz o = *this;
        o.wine = PodWine{wywolania, wstrzykniecie, true};
        return o;
    }
};

Odpowiedz zaklocenie(const std::string& nazwa, const std::string& awaria)
{
    Odpowiedz o;
    o.nazwa = nazwa;
    o.awaria = awaria;
    return o;
}

Odpowiedz limit(const std::string& nazwa, long ponad)
{
    Odpowiedz o;
    o.nazwa = nazwa;
    o.jak = Jak::limit_pliku;
    o.ponad = ponad;
    return o;
}

Odpowiedz na_malym_dysku(const std::string& nazwa, size_t bajty)
{
    Odpowiedz o;
    o.nazwa = nazwa;
    o.jak = Jak::maly_dysk;
    o.dysk = bajty;
    return o;
}

KSIAZKA_WIERSZ(Odpowiedz)

class Odpowiedzi : public testing::TestWithParam<Odpowiedz> {};

// strace as the .exe's fault, watching the given calls (filtered in the kernel, --seccomp-bpf, so
// that the rest go at full speed) on the data file alone (-P, its absolute name).
std::string strace_na_pliku(const Katalog& k, const std::string& wywolania, const std::string& reszta)
{
    return "'" + strace() + "' -f -qq --seccomp-bpf -e signal=none -e trace=" + wywolania + " -P '" +
           k.plik().string() + "' " + reszta;
}

// strace as a row's fault under Wine, also on the name through Wine's drive Z:, by which the
// server opens the data file.
std::string wstrzykniecie_pod_wine(const Katalog& k, const Odpowiedz::PodWine& w)
{
    const char* prefiks = std::getenv("WINEPREFIX");
    return strace_na_pliku(k, w.wywolania,
                           "-P '" + std::string(prefiks != nullptr ? prefiks : "") + "/dosdevices/z:" +
                               k.plik().string() + "' -o /dev/null -e inject=" + w.wstrzykniecie);
}

TEST_P(Odpowiedzi, FileAsBeforeWithTheMessageOrTheEntryKept)
{
    const Odpowiedz& o = GetParam();
    Opcje opcje;
    switch (o.jak) {
    case Jak::maly_dysk:
        if (const std::string powod = mozna_maly_dysk(); !powod.empty())
            GTEST_SKIP() << "cannot mount a small disk: " << powod;
        break;
    case Jak::limit_pliku: NIE_NA_WINDOWS(LIMIT_PLIKU); break;
    case Jak::zaklocenie:
        if (pod_wine()) {
            if (!o.wine)
                GTEST_SKIP() << "no such fault under Wine: its call is Wine's, answered otherwise";
            if (strace().empty())
                GTEST_SKIP() << "needs strace (apt-get install strace) for the .exe";
            if (const std::string powod = mozna_maly_dysk(); o.wine->w_serwerze && !powod.empty())
                GTEST_SKIP() << "cannot give the run a wineserver of its own: " << powod;
            break;
        }
        ZE_SHIMEM(shim);
        opcje.otoczenie = {shim, "KSIAZKA_AWARIA=" + o.awaria};
        if (o.awaria.rfind("write:", 0) == 0)
            PRZEZ_STDIO();
        break;
    }
    const Katalog k;
    if (o.jak == Jak::zaklocenie && pod_wine() && o.wine.has_value()) {
        const Odpowiedz::PodWine& wine = *o.wine;
        (wine.w_serwerze ? opcje.serwer_wine : opcje.opakowanie) = wstrzykniecie_pod_wine(k, wine);
    }
    std::string przed = o.przed == Przed::brak ? "" : linie(rekord(o.zapisana));
    if (o.przed == Przed::bez_konca)
        przed = bez_konca_linii(przed);
    if (o.jak == Jak::maly_dysk) {
        opcje.maly_dysk = o.dysk;
        opcje.na_dysku = przed;
    } else if (o.przed != Przed::brak) {
        zapisz(k.plik(), przed);
    }
    if (o.jak == Jak::limit_pliku)
        opcje.limit_pliku = przed.size() + static_cast<rlim_t>(o.ponad);
    const fs::path fifo = k.sciezka / "przed_cieciem";
    if (o.przy_cieciu) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        opcje.otoczenie.push_back("KSIAZKA_PRZED_CIECIEM=" + fifo.string());
    }
    std::string wejscie = "1\n" + std::to_string(o.partia.size()) + "\n";
    for (const Osoba& osoba : o.partia)
        wejscie += wpisana(osoba);
    Rozmowa rozmowa(k, opcje);
    ASSERT_TRUE(rozmowa.pisz(wejscie + "3\n4\n"));
    if (o.przy_cieciu) {
        const int wstrzymany = przed_cieciem(rozmowa.pid, fifo);
        ASSERT_GE(wstrzymany, 0);
        EXPECT_TRUE(czytaj(k.plik()) == przed + *o.przy_cieciu)
            << "before the cut-back the file holds " << czytaj(k.plik()).size() - przed.size()
            << " bytes more: the failed write was sent again";
        close(wstrzymany);
    }
    EXPECT_EQ(rozmowa.zakoncz(), 0);
    std::string po = przed;
    std::string pokazane = o.przed == Przed::brak ? "" : lista(o.zapisana);
    std::string wyjscie = MENU + ILE;
    for (size_t n = 0; n < o.partia.size(); ++n) {
        wyjscie += POLA + (o.zapisane[n] ? "" : NIE_ZAPISZE);
        if (!o.zapisane[n])
            continue;
        // A missing last line end goes in before the first record kept.
        po += (po.empty() || po.back() == '\n' ? "" : linie("\n")) + linie(rekord(o.partia[n]));
        pokazane += lista(o.partia[n]);
    }
    EXPECT_TRUE(rozmowa.wyjscie == linie(wyjscie + MENU + pokazane + MENU)) << rozmowa.wyjscie;
    if (o.jak == Jak::maly_dysk) {
        EXPECT_TRUE(czytaj(po_malym_dysku(k)) == po) << "the file on the full disk is not as expected";
        EXPECT_FALSE(fs::exists(k.plik())) << "the run wrote to the folder under the small disk";
    } else {
        EXPECT_TRUE(czytaj(k.plik()) == po) << "the file holds " << czytaj(k.plik());
    }
}

const size_t JAN_DLUGOSC = rekord(JAN).size();

// A write that fails having put this many bytes in the file, each time.
std::string ucieta_po(size_t bajty) { return "write:ENOSPC:" + std::to_string(bajty); }

// An entry whose record takes exactly the given number of bytes in the build's line ends.
Osoba o_dlugosci(size_t bajty)
{
    Osoba o{"", "B", "C", "1", "2", "3"};
    o.imie.assign(bajty - linie(rekord(o)).size(), 'x');
    return o;
}

// Full disks of this many bytes.
const size_t DYSK = 8192;

INSTANTIATE_TEST_SUITE_P(
    Ksiazka, Odpowiedzi,
    testing::Values(
        // A failed save: the file as before, with the message.
        zaklocenie("zapis_eio", "write:EIO").zapisuje({false, false}),
        zaklocenie("zapis_ucinany_bez_miejsca", "write:ENOSPC:10").zapisuje({false, false}),
        zaklocenie("zamkniecie_eio", "fclose:EIO").zapisuje({false, false}),
        // Wine makes FlushFileBuffers an fsync of the Unix file.
        zaklocenie("synchronizacja_eio", "fdatasync:EIO")
            .zapisuje({false, false})
            .pod_wine("fsync,fdatasync", "fsync,fdatasync:error=EIO"),
        zaklocenie("synchronizacja_nowego_eio", "fdatasync:EIO")
            .z_plikiem(Przed::brak)
            .zapisuje({false, false})
            .pod_wine("fsync,fdatasync", "fsync,fdatasync:error=EIO"),
        // An open that fails otherwise than for want of the right to read: no open for writing
        // alone is tried, which would append the entry uncounted, glued to a last line without its
        // end. Wine's server makes the opens, the listing's too, which must not fail.
        zaklocenie("otwarcie_eio", "open:EIO@1")
            .z_plikiem(Przed::bez_konca)
            .z_partia({JAN})
            .zapisuje({false})
            .w_serwerze_wine("openat", "openat:error=EIO:when=1"),
        zaklocenie("synchronizacja_folderu_eio", "fsync_folderu:EIO")
            .z_plikiem(Przed::brak)
            .zapisuje({false, false}),
        zaklocenie("zamek_ebadf", "flock:EBADF").zapisuje({false, false}),
        zaklocenie("zamek_ewouldblock", "flock:EWOULDBLOCK").zapisuje({false, false}),
        // A lock that fails for real beside the answers that mean "no locks here" below. Wine's
        // server locks with fcntl and takes its EIO for a filesystem without locks, as the program
        // takes ENOLCK; it passes EDEADLK on as a failure.
        zaklocenie("zamek_eio", "flock:EIO")
            .zapisuje({false, false})
            .w_serwerze_wine("fcntl", "fcntl:error=EDEADLK"),
        // A write cut short at each kind of place in its record: nothing of it is left behind.
        zaklocenie("zapis_uciety_po_bajcie", ucieta_po(1)).zapisuje({false, false}),
        zaklocenie("zapis_uciety_w_polowie", ucieta_po(JAN_DLUGOSC / 2)).zapisuje({false, false}),
        zaklocenie("zapis_bez_ostatniego_bajtu", ucieta_po(JAN_DLUGOSC - 1)).zapisuje({false, false}),
        zaklocenie("zapis_uciety_drugi", "write:ENOSPC:5@2").zapisuje({true, false}),
        // With no file before, no fragment is left for the next entry to be glued to.
        zaklocenie("zapis_uciety_bez_pliku", ucieta_po(10)).z_plikiem(Przed::brak).zapisuje({false, false}),
        // With no last line end, the one added before the record goes with it.
        zaklocenie("bez_konca_linii_eio", "write:EIO").z_plikiem(Przed::bez_konca).zapisuje({false, false}),
        zaklocenie("bez_konca_linii_po_bajcie", ucieta_po(1))
            .z_plikiem(Przed::bez_konca)
            .zapisuje({false, false}),
        zaklocenie("bez_konca_linii_po_5_bajtach", ucieta_po(5))
            .z_plikiem(Przed::bez_konca)
            .zapisuje({false, false}),
        // The size limit, at its default signal as a login shell leaves it: the first entry fits,
        // the second is cut 5 bytes in. Its other shapes are the preloaded rows above.
        limit("limit_pliku", static_cast<long>(JAN_DLUGOSC) + 5).zapisuje({true, false}),
        // A disk that fills up during a batch: the next entry after a failed one fails again, or
        // fits and starts on a line of its own.
        na_malym_dysku("pelny_dysk_w_partii", DYSK)
            .z_plikiem(Przed::rekord, o_dlugosci(DYSK - linie(rekord(JAN)).size()))
            .z_partia({JAN, ANNA, EWA})
            .zapisuje({true, false, false}),
        na_malym_dysku("pelny_dysk_bez_pliku", DYSK)
            .z_plikiem(Przed::brak)
            .z_partia({o_dlugosci(DYSK + 1000), ANNA})
            .zapisuje({false, true}),
        na_malym_dysku("pelny_dysk_bez_konca_linii", DYSK)
            .z_plikiem(Przed::bez_konca, o_dlugosci(DYSK - 1))
            .z_partia({JAN})
            .zapisuje({false}),
        // A write that put its first bytes in the file and then failed is not sent again.
        zaklocenie("zapis_uciety_niewyslany_ponownie", "write:EIO:10@1")
            .zapisuje({false, true})
            .przy_cieciu_dopisane(linie(rekord(JAN)).substr(0, 10)),
        // A filesystem without a folder sync or without locks: the entry is kept. One row for each
        // answer that means so; a real failure of each is a row above.
        zaklocenie("folder_bez_synchronizacji_einval", "fsync_folderu:EINVAL")
            .z_plikiem(Przed::brak)
            .zapisuje({true, true}),
        zaklocenie("folder_bez_synchronizacji_enotsup", "fsync_folderu:ENOTSUP")
            .z_plikiem(Przed::brak)
            .zapisuje({true, true}),
        zaklocenie("folder_bez_synchronizacji_eopnotsupp", "fsync_folderu:EOPNOTSUPP")
            .z_plikiem(Przed::brak)
            .zapisuje({true, true}),
        // A read of the count that finds the end of the file, cut short meanwhile: what is there is
        // the file, and the entry is kept (Windows answers that read with an error of its own).
        zaklocenie("odczyt_do_konca", "pread:zero")
            .zapisuje({true, true})
            .pod_wine("pread64", "pread64:retval=0"),
        zaklocenie("bez_zamkow_enolck", "flock:ENOLCK").zapisuje({true, true}),
        zaklocenie("bez_zamkow_enotsup", "flock:ENOTSUP").zapisuje({true, true}),
        zaklocenie("bez_zamkow_eopnotsupp", "flock:EOPNOTSUPP").zapisuje({true, true}),
        zaklocenie("bez_zamkow_enosys", "flock:ENOSYS").zapisuje({true, true}),
        zaklocenie("bez_zamkow_einval", "flock:EINVAL").zapisuje({true, true}),
        zaklocenie("bez_zamkow_nowy_plik", "flock:ENOSYS").z_plikiem(Przed::brak).zapisuje({true, true})),
    NazwaWiersza());

// Another copy appends while this one's write fails: the cut-back keeps the other's record. The
// test plays the other copy, under the same lock, at the moment that matters.
bool czeka_na_zamek(pid_t pid)
{
    std::ifstream zamki("/proc/locks");
    const std::string kto = " " + std::to_string(pid) + " ";
    for (std::string linia; std::getline(zamki, linia);)
        if (linia.find("->") != std::string::npos && linia.find(kto) != std::string::npos)
            return true;
    return false;
}

bool dopisz(int fd, const std::string& tekst)
{
    return write(fd, tekst.data(), tekst.size()) == static_cast<ssize_t>(tekst.size());
}

const char* const ZAMEK_WINDOWS =
    "the lock there is a Windows byte-range lock, which the test's flock cannot hold";

// The size to cut back to is taken once the lock is held: the other copy appended while this one waited.
TEST(CiecieMiedzyKopiami, SizeIsTakenUnderTheLock)
{
    NIE_NA_WINDOWS(ZAMEK_WINDOWS);
    const Katalog k;
    const std::string przed = rekord(EWA);
    zapisz(k.plik(), przed);
    const int inna = open(k.plik().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_EQ(flock(inna, LOCK_EX), 0);
    Opcje opcje;
    opcje.limit_pliku = przed.size() + rekord(ANNA).size() + 5;
    Rozmowa rozmowa(k, opcje);
    ASSERT_TRUE(rozmowa.pisz("1\n1\n" + wpisana(JAN) + "4\n"));
    const pid_t pid = rozmowa.pid;
    EXPECT_EQ(czekaj_az(pid, [pid] { return czeka_na_zamek(pid); }), "")
        << "the program does not wait for the lock";
    EXPECT_TRUE(dopisz(inna, rekord(ANNA)));
    close(inna);
    EXPECT_EQ(rozmowa.zakoncz(), 0);
    EXPECT_EQ(rozmowa.wyjscie, MENU + ILE + POLA + NIE_ZAPISZE + MENU);
    EXPECT_EQ(czytaj(k.plik()), przed + rekord(ANNA)) << "the other copy's record is cut away";
}

// The cut-back is done before the lock is released: the program is held just before its cut.
TEST(CiecieMiedzyKopiami, CutBackIsDoneUnderTheLock)
{
    ZE_SHIMEM(shim);
    const Katalog k;
    const std::string przed = rekord(EWA);
    zapisz(k.plik(), przed);
    const fs::path fifo = k.sciezka / "przed_cieciem";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Opcje opcje;
    opcje.limit_pliku = przed.size() + 5;
    opcje.otoczenie = {shim, "KSIAZKA_PRZED_CIECIEM=" + fifo.string()};
    Rozmowa rozmowa(k, opcje);
    ASSERT_TRUE(rozmowa.pisz("1\n1\n" + wpisana(JAN) + "4\n"));
    const int wstrzymany = przed_cieciem(rozmowa.pid, fifo);
    ASSERT_GE(wstrzymany, 0);
    const int inna = open(k.plik().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool zamek_wolny = flock(inna, LOCK_EX | LOCK_NB) == 0;
    // Another copy appends as soon as it has the lock.
    if (zamek_wolny) {
        EXPECT_TRUE(dopisz(inna, rekord(ANNA)));
    }
    close(wstrzymany);
    if (!zamek_wolny) {
        EXPECT_EQ(flock(inna, LOCK_EX), 0);
        EXPECT_TRUE(dopisz(inna, rekord(ANNA)));
    }
    close(inna);
    EXPECT_FALSE(zamek_wolny) << "the lock is released before the failed write is cut back";
    EXPECT_EQ(rozmowa.zakoncz(), 0);
    EXPECT_EQ(rozmowa.wyjscie, MENU + ILE + POLA + NIE_ZAPISZE + MENU);
    EXPECT_EQ(czytaj(k.plik()), przed + rekord(ANNA)) << "the other copy's record is cut away";
}

// The file edited by hand between two batches of one run: the missing last line end is seen anew.
TEST(EdycjaRecznaWTrakcie, LineEndIsAddedBeforeTheSecondBatch)
{
    const Katalog k;
    Rozmowa rozmowa(k);
    ASSERT_TRUE(rozmowa.pisz("1\n1\n" + wpisana(JAN)));
    // The menu comes back once the record is saved.
    ASSERT_EQ(rozmowa.czekaj_na(linie(MENU + ILE + POLA + MENU)), "");
    ASSERT_EQ(czytaj(k.plik()), linie(rekord(JAN)));
    zapisz(k.plik(), bez_konca_linii(linie(rekord(JAN))));
    ASSERT_TRUE(rozmowa.pisz("1\n1\n" + wpisana(ANNA) + "4\n"));
    EXPECT_EQ(rozmowa.zakoncz(), 0);
    EXPECT_EQ(czytaj(k.plik()), linie(rekord(JAN) + rekord(ANNA)));
}

// Twenty-five records listed, then the file cut to five by hand during the run and listed again:
// the notice of entries past the table goes with the first listing only.
TEST(EdycjaRecznaWTrakcie, NoticeOfMoreEntriesIsSeenAnew)
{
    const Katalog k;
    zapisz(k.plik(), linie(rekordy_numerowane(25)));
    Rozmowa rozmowa(k);
    ASSERT_TRUE(rozmowa.pisz("3\n"));
    ASSERT_EQ(rozmowa.czekaj_na(linie(MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU)), "");
    zapisz(k.plik(), linie(rekordy_numerowane(5)));
    ASSERT_TRUE(rozmowa.pisz("3\n4\n"));
    EXPECT_EQ(rozmowa.zakoncz(), 0);
    EXPECT_EQ(rozmowa.wyjscie,
              linie(MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU + powtorz(lista, 1, 5) + MENU));
}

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

// A write or a sync as strace -y shows it: the call, and the file, folder or pipe it went to.
struct Zapis {
    std::string nazwa;
    std::string cel;
};

std::vector<Zapis> zapisy(const fs::path& slad)
{
    // Lines of calls that another thread interrupted begin the same; their "resumed" ends do not.
    static const std::regex WZOR(
        R"(^[0-9]+ +(write|writev|pwrite64|pwritev2?|fsync|fdatasync|sync)\((?:[0-9]+<([^>]*)>)?)");
    std::ifstream plik(slad);
    std::vector<Zapis> wynik;
    std::smatch pasuje;
    for (std::string linia; std::getline(plik, linia);)
        if (std::regex_search(linia, pasuje, WZOR))
            wynik.push_back({pasuje[1], pasuje[2]});
    return wynik;
}

// How the data file is there before the batch: missing, empty, ending without its line end, a
// dangling symlink, whose target's folder gets the new name, or missing in a folder its user may
// write and enter but not read (mode 0300), which cannot be opened for its sync.
enum class Poczatek : std::uint8_t { brak, pusty, bez_konca, wiszace, folder_bez_odczytu };

struct Utrwalany {
    const char* nazwa;
    Poczatek poczatek;
    int wpisow;
};

KSIAZKA_WIERSZ(Utrwalany)

class Utrwalenie : public testing::TestWithParam<Utrwalany> {};

// Each record goes out in one write and is synced before the program writes anything more (its
// next prompt, its menu or its next record); a new or empty file's folder is synced too, before
// the next prompt. Seen by strace on every build: under Wine, FlushFileBuffers is an fsync.
TEST_P(Utrwalenie, EachRecordIsOneWriteSyncedBeforeAnythingMore)
{
    const std::string sledzacy = strace();
    if (sledzacy.empty())
        GTEST_SKIP() << "needs strace (apt-get install strace)";
    const Utrwalany& p = GetParam();
    const Katalog k;
    // Records of 3,000 bytes: more than the Windows runtime writes at once in text mode and than
    // libstdc++ copies into its buffer; less than the page that libc++'s C library buffers.
    auto osoba = [](int n) {
        Osoba o = numer(n);
        o.imie += std::string(3000, 'x');
        return o;
    };
    fs::path plik = k.plik();
    std::string przed;
    switch (p.poczatek) {
    case Poczatek::brak: break;
    case Poczatek::pusty: zapisz(plik, ""); break;
    case Poczatek::bez_konca:
        przed = bez_konca_linii(linie(rekord(EWA)));
        zapisz(plik, przed);
        break;
    case Poczatek::wiszace:
        plik = k.sciezka / "ksiazka.txt";
        fs::create_symlink(plik, k.plik());
        break;
    case Poczatek::folder_bez_odczytu:
        NIE_NA_WINDOWS("Wine reads a folder to find a file's name in it");
        fs::permissions(k.praca(), fs::perms::owner_write | fs::perms::owner_exec);
        break;
    }
    std::string wejscie = "1\n" + std::to_string(p.wpisow) + "\n";
    std::string po = przed + (p.poczatek == Poczatek::bez_konca ? linie("\n") : "");
    for (int n = 1; n <= p.wpisow; ++n) {
        wejscie += wpisana(osoba(n));
        po += linie(rekord(osoba(n)));
    }
    const fs::path slad = k.sciezka / "slad";
    Opcje opcje;
    opcje.opakowanie = "'" + sledzacy + "' -f -y -qq -o '" + slad.string() +
                       "' -e trace=write,writev,pwrite64,pwritev,pwritev2,fsync,fdatasync,sync";
    opcje.otoczenie = {"ASAN_OPTIONS=detect_leaks=0"}; // LeakSanitizer cannot run under a tracer
    opcje.zwykle_uprawnienia = p.poczatek == Poczatek::folder_bez_odczytu;
    const Wynik wynik = uruchom(k, wejscie + "4\n", opcje);
    fs::permissions(k.praca(), fs::perms::owner_all);
    EXPECT_EQ(wynik.status, 0);
    EXPECT_TRUE(wynik.wyjscie == linie(MENU + ILE + razy(POLA, p.wpisow) + MENU));
    EXPECT_TRUE(czytaj(plik) == po);

    const std::string dane = fs::canonical(plik).string();
    const std::string folder = fs::canonical(plik).parent_path().string();
    // Windows has no sync of a folder for a program.
    const bool z_folderem = !pod_wine() && p.poczatek != Poczatek::bez_konca;
    int zapisow = 0;
    bool niezsynchronizowany = false;
    bool folder_zsynchronizowany = false;
    for (const Zapis& w : zapisy(slad)) {
        const bool zapis = w.nazwa.find("write") != std::string::npos;
        if (w.cel == dane && zapis) {
            ASSERT_FALSE(niezsynchronizowany)
                << "record " << zapisow
                << " is written in pieces, or the next one is written before its sync";
            ++zapisow;
            niezsynchronizowany = true;
        } else if (w.cel == dane) {
            niezsynchronizowany = false;
        } else if ((w.cel == folder && !zapis) || w.nazwa == "sync") {
            // The whole system's sync covers a folder that cannot be opened for its own.
            folder_zsynchronizowany = true;
        } else if (w.cel == wynik.rura && zapis) {
            ASSERT_FALSE(niezsynchronizowany)
                << "the console gets more before record " << zapisow << " is synced";
            ASSERT_TRUE(!z_folderem || zapisow == 0 || folder_zsynchronizowany)
                << "the new file's folder is not synced before the next prompt";
        }
    }
    EXPECT_FALSE(niezsynchronizowany) << "the last record is never synced";
    EXPECT_EQ(zapisow, p.wpisow) << "writes to the data file for " << p.wpisow << " records";
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Utrwalenie,
                         testing::Values(Utrwalany{"nowy_plik", Poczatek::brak, 3},
                                         Utrwalany{"pusty_plik", Poczatek::pusty, 2},
                                         Utrwalany{"bez_konca_linii", Poczatek::bez_konca, 2},
                                         Utrwalany{"wiszace_dowiazanie", Poczatek::wiszace, 2},
                                         Utrwalany{"folder_bez_odczytu", Poczatek::folder_bez_odczytu, 2}),
                         NazwaWiersza());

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

// ---- The sweep: every call on the data file failed in turn ----
//
// As SQLite's I/O-error test runs: each scenario is run clean once, with the preloaded faults
// listing every call it makes on the data file and its folder; then, for every call n, a run in
// which call n fails once, one in which it and every later call fail, and for a write one that puts
// half its bytes first, for a read one that finds the file cut short. A call the program gains is
// in the sweep the day it is written; the census below sees that none escapes the count. On the
// .exe, strace's injection plays the preload's part, on the calls Wine's process makes on the file.

struct Scenariusz {
    std::string nazwa;
    std::optional<std::string> przed; // the data file before; none when it is missing
    std::vector<Osoba> partia;        // the entries typed in one batch
    std::vector<Osoba> wczesniejsze;  // the whole entries before, which nothing may change
    std::vector<Osoba> pokazane;      // how the file lists before the batch, a partial record completed
};

KSIAZKA_WIERSZ(Scenariusz)

const std::vector<Scenariusz>& scenariusze()
{
    static const std::vector<Scenariusz> wszystkie = {
        {"nowy", std::nullopt, {JAN}, {}, {}},
        {"istniejacy", rekord(EWA) + rekord(ANNA), {JAN}, {EWA, ANNA}, {EWA, ANNA}},
        {"bez_konca", bez_konca_linii(rekord(EWA)), {JAN}, {EWA}, {EWA}},
        {"niepelny",
         rekord(EWA) + KRZYSZTOF.imie + "\n" + KRZYSZTOF.nazwisko.substr(0, 7),
         {JAN},
         {EWA},
         {EWA, {KRZYSZTOF.imie, KRZYSZTOF.nazwisko.substr(0, 7), "", "0", "0", "0"}}},
        {"partia", rekord(EWA), {JAN, ANNA, KRZYSZTOF}, {EWA}, {EWA}},
    };
    return wszystkie;
}

std::string wejscie_partii(const std::vector<Osoba>& partia)
{
    std::string wejscie = "1\n" + std::to_string(partia.size()) + "\n";
    for (const Osoba& o : partia)
        wejscie += wpisana(o);
    return wejscie;
}

// The calls a run of the preloaded faults listed (KSIAZKA_SPIS), each with whether it was failed.
struct Policzone {
    std::string nazwa;
    bool zawiodlo = false;
};

fs::path spis(const Katalog& k) { return k.sciezka / "spis"; }

std::vector<Policzone> spis_wywolan(const Katalog& k)
{
    std::ifstream plik(spis(k));
    std::vector<Policzone> wynik;
    long nr = 0;
    std::string nazwa;
    std::string jak;
    while (plik >> nr >> nazwa >> jak)
        wynik.push_back({nazwa, jak == "fails"});
    return wynik;
}

// The names of the calls a run counted, in order.
std::vector<std::string> nazwy_policzonych(const Katalog& k)
{
    const std::vector<Policzone> spisane = spis_wywolan(k);
    std::vector<std::string> nazwy(spisane.size());
    std::transform(spisane.begin(), spisane.end(), nazwy.begin(), [](const Policzone& w) { return w.nazwa; });
    return nazwy;
}

// A scenario's run, the file laid as the scenario has it, with the preloaded faults on Linux, which
// list the calls it made (spis); the options add the fault.
Wynik przebieg(const Katalog& k, const Scenariusz& s, Opcje opcje)
{
    if (s.przed)
        zapisz(k.plik(), *s.przed);
    if (!pod_wine()) {
        opcje.otoczenie.push_back(zaklocenia());
        opcje.otoczenie.push_back("KSIAZKA_SPIS=" + spis(k).string());
    }
    return uruchom(k, wejscie_partii(s.partia) + "4\n", opcje);
}

// The system call a line of a strace log names; "" for a line that is no call (a signal, an exit,
// the rest of an interrupted call).
std::string nazwa_wywolania(const std::string& linia)
{
    static const std::regex NAZWA(R"(^[0-9]+ +([a-z0-9_]+)\()");
    std::smatch pasuje;
    return std::regex_search(linia, pasuje, NAZWA) ? std::string(pasuje[1]) : "";
}

// The names of the system calls in a strace log, in order.
std::vector<std::string> nazwy_wywolan(const fs::path& slad)
{
    std::ifstream czytany(slad);
    std::vector<std::string> wynik;
    for (std::string linia; std::getline(czytany, linia);)
        if (std::string nazwa = nazwa_wywolania(linia); !nazwa.empty())
            wynik.push_back(std::move(nazwa));
    return wynik;
}

// One row: the scenario and the call that fails, how (raz, odtad, polowa, zero; see
// tests/zaklocenia.cpp), as KSIAZKA_AWARIA_NR for a Linux program or as strace's injections for
// the .exe. A build the sweep cannot reach has one row, saying why.
struct Przeglad {
    std::string nazwa;
    size_t scenariusz = 0;
    std::string sposob;
    std::string awaria;        // KSIAZKA_AWARIA_NR
    std::string wstrzykniecia; // or strace's -e inject options
    std::string pominiety;     // why the sweep cannot run here
    std::string wywolania;     // the calls the injections name, for strace's -e trace
};

KSIAZKA_WIERSZ(Przeglad)

// strace's injections that fail the i-th of the calls (a system call counts its own invocations):
// that one alone, or it and every later one of every kind.
std::string wstrzykniecia(const std::vector<std::string>& wywolania, size_t i, const std::string& sposob)
{
    auto przed = [&](const std::string& nazwa) {
        return std::count(wywolania.begin(), wywolania.begin() + static_cast<long>(i), nazwa);
    };
    const std::string& to = wywolania[i];
    if (sposob == "raz")
        return "-e inject=" + to + ":error=EIO:when=" + std::to_string(przed(to) + 1);
    if (sposob == "zero")
        return "-e inject=" + to + ":retval=0:when=" + std::to_string(przed(to) + 1);
    std::map<std::string, long> rodzaje;
    for (size_t n = i; n < wywolania.size(); ++n)
        rodzaje.emplace(wywolania[n], przed(wywolania[n]) + 1);
    std::string wynik;
    for (const auto& [nazwa, od] : rodzaje)
        wynik += "-e inject=" + nazwa + ":error=EIO:when=" + std::to_string(od) + "+ ";
    return wynik;
}

// The further ways a call of the clean run fails, as its row of tests/wywolania.h gives them: by
// the counted name on Linux, by the system call's under Wine.
std::vector<std::string> inne_sposoby(const std::string& wywolanie)
{
    std::set<std::string> wynik;
    for (const wywolania::Wywolanie& w : wywolania::wszystkie())
        if (pod_wine() ? wywolania::jest_wsrod(w.w_sladzie, wywolanie.c_str()) : wywolanie == w.nazwa)
            wynik.insert(w.inne_sposoby.begin(), w.inne_sposoby.end());
    return {wynik.begin(), wynik.end()};
}

// The rows of one scenario, from the calls its clean run made.
void wiersze_scenariusza(size_t n, const std::vector<std::string>& wywolania, std::vector<Przeglad>& wynik)
{
    const Scenariusz& s = scenariusze()[n];
    if (wywolania.empty())
        wynik.push_back({s.nazwa + "_bez_wywolan", n, "", "", "", "", ""});
    for (size_t i = 0; i < wywolania.size(); ++i) {
        const std::string nazwa = s.nazwa + "_" + std::to_string(i + 1) + "_" + wywolania[i];
        std::vector<std::string> sposoby = {"raz", "odtad"};
        const std::vector<std::string> inne = inne_sposoby(wywolania[i]);
        sposoby.insert(sposoby.end(), inne.begin(), inne.end());
        for (const std::string& sposob : sposoby) {
            Przeglad p{nazwa + (sposob == "raz" ? "" : "_" + sposob), n, sposob, "", "", "", ""};
            if (pod_wine()) {
                p.wstrzykniecia = wstrzykniecia(wywolania, i, sposob);
                const std::set<std::string> rodzaje(wywolania.begin() + static_cast<long>(i),
                                                    wywolania.end());
                for (const std::string& rodzaj : rodzaje)
                    p.wywolania += (p.wywolania.empty() ? "" : ",") + rodzaj;
            } else
                p.awaria = std::to_string(i + 1) + ":" + sposob;
            // strace cannot put half a write in the file.
            if (!pod_wine() || sposob != "polowa")
                wynik.push_back(p);
        }
    }
}

std::vector<Przeglad> przeglady()
{
    if (pod_wine() && strace().empty())
        return {{"bez_zaklocen", 0, "", "", "", "needs strace (apt-get install strace) for the .exe", ""}};
    if (!pod_wine() && zaklocenia().empty())
        return {{"bez_zaklocen", 0, "", "", "",
                 "needs the preloaded faults of tests/zaklocenia.cpp: built for this build's own program "
                 "without sanitizers; KSIAZKA_ZAKLOCENIA names them for another",
                 ""}};
    std::vector<Przeglad> wynik;
    for (size_t n = 0; n < scenariusze().size(); ++n) {
        const Katalog k;
        std::vector<std::string> nauczone;
        if (pod_wine()) {
            const fs::path slad = k.sciezka / "slad";
            Opcje opcje;
            opcje.opakowanie = strace_na_pliku(k, "%file,%desc", "-o '" + slad.string() + "'");
            przebieg(k, scenariusze()[n], opcje);
            nauczone = nazwy_wywolan(slad);
        } else {
            przebieg(k, scenariusze()[n], {});
            nauczone = nazwy_policzonych(k);
        }
        wiersze_scenariusza(n, nauczone, wynik);
    }
    return wynik;
}

// Which entries of the batch the output reports saved; nothing when it is no batch's output.
std::optional<std::vector<bool>> zapisane_z(const std::string& wyjscie, size_t wpisow)
{
    for (unsigned long maska = 0; maska < (1UL << wpisow); ++maska) {
        std::vector<bool> zapisane(wpisow);
        std::string oczekiwane = MENU + ILE;
        for (size_t n = 0; n < wpisow; ++n) {
            zapisane[n] = (maska & (1UL << n)) == 0;
            oczekiwane += POLA + (zapisane[n] ? "" : NIE_ZAPISZE);
        }
        if (wyjscie == linie(oczekiwane + MENU))
            return zapisane;
    }
    return std::nullopt;
}

// The line ends from `od` on: where what follows them begins.
size_t za_koncami_linii(const std::string& tekst, size_t od)
{
    const std::string koniec = linie("\n");
    while (tekst.compare(od, koniec.size(), koniec) == 0)
        od += koniec.size();
    return od;
}

std::string lista_osob(const std::vector<Osoba>& osoby)
{
    std::string wynik;
    for (const Osoba& o : osoby)
        wynik += lista(o);
    return wynik;
}

bool zaczyna_sie(const std::string& tekst, const std::string& poczatek)
{
    return tekst.compare(0, poczatek.size(), poczatek) == 0;
}

bool konczy_sie(const std::string& tekst, const std::string& koniec)
{
    return tekst.size() >= koniec.size() &&
           tekst.compare(tekst.size() - koniec.size(), koniec.size(), koniec) == 0;
}

// What the file holds after a faulted run, as far as the test can tell: the entries that show
// after what was there, and whether something else is left at its end, which the next run
// completes into an entry of its own.
struct PoAwarii {
    std::vector<Osoba> obecne;
    bool reszta = false;
};

class Przegladane : public testing::TestWithParam<Przeglad> {};

// Every row: status 0 and no hang; each entry either in its own slot with no message, or reported
// with `Nie mozna zapisac wpisu!` and nothing of it in the file (for a file that did not exist,
// "as before" is no file or an empty one: the lock's open creates it before anything can fail);
// then a clean run's entry lands in its own slot, every earlier entry unchanged. Where every call
// from n on fails, the cut-back of a failed entry fails too, the one thing the program cannot mend:
// what its write put in the file (the record, or a start of it where the C library had sent part)
// may then stay, and the next entry completes it into an entry of its own. A read that finds the
// file cut short may leave the new record glued to what it did not see, but no earlier entry
// changed.
TEST_P(Przegladane, EachEntryInItsSlotOrReportedWithNothingOfItLeft)
{
    const Przeglad& p = GetParam();
    if (!p.pominiety.empty())
        GTEST_SKIP() << p.pominiety;
    ASSERT_FALSE(p.sposob.empty()) << "the clean run of " << p.nazwa << " made no call on the data file";
    const Scenariusz& s = scenariusze()[p.scenariusz];
    const Katalog k;
    Opcje opcje;
    if (pod_wine())
        opcje.opakowanie = strace_na_pliku(k, p.wywolania, "-o /dev/null " + p.wstrzykniecia);
    else
        opcje.otoczenie = {"KSIAZKA_AWARIA_NR=" + p.awaria};
    const Wynik wynik = przebieg(k, s, opcje);
    EXPECT_EQ(wynik.status, 0) << "-1: the program hangs, was killed or did not end";
    const std::vector<Policzone> policzone = spis_wywolan(k);
    // On the .exe the cut-back's calls are Wine's too, failed with the rest from n on.
    const bool ciecie_zawiodlo = (pod_wine() && p.sposob == "odtad") ||
                                 std::any_of(policzone.begin(), policzone.end(), [](const Policzone& w) {
                                     return w.zawiodlo && w.nazwa == "truncate";
                                 });
    const std::optional<std::vector<bool>> z_wyjscia = zapisane_z(wynik.wyjscie, s.partia.size());
    ASSERT_TRUE(z_wyjscia) << "the output is no batch with or without the message:\n" << wynik.wyjscie;
    const std::vector<bool> zapisane = z_wyjscia.value_or(std::vector<bool>{});
    const std::string przed = s.przed.value_or("");
    const std::string plik = czytaj(k.plik());
    ASSERT_TRUE(zaczyna_sie(plik, przed)) << "what was stored is changed: the file holds\n" << plik;

    PoAwarii po_awarii{s.wczesniejsze, true};
    if (p.sposob != "zero") {
        po_awarii = {s.pokazane, false};
        size_t od = przed.size();
        for (size_t n = 0; n < s.partia.size(); ++n) {
            const std::string nowy = linie(rekord(s.partia[n]));
            const size_t poczatek = za_koncami_linii(plik, od);
            const bool jest = plik.compare(poczatek, nowy.size(), nowy) == 0;
            EXPECT_TRUE(jest || !zapisane[n])
                << "entry " << n + 1 << " is reported saved, but is not in the file";
            EXPECT_TRUE(!jest || zapisane[n] || ciecie_zawiodlo)
                << "entry " << n + 1 << " is reported lost, but is in the file";
            if (jest) {
                od = poczatek + nowy.size();
                po_awarii.obecne.push_back(s.partia[n]);
            }
        }
        po_awarii.reszta = od != plik.size();
        EXPECT_TRUE(!po_awarii.reszta || ciecie_zawiodlo)
            << "more than whole records after what was stored: the file holds\n"
            << plik;
    }

    // The next clean run: its entry in a slot of its own, every earlier one as it was.
    const Osoba nastepny = numer(7);
    const Wynik po = uruchom(k, "1\n1\n" + wpisana(nastepny) + "3\n4\n");
    EXPECT_EQ(po.status, 0);
    const std::string na_poczatku = linie(MENU + ILE + POLA + MENU + lista_osob(po_awarii.obecne));
    const std::string na_koncu = linie(lista(nastepny) + MENU);
    if (po_awarii.reszta)
        EXPECT_TRUE(zaczyna_sie(po.wyjscie, na_poczatku) && konczy_sie(po.wyjscie, na_koncu))
            << "an earlier entry changed, or the next one is not in a slot of its own:\n"
            << po.wyjscie;
    else
        EXPECT_TRUE(bajt_w_bajt(po.wyjscie, na_poczatku + na_koncu));
    const std::string potem = czytaj(k.plik());
    const std::string dopisany = linie(rekord(nastepny));
    EXPECT_TRUE(potem.size() >= plik.size() + dopisany.size() && zaczyna_sie(potem, plik) &&
                za_koncami_linii(potem, plik.size()) == potem.size() - dopisany.size() &&
                konczy_sie(potem, dopisany))
        << "the next entry is not added after what was there, with only line ends before it:\n"
        << potem;
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Przegladane, testing::ValuesIn(przeglady()), NazwaWiersza());

// The census: under strace, a clean run of each scenario makes no call on the data file or its
// folder that the preloaded faults do not count, so none escapes the sweep. Each system call is
// matched, in order, to the counted call it comes from: the rows of tests/wywolania.h whose trace
// shows it; a row whose one call makes several (Slad::wiele) takes every one that follows.
std::vector<std::string> mozliwe_wywolania(const std::string& w_sladzie)
{
    std::vector<std::string> wynik;
    for (const wywolania::Wywolanie& w : wywolania::wszystkie())
        if (wywolania::jest_wsrod(w.w_sladzie, w_sladzie.c_str()))
            wynik.emplace_back(w.nazwa);
    return wynik;
}

bool wiele_wywolan(const std::string& policzone)
{
    const wywolania::Wywolanie* w = wywolania::o_nazwie(policzone);
    return w != nullptr && w->slad == wywolania::Slad::wiele;
}

// The system calls of a run's strace -f -y log (k.sciezka / "slad") made on the data file or on
// the folder it is in, as lines; the descriptor a call is relative to (AT_FDCWD, the working
// folder) does not count.
std::vector<std::string> na_pliku_i_folderze(const Katalog& k)
{
    static const std::regex WZGLEDEM(R"(AT_FDCWD<[^>]*>)");
    const std::string folder = fs::canonical(k.praca()).string();
    std::ifstream czytany(k.sciezka / "slad");
    std::vector<std::string> wynik;
    for (std::string linia; std::getline(czytany, linia);) {
        std::string bez = std::regex_replace(linia, WZGLEDEM, "AT_FDCWD");
        if (bez.find(NAZWA_PLIKU) != std::string::npos || bez.find("<" + folder + ">") != std::string::npos ||
            bez.find("\"" + folder + "\"") != std::string::npos)
            wynik.push_back(std::move(bez));
    }
    return wynik;
}

// The same from qemu's own log of the program's system calls (QEMU_STRACE), which names no
// descriptor's file: a call is on the data file or its folder when it names either, or when its first
// argument is a descriptor that such an open gave and no close has ended.
std::vector<std::string> na_pliku_i_folderze_qemu(const Katalog& k)
{
    static const std::regex OTWARCIE(R"(^[0-9]+ +open(at)?\(.*\) = ([0-9]+)$)");
    static const std::regex DESKRYPTOR(R"(^[0-9]+ +[a-z0-9_]+\(([0-9]+)[,)])");
    const std::string folder = fs::canonical(k.praca()).string();
    std::ifstream czytany(k.sciezka / "slad");
    std::set<std::string> otwarte;
    std::vector<std::string> wynik;
    for (std::string linia; std::getline(czytany, linia);) {
        std::smatch pasuje;
        const bool nazywa = linia.find("\"" + std::string(NAZWA_PLIKU) + "\"") != std::string::npos ||
                            linia.find("\"" + folder + "\"") != std::string::npos;
        const bool na_otwartym = std::regex_search(linia, pasuje, DESKRYPTOR) && otwarte.count(pasuje[1]) > 0;
        if (!nazywa && !na_otwartym)
            continue;
        if (std::regex_search(linia, pasuje, OTWARCIE))
            otwarte.insert(pasuje[2]);
        if (nazwa_wywolania(linia) == "close" && std::regex_search(linia, pasuje, DESKRYPTOR))
            otwarte.erase(pasuje[1]);
        wynik.push_back(linia);
    }
    return wynik;
}

class Spis : public testing::TestWithParam<Scenariusz> {};

TEST_P(Spis, EveryCallOnTheDataFileIsOneTheFaultsCount)
{
    ZE_SHIMEM(shim);
    (void)shim;
    PRZEZ_STDIO();
    // Under an emulator strace would see the emulator's calls; qemu logs the program's own.
    const bool pod_emulatorem = !z_otoczenia("KSIAZKA_ZAKLOCENIA_PRZEZ").empty();
    const std::string sledzacy = strace();
    if (sledzacy.empty() && !pod_emulatorem)
        GTEST_SKIP() << "needs strace (apt-get install strace)";
    const Katalog k;
    Opcje opcje;
    const std::string slad = (k.sciezka / "slad").string();
    if (pod_emulatorem)
        opcje.otoczenie = {"QEMU_STRACE=1", "QEMU_LOG_FILENAME=" + slad};
    else
        opcje.opakowanie = "'" + sledzacy + "' -f -y -qq -e signal=none -o '" + slad + "'";
    EXPECT_EQ(przebieg(k, GetParam(), opcje).status, 0);
    const std::vector<std::string> policzone = nazwy_policzonych(k);
    ASSERT_FALSE(policzone.empty()) << "the preloaded faults counted no call";
    size_t i = 0;
    int z_tego = 0; // system calls already matched to policzone[i]
    for (const std::string& linia : pod_emulatorem ? na_pliku_i_folderze_qemu(k) : na_pliku_i_folderze(k)) {
        const std::string wywolanie = nazwa_wywolania(linia);
        ASSERT_FALSE(wywolanie.empty()) << "not a call: " << linia;
        const std::vector<std::string> mozliwe = mozliwe_wywolania(wywolanie);
        ASSERT_FALSE(mozliwe.empty())
            << wywolanie << " is made on the data file or its folder, and no row of "
            << "tests/wywolania.h shows it in a trace: " << linia;
        auto pasuje_do = [&](size_t n) {
            return std::find(mozliwe.begin(), mozliwe.end(), policzone[n]) != mozliwe.end();
        };
        if (i < policzone.size() && pasuje_do(i) && (z_tego == 0 || wiele_wywolan(policzone[i]))) {
            ++z_tego;
            continue;
        }
        do {
            ++i;
        } while (i < policzone.size() && !pasuje_do(i));
        ASSERT_LT(i, policzone.size())
            << wywolanie << " is made outside every call the preloaded faults count ("
            << testing::PrintToString(policzone) << "): " << linia;
        z_tego = 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Spis, testing::ValuesIn(scenariusze()), NazwaWiersza());

} // namespace
