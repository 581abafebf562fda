// Faults: writes that fail half way, a program killed mid-batch, copies appending
// at once, files cut short or hostile. Each must leave every stored entry intact.

#include "dialog.h"
#include "uruchom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace dialog;

// A write that fails part of the way (a file size limit a few bytes above the file's size).
struct Limit {
    const char* nazwa;
    long ponad;   // bytes the file may still grow by
    int zapisane; // how many of the three entries of the batch fit
};

void PrintTo(const Limit& limit, std::ostream* os) { *os << limit.nazwa; }

class PolowaZapisu : public testing::TestWithParam<Limit> {};

TEST_P(PolowaZapisu, FileIsCutBackToWholeRecords)
{
    const Limit& limit = GetParam();
    const Katalog k;
    const std::string przed = rekord(EWA);
    zapisz(k.plik(), przed);
    // Of one length, so that what fits depends only on the limit.
    Osoba jon = JAN;
    Osoba jen = JAN;
    jon.imie = "Jon";
    jen.imie = "Jen";
    const Osoba partia[] = {JAN, jon, jen};

    std::string wejscie = "1\n3\n";
    std::string wyjscie = MENU + ILE;
    std::string po = przed;
    std::string pokazane = lista(EWA);
    for (int n = 0; n < 3; ++n) {
        wejscie += wpisana(partia[n]);
        wyjscie += POLA;
        if (n < limit.zapisane) {
            po += rekord(partia[n]);
            pokazane += lista(partia[n]);
        } else {
            wyjscie += NIE_ZAPISZE;
        }
    }
    wejscie += "3\n4\n";
    wyjscie += MENU + pokazane + MENU;

    Opcje opcje;
    opcje.limit_pliku = przed.size() + static_cast<rlim_t>(limit.ponad);
    const Wynik wynik = uruchom(k, wejscie, opcje);

    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, wyjscie);
    EXPECT_EQ(czytaj(k.plik()), po);
}

const long JAN_DLUGOSC = static_cast<long>(rekord(JAN).size());

INSTANTIATE_TEST_SUITE_P(Ksiazka, PolowaZapisu,
                         testing::Values(Limit{"bez_miejsca", 0, 0}, Limit{"jeden_bajt", 1, 0},
                                         Limit{"pol_rekordu", JAN_DLUGOSC / 2, 0},
                                         Limit{"bez_ostatniego_bajtu", JAN_DLUGOSC - 1, 0},
                                         Limit{"pierwszy_w_sam_raz", JAN_DLUGOSC, 1},
                                         Limit{"pierwszy_i_kawalek_drugiego", JAN_DLUGOSC + 5, 1}),
                         [](const testing::TestParamInfo<Limit>& info) { return info.param.nazwa; });

// Records 1 to n of numbered entries, as the file holds them.
std::string rekordy_numerowane(int n) { return powtorz(rekord, 1, n); }

// The program is killed while a long batch streams in through a pipe.
class Zabity : public testing::TestWithParam<int> {};

TEST_P(Zabity, FileHoldsOnlyWholeRecords)
{
    const int po_ilu = GetParam();
    signal(SIGPIPE, SIG_IGN);
    const Katalog k;
    int wejscie = -1;
    const pid_t pid = start_z_rury(k, &wejscie);

    constexpr int PARTIA = 100000;
    std::thread pisarz([fd = wejscie] {
        std::string porcja = "1\n" + std::to_string(PARTIA) + "\n";
        for (int n = 1; n <= PARTIA; ++n) {
            porcja += wpisana(numer(n));
            if (n % 7 != 0)
                continue;
            if (write(fd, porcja.data(), porcja.size()) != static_cast<ssize_t>(porcja.size()))
                return;
            porcja.clear();
        }
    });

    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto linii_w_pliku = [&k] {
        const std::string plik = czytaj(k.plik());
        return std::count(plik.begin(), plik.end(), '\n');
    };
    while (linii_w_pliku() < 6L * po_ilu && std::chrono::steady_clock::now() < koniec)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(wejscie);
    pisarz.join();

    const std::string plik = czytaj(k.plik());
    const long linii = std::count(plik.begin(), plik.end(), '\n');
    ASSERT_GE(linii, 6L * po_ilu);
    EXPECT_EQ(linii % 6, 0) << "a record was split";
    EXPECT_EQ(plik, rekordy_numerowane(static_cast<int>(linii / 6)));
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Zabity, testing::Values(1, 37, 400),
                         [](const testing::TestParamInfo<int>& info) {
                             return "po_" + std::to_string(info.param) + "_rekordach";
                         });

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

void PrintTo(const Kopie& k, std::ostream* os) { *os << k.nazwa; }

class Rownoczesnie : public testing::TestWithParam<Kopie> {};

TEST_P(Rownoczesnie, EveryRecordWhole)
{
    const Kopie& p = GetParam();
    const Katalog k;
    const std::string dopelnienie(p.dlugosc_imienia, 'x');
    auto osoba = [&dopelnienie](int kopia, int n) {
        const std::string s = std::to_string(kopia) + "_" + std::to_string(n);
        return Osoba{"I" + s + dopelnienie, "N" + s,           "U" + s,
                     std::to_string(kopia), std::to_string(n), std::to_string(kopia * 100000 + n)};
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
    for (int kopia = 0; kopia < p.kopie; ++kopia) {
        EXPECT_EQ(czekaj(kopie[kopia], std::chrono::seconds(300)), 0);
        EXPECT_TRUE(czytaj(wyjscia[kopia]) == linie(MENU + ILE + razy(POLA, p.wpisy) + MENU));
    }

    const std::string plik = czytaj(k.plik());
    const std::string poczatek = p.bez_konca_linii ? przed + linie("\n") : "";
    ASSERT_TRUE(plik.compare(0, poczatek.size(), poczatek) == 0) << "the first line end is not added once";
    std::istringstream reszta(plik.substr(poczatek.size()));
    std::map<std::string, int> nastepny; // the next entry number expected from each copy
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
        const int kopia = std::atoi(pola[3].c_str());
        const int n = std::atoi(pola[4].c_str());
        ASSERT_TRUE(linie(rekord(osoba(kopia, n))) == przeczytany)
            << "record " << rekordow << " is split or interleaved";
        EXPECT_EQ(n, nastepny[std::to_string(kopia)]++) << "copy " << kopia << " out of order";
        ++rekordow;
    }
    EXPECT_EQ(rekordow, p.kopie * p.wpisy);
    for (int kopia = 0; kopia < p.kopie; ++kopia)
        EXPECT_EQ(nastepny[std::to_string(kopia)], p.wpisy);
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Rownoczesnie,
                         testing::Values(Kopie{"osiem_kopii", 8, 500, 0, false},
                                         Kopie{"dwie_po_3000", 2, 3000, 0, false},
                                         Kopie{"dlugie_rekordy", 6, 200, 9000, false},
                                         Kopie{"dlugie_bez_konca_linii", 4, 60, 9000, true}),
                         [](const testing::TestParamInfo<Kopie>& info) { return info.param.nazwa; });

// A file cut at every byte of its last record, with LF and with CR LF line ends.
class Uciety : public testing::TestWithParam<bool> {};

TEST_P(Uciety, EarlierRecordsLoadAndTheCutOneOnlyWhenComplete)
{
    const bool crlf = GetParam();
    const auto jak = crlf ? rekord_crlf : rekord;
    const std::string wczesniej = jak(JAN) + jak(EWA);
    const std::string caly = wczesniej + jak(ANNA);
    for (size_t ciecie = wczesniej.size(); ciecie <= caly.size(); ++ciecie) {
        SCOPED_TRACE("cut after byte " + std::to_string(ciecie));
        const Katalog k;
        zapisz(k.plik(), caly.substr(0, ciecie));

        // The last record counts once its sixth line has begun: its telephone is the digits so far.
        const std::string reszta = caly.substr(wczesniej.size(), ciecie - wczesniej.size());
        std::string ostatnia;
        int konce = 0;
        for (const char znak : reszta) {
            if (znak == '\n') {
                ++konce;
                ostatnia.clear();
            } else if (znak != '\r') {
                ostatnia += znak;
            }
        }
        const bool caly_rekord = konce == 6 || (konce == 5 && !ostatnia.empty());
        Osoba ucieta = ANNA;
        if (konce == 5)
            ucieta.telefon = ostatnia;

        const Wynik wynik = uruchom(k, "3\n2\n3\n4\n");
        EXPECT_EQ(wynik.status, 0);
        EXPECT_EQ(wynik.wyjscie, MENU + lista(JAN) + lista(EWA) + (caly_rekord ? lista(ucieta) : "") + MENU +
                                     NR + (caly_rekord ? pokaz(ucieta) : BRAK) + MENU);
        EXPECT_EQ(czytaj(k.plik()), caly.substr(0, ciecie));
    }
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Uciety, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "crlf" : "lf"; });

// Data files no person would write, and replies no person would type.
TEST(Wrogie, LinesOfSeveralMegabytes)
{
    const Katalog k;
    const std::string dlugie(8 << 20, 'x');
    const std::string cyfry(8 << 20, '9');
    const std::string spacje(8 << 20, ' ');
    zapisz(k.plik(), dlugie + "\nB\nC\n" + cyfry + "\n" + spacje + "\n-" + cyfry + "\n");
    const Osoba wczytana{dlugie, "B", "C", "2147483647", "0", "-2147483648"};

    const Wynik wynik = uruchom(k, "3\n2\n1\n4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_TRUE(wynik.wyjscie == MENU + lista(wczytana) + MENU + NR + pokaz(wczytana) + MENU);
}

TEST(Wrogie, WordOfSeveralMegabytesTyped)
{
    const Katalog k;
    const Osoba dluga{std::string(4 << 20, 'y'), "B", "C", "1", "2", "3"};
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(dluga) + "3\n4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_TRUE(wynik.wyjscie == MENU + ILE + POLA + MENU + lista(dluga) + MENU);
    EXPECT_TRUE(czytaj(k.plik()) == rekord(dluga));
}

TEST(Wrogie, OnlyBlankLines)
{
    const Katalog k;
    zapisz(k.plik(), std::string(1000, '\n'));
    const Osoba pusta{"", "", "", "0", "0", "0"};
    const Wynik wynik = uruchom(k, "3\n2\n20\n4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, MENU + razy(lista(pusta), 20) + TYLKO_20 + MENU + NR + pokaz(pusta) + MENU);
}

TEST(Wrogie, MillionRecords)
{
    const Katalog k;
    zapisz(k.plik(), razy(rekord(ANNA), 1000000));
    const Wynik wynik = uruchom(k, "3\n2\n20\n2\n21\n4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, MENU + razy(lista(ANNA), 20) + TYLKO_20 + MENU + NR + pokaz(ANNA) + MENU + NR +
                                 TYLKO_20 + MENU);
}

// Twenty records, then 64 GiB of NUL bytes (a sparse file): a load that read past the
// table would hold one enormous line in memory and never return.
TEST(Wrogie, HugeFileBeyondTheTable)
{
    const Katalog k;
    zapisz(k.plik(), rekordy_numerowane(20));
    fs::resize_file(k.plik(), std::uintmax_t{64} << 30);
    const Wynik wynik = uruchom(k, "3\n2\n20\n4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU + NR + pokaz(numer(20)) + MENU);
    // The output alone would not show it: a line read past the table fails quietly once memory runs out.
    EXPECT_LT(wynik.pamiec_kib, 64L * 1024) << "the load read past the twentieth record";
}

// The program takes no arguments: whatever it is given, it neither prints its version nor reads them.
TEST(Argumenty, AreIgnored)
{
    for (const char* argumenty : {"--version", "-h --help", "/? 1 2 3", "ksiazkaadresowa.txt inny.txt"}) {
        SCOPED_TRACE(argumenty);
        const Katalog k;
        Opcje opcje;
        opcje.argumenty = argumenty;
        const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "3\n4\n", opcje);
        EXPECT_EQ(wynik.status, 0);
        EXPECT_EQ(wynik.wyjscie, MENU + ILE + POLA + MENU + lista(JAN) + MENU);
        EXPECT_EQ(czytaj(k.plik()), rekord(JAN));
        EXPECT_FALSE(fs::exists(k.praca() / "inny.txt"));
    }
}

// A data file its user may read but not write (mode 0444, a read-only medium) still lists:
// the load must not open it for writing.
TEST(TylkoDoOdczytu, ReadOnlyFileLists)
{
    const Katalog k;
    zapisz(k.plik(), rekord(JAN));
    fs::permissions(k.plik(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Opcje opcje;
    opcje.zwykle_uprawnienia = true;
    const Wynik wynik = uruchom(k, "3\n2\n1\n4\n", opcje);
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, MENU + lista(JAN) + MENU + NR + pokaz(JAN) + MENU);
}

// A new data file is private to its owner whatever the umask; an existing one keeps its mode.
TEST(Prawa, NewFileIsPrivateExistingKeepsItsMode)
{
    for (const mode_t maska : {mode_t{022}, mode_t{002}, mode_t{0}}) {
        SCOPED_TRACE("umask " + std::to_string(maska));
        const Katalog k;
        Opcje opcje;
        opcje.maska = maska;
        const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\n", opcje);
        EXPECT_EQ(wynik.status, 0);
        EXPECT_EQ(czytaj(k.plik()), rekord(JAN));
        EXPECT_EQ(fs::status(k.plik()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    const Katalog k;
    zapisz(k.plik(), rekord(ANNA));
    const fs::perms zwykle =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(k.plik(), zwykle);
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(czytaj(k.plik()), rekord(ANNA) + rekord(JAN));
    EXPECT_EQ(fs::status(k.plik()).permissions(), zwykle);
}

// A data file its user may write but not read (mode 0200) still takes appends.
TEST(Prawa, WriteOnlyFileTakesAppends)
{
    const Katalog k;
    zapisz(k.plik(), rekord(ANNA));
    fs::permissions(k.plik(), fs::perms::owner_write);
    Opcje opcje;
    opcje.zwykle_uprawnienia = true;
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\n", opcje);
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, MENU + ILE + POLA + MENU);
    EXPECT_EQ(czytaj(k.plik()), rekord(ANNA) + rekord(JAN));
}

// With no data file before, a write cut short by a file size limit leaves nothing of the
// record behind, so that the next entry cannot be glued to a fragment.
TEST(PolowaZapisuBezPliku, NothingIsLeft)
{
    const Katalog k;
    Opcje opcje;
    opcje.limit_pliku = 10;
    const Wynik wynik = uruchom(k, "1\n2\n" + wpisana(JAN) + wpisana(ANNA) + "4\n", opcje);
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, MENU + ILE + POLA + NIE_ZAPISZE + POLA + NIE_ZAPISZE + MENU);
    EXPECT_EQ(czytaj(k.plik()), "");
}

// A file whose last line end is missing, and a write that fails: the line end added before the
// record goes with it, and the file is left byte for byte as the user saved it.
TEST(PolowaZapisuBezKoncaLinii, FileIsLeftAsSaved)
{
    for (const long ponad : {0L, 1L, 5L}) {
        SCOPED_TRACE("room for " + std::to_string(ponad) + " bytes");
        const Katalog k;
        const std::string przed = "Anna\nNowak\nKrotka\n1\n2\n600100200";
        zapisz(k.plik(), przed);
        Opcje opcje;
        opcje.limit_pliku = przed.size() + static_cast<rlim_t>(ponad);
        const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\n", opcje);
        EXPECT_EQ(wynik.status, 0);
        EXPECT_EQ(wynik.wyjscie, MENU + ILE + POLA + NIE_ZAPISZE + MENU);
        EXPECT_EQ(czytaj(k.plik()), przed);
    }
}

// A write error that shows only when the file is closed: the record is reported and cut back.
TEST(BladPrzyZamknieciu, RecordIsCutBack)
{
    const char* shim = std::getenv("KSIAZKA_ZAMKNIECIE_EIO");
    if (shim == nullptr || *shim == '\0')
        GTEST_SKIP() << "needs the preloaded close shim, built for the native program without sanitizers";
    const Katalog k;
    zapisz(k.plik(), rekord(ANNA));
    setenv("LD_PRELOAD", shim, 1);
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "3\n4\n");
    unsetenv("LD_PRELOAD");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, MENU + ILE + POLA + NIE_ZAPISZE + MENU + lista(ANNA) + MENU);
    EXPECT_EQ(czytaj(k.plik()), rekord(ANNA));
}

// The program reads no further than the replies it takes: what follows on a seekable standard
// input is left for the next program, as a shell script expects.
TEST(Wejscie, RestIsLeftForTheNextProgram)
{
    const Katalog k;
    Opcje opcje;
    opcje.potem = "cat";
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\nreszta dla cat\n", opcje);
    EXPECT_EQ(wynik.status, 0);
    // The line end after the 4 is not part of the reply, so it is left too.
    EXPECT_EQ(wynik.wyjscie, MENU + ILE + POLA + MENU + "\nreszta dla cat\n");
}

// The file edited by hand between two batches of one run: the missing last line end is seen anew.
TEST(EdycjaRecznaWTrakcie, LineEndIsAddedBeforeTheSecondBatch)
{
    const Katalog k;
    int wejscie = -1;
    const pid_t pid = start_z_rury(k, &wejscie);
    auto pisz = [fd = wejscie](const std::string& tekst) {
        return write(fd, tekst.data(), tekst.size()) == static_cast<ssize_t>(tekst.size());
    };
    ASSERT_TRUE(pisz("1\n1\n" + wpisana(JAN)));
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (czytaj(k.plik()) != rekord(JAN) && std::chrono::steady_clock::now() < koniec)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string bez_konca = rekord(JAN);
    bez_konca.pop_back();
    zapisz(k.plik(), bez_konca);
    ASSERT_TRUE(pisz("1\n1\n" + wpisana(ANNA) + "4\n"));
    close(wejscie);
    EXPECT_EQ(czekaj(pid, std::chrono::seconds(60)), 0);
    EXPECT_EQ(czytaj(k.plik()), rekord(JAN) + rekord(ANNA));
}

} // namespace
