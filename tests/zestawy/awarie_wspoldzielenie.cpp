// Another Windows program holding the book a moment: a virus scanner, a backup or sync tool, an
// indexer, a spreadsheet. Windows holds every program to the share mode it opened a file with, so
// the .exe's open meets a sharing violation; it tries again for about a second, then refuses as
// before. The holder (tests/wine/trzymacz.cpp, built with the .exe) runs in the same Wine prefix,
// whose server enforces share modes between the programs of the prefix.

#include "awarie.h"

#include <climits>
#include <map>
#include <sstream>

namespace {

using namespace awarie;

// How the other program holds the book: its access and share mode, as trzymacz takes them (none
// at all where `dostep` is empty), and for how long.
struct Trzymacz {
    std::string dostep;
    std::string udzial;
    int przez_ms = 0; // the whole run when longer than the run
};

inline const Trzymacz NIKT{};

// A row: the holder; the dialogue before the hold, the reply typed once the holder holds the book,
// and what the run must then show. The book holds ANNA's record before. Built as a sentence: a
// dialogue (zapis, partia, wczytanie), then what differs from the defaults.
struct Trzymanie {
    std::string nazwa;
    Trzymacz trzymacz;
    std::string przed;           // typed at once
    std::string widac;           // what the program shows before the hold begins
    std::string w_trakcie;       // typed once the book is held, and then "4"
    std::string wyjscie;         // all the program prints
    std::vector<Osoba> dopisane; // the records the file holds after ANNA's
    // The opens of the book that fail in Wine's trace, at least and at most: the hold met, retried or
    // refused.
    int nieudanych_od = 1;
    int nieudanych_do = INT_MAX;
    int otwarc = -1; // the opens of the book the trace must show; -1: any number
    std::optional<fs::perms> prawa = std::nullopt; // the book's mode, where it is not the default

    Trzymanie nieudanych(int ile) const
    {
        Trzymanie t = *this;
        t.nieudanych_od = ile;
        t.nieudanych_do = ile;
        return t;
    }
    // The hold outlasts the tries: more than one open failed.
    Trzymanie ponawiane() const
    {
        Trzymanie t = *this;
        t.nieudanych_od = 2;
        return t;
    }
    Trzymanie otwiera(int ile) const
    {
        Trzymanie t = *this;
        t.otwarc = ile;
        return t;
    }
    Trzymanie z_prawami(fs::perms jakie) const
    {
        Trzymanie t = *this;
        t.prawa = jakie;
        return t;
    }
};

KSIAZKA_WIERSZ(Trzymanie)

constexpr int CHWILA_MS = 500;           // a moment's hold, shorter than the program's second of tries
constexpr int CALY_PRZEBIEG_MS = 120000; // longer than any run

// An entry typed up to its telephone, whose prompt then waits.
std::string bez_telefonu(const Osoba& o)
{
    return o.imie + " " + o.nazwisko + " " + o.ulica + " " + o.dom + " " + o.lokal + "\n";
}

// The entries typed, all but the first one's telephone before the hold, the rest once the book is
// held; saved, or refused with the message.
Trzymanie partia(const std::string& nazwa, const Trzymacz& trzymacz, const std::vector<Osoba>& wpisy,
                 bool zapisane = true)
{
    Trzymanie t;
    t.nazwa = nazwa;
    t.trzymacz = trzymacz;
    t.przed = "1\n" + std::to_string(wpisy.size()) + "\n" + bez_telefonu(wpisy[0]);
    t.widac = MENU + ILE + POLA;
    t.w_trakcie = wpisy[0].telefon + "\n";
    for (size_t n = 1; n < wpisy.size(); ++n)
        t.w_trakcie += wpisana(wpisy[n]);
    t.wyjscie = MENU + ILE;
    for (size_t n = 0; n < wpisy.size(); ++n)
        t.wyjscie += POLA + (zapisane ? "" : NIE_ZAPISZE);
    t.wyjscie += MENU;
    if (zapisane)
        t.dopisane = wpisy;
    return t;
}

Trzymanie zapis(const std::string& nazwa, const Trzymacz& trzymacz, bool zapisany = true)
{
    return partia(nazwa, trzymacz, {JAN}, zapisany);
}

// A show command, what is typed for it and what it prints.
struct Polecenie {
    std::string wpisane;
    std::string pokazane;
};

// A show command typed once the book is held.
Trzymanie wczytanie(const std::string& nazwa, const Trzymacz& trzymacz, const Polecenie& polecenie)
{
    Trzymanie t;
    t.nazwa = nazwa;
    t.trzymacz = trzymacz;
    t.widac = MENU;
    t.w_trakcie = polecenie.wpisane;
    t.wyjscie = MENU + polecenie.pokazane + MENU;
    return t;
}

const std::vector<Trzymanie> TRZYMANIA = {
    // Nothing holds the book: an append opens it twice, the lock's handle and the stream, as before.
    zapis("nikt_nie_trzyma", NIKT).nieudanych(0).otwiera(2),
    // A reader that shares reads only, a moment around a save: saved, whole, no message.
    zapis("odczyt_dzielacy_odczyt_przy_zapisie", {"r", "r", CHWILA_MS}),
    // One that shares nothing, around a listing and around one entry shown: listed.
    wczytanie("odczyt_wylaczny_przy_liscie", {"r", "", CHWILA_MS}, {"3\n", lista(ANNA)}),
    wczytanie("odczyt_wylaczny_przy_pokazie", {"r", "", CHWILA_MS}, {"2\n1\n", NR + pokaz(ANNA)}),
    // A sync or backup tool's delete access, sharing everything: the lock's open passes, the append's
    // stream, which shares no deletion, meets it.
    zapis("usuwajacy_dzielacy_wszystko_przy_zapisie", {"rd", "rwd", CHWILA_MS}),
    // A batch of two during a moment's hold: both saved once it ends.
    partia("partia_przy_odczycie_dzielacym_odczyt", {"r", "r", CHWILA_MS}, {JAN, EWA}),
    // Held for the whole run: refused with the message after the tries, the file as before.
    zapis("odczyt_dzielacy_odczyt_caly_czas", {"r", "r", CALY_PRZEBIEG_MS}, false).ponawiane(),
    // A read-only book is refused at once: access denied is no other program's moment, so only the
    // two opens of before fail (reading and writing, then writing alone).
    zapis("tylko_do_odczytu_bez_ponawiania", NIKT, false)
        .z_prawami(fs::perms::owner_read)
        .nieudanych(2)
        .otwiera(2),
};

// The opens of the data file in Wine's trace (trace+file), and how many of them failed: each
// CreateFileW of the book, and the answer the same thread gives it next.
std::pair<int, int> otwarcia_ksiazki(const std::string& slad)
{
    std::istringstream linie_sladu(slad);
    std::map<std::string, bool> otwiera; // the threads whose next answer is the book's open
    int otwarc = 0;
    int nieudanych = 0;
    for (std::string linia; std::getline(linie_sladu, linia);) {
        const std::string watek = linia.substr(0, linia.find(':'));
        if (linia.find(":CreateFileW L\"" + std::string(NAZWA_PLIKU) + "\"") != std::string::npos) {
            otwiera[watek] = true;
            ++otwarc;
        } else if (linia.find(":CreateFileW returning ") != std::string::npos && otwiera[watek]) {
            otwiera[watek] = false;
            nieudanych += linia.find("returning FFFFFFFFFFFFFFFF") != std::string::npos ? 1 : 0;
        }
    }
    return {otwarc, nieudanych};
}

// Starts the holder in the working folder; gives its pid once it holds the book, or -1 with why.
pid_t trzymaj(const Katalog& k, const Trzymacz& t, const std::string& program_trzymacza, std::string* blad)
{
    int rura[2];
    if (pipe2(rura, O_CLOEXEC) != 0)
        std::abort();
    Opcje opcje;
    opcje.program = pod_wine_bez_programu() + "'" + program_trzymacza + "' " + NAZWA_PLIKU + " '" + t.dostep +
                    "' '" + t.udzial + "' " + std::to_string(t.przez_ms);
    const int nic = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = start(k, nic, rura[1], opcje);
    close(nic);
    close(rura[1]);
    Zawieszenie zawieszenie{{pid}, std::nullopt};
    std::string wypisane;
    while (wypisane.find("trzymam") == std::string::npos &&
           czytaj_dalej(rura[0], wypisane, zawieszenie, blad)) {
    }
    close(rura[0]);
    if (wypisane.find("trzymam") != std::string::npos)
        return pid;
    *blad = "the holder does not hold the book: " + *blad + wypisane;
    zabij(pid);
    return -1;
}

class Trzymane : public testing::TestWithParam<Trzymanie> {};

TEST_P(Trzymane, OtherProgramsMomentCostsNoEntry)
{
    const Trzymanie& t = GetParam();
    if (!pod_wine())
        GTEST_SKIP() << "Windows share modes: on Linux another program's open stands in no one's way";
    const std::string trzymacz = z_otoczenia("KSIAZKA_TRZYMACZ");
    if (!t.trzymacz.dostep.empty() && trzymacz.empty())
        GTEST_SKIP()
            << "needs the holder, tests/wine/trzymacz.cpp built with the .exe: KSIAZKA_TRZYMACZ names it";
    if (t.prawa && geteuid() == 0)
        GTEST_SKIP() << WINE_JAKO_ROOT;
    const Katalog k;
    const std::string przed = linie(rekord(ANNA));
    zapisz(k.plik(), przed);
    if (t.prawa)
        fs::permissions(k.plik(), *t.prawa);
    Opcje opcje;
    opcje.otoczenie = {"WINEDEBUG=trace+file"};
    opcje.bledy = k.sciezka / "slad";
    Rozmowa rozmowa(k, opcje);
    ASSERT_TRUE(rozmowa.pisz(t.przed));
    ASSERT_EQ(rozmowa.czekaj_na(linie(t.widac)), "");
    pid_t trzymajacy = -1;
    if (!t.trzymacz.dostep.empty()) {
        std::string blad;
        trzymajacy = trzymaj(k, t.trzymacz, trzymacz, &blad);
        ASSERT_GT(trzymajacy, 0) << blad;
    }
    ASSERT_TRUE(rozmowa.pisz(t.w_trakcie + "4\n"));
    const int status = rozmowa.zakoncz();
    if (trzymajacy > 0)
        zabij(trzymajacy);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rozmowa.wyjscie, linie(t.wyjscie));
    std::string po = przed;
    for (const Osoba& o : t.dopisane)
        po += linie(rekord(o));
    if (t.prawa)
        fs::permissions(k.plik(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(bajt_w_bajt(czytaj(k.plik()), po));
    const auto [otwarc, nieudanych] = otwarcia_ksiazki(czytaj(opcje.bledy));
    EXPECT_GT(otwarc, 0) << "Wine's trace shows no open of the book: its form has changed";
    if (t.otwarc >= 0) {
        EXPECT_EQ(otwarc, t.otwarc) << "the opens of the book in Wine's trace";
    }
    EXPECT_GE(nieudanych, t.nieudanych_od) << "the program did not meet the hold, so the row proves nothing";
    EXPECT_LE(nieudanych, t.nieudanych_do)
        << "an open that no other program stood in the way of was tried again";
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Trzymane, testing::ValuesIn(TRZYMANIA), NazwaWiersza());

} // namespace
