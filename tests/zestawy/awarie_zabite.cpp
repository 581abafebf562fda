// Records cut short: a program killed mid-batch, a file cut at every byte of its last record, a
// file ending in a partial record. Every whole record stays; a partial one is completed.

#include "awarie.h"

#include <cstdint>
#include <sstream>
#include <thread>

namespace {

using namespace awarie;

// The program is killed while a long batch streams in through a pipe: after a number of
// records, of short entries or of ones with a first name of several kilobytes.
struct Zabicie {
    std::string nazwa;
    int po_ilu;
    size_t dlugosc_imienia = 0;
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
                         testing::Values(Zabicie{"po_1_rekordach", 1}, Zabicie{"po_37_rekordach", 37},
                                         Zabicie{"po_400_rekordach", 400},
                                         Zabicie{"dlugie_po_20_rekordach", 20, 5000}),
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
    // A run killed in its write, at a byte of the surname (the preloaded faults stop the write there):
    // that run makes the file.
    Ogon zabity;
    zabity.nazwa = "zabity_w_zapisie";
    zabity.pokazana = poczatek_osoby(KRZYSZTOF, 1, 5);
    zabity.zabity_po = 10 + 5;
    wynik.push_back(zabity);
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

} // namespace
