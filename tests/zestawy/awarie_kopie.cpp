// Several copies of the program at once, and the file changed by another hand during a run:
// every record whole, none cut away by another copy's cut-back.

#include "awarie.h"

#include <map>
#include <sstream>
#include <sys/file.h>

namespace {

using namespace awarie;

// Several copies add their batches into one file at the same moment: short records, long ones
// (a record split in several writes would interleave), and long ones into a file whose last line
// end is missing (the look at the last byte must not race with another copy's append).
struct Kopie {
    const char* nazwa;
    int kopie;
    int wpisy;
    size_t dlugosc_imienia = 0;
    bool bez_konca_linii = false; // the file starts as one record without its last line end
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
    // They take turns, so together they have the time of many runs.
    Zawieszenie zawieszenie{kopie, std::nullopt};
    zawieszenie.koniec = zawieszenie.od + std::chrono::seconds(300);
    std::string zawieszone;
    auto zakonczone = [&kopie] {
        return std::all_of(kopie.begin(), kopie.end(),
                           [](pid_t kopia) { return zakonczony(kopia).has_value(); });
    };
    while (!zakonczone() && (zawieszone = zawieszenie.sprawdz()).empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(zawieszone, "") << "while the copies take turns";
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
                         testing::Values(Kopie{"osiem_kopii", 8, 500}, Kopie{"dwie_po_3000", 2, 3000},
                                         Kopie{"dlugie_rekordy", 6, 200, 9000},
                                         Kopie{"dlugie_bez_konca_linii", 4, 60, 9000, true}),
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

} // namespace
