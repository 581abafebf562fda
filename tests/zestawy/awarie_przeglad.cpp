// The sweep and the census: every call on the data file failed in turn, and no call made on it that
// the faults do not count.

#include "awarie.h"

#include <map>
#include <regex>
#include <set>

namespace {

using namespace awarie;

// The sweep, as SQLite's I/O-error test runs: each scenario is run clean once, with the preloaded faults
// listing every call it makes on the data file and its folder; then, for every call n, a run in
// which call n fails once, one in which it and every later call fail, and for a write one that puts
// half its bytes first, for a read one that finds the file cut short. A call the program gains is
// in the sweep the day it is written; the census below sees that none escapes the count. On the
// .exe, strace's injection plays the preload's part, on the calls Wine's process makes on the file.

// The data file before the batch.
struct Przed {
    std::string plik;                // its bytes
    std::vector<Osoba> wczesniejsze; // its whole entries, which nothing may change
    std::vector<Osoba> pokazane;     // how it lists, a partial record completed
};

struct Scenariusz {
    std::string nazwa;
    std::vector<Osoba> partia;                 // the entries typed in one batch
    std::optional<Przed> przed = std::nullopt; // none: the file is missing
};

KSIAZKA_WIERSZ(Scenariusz)

// What the scenario's file holds before: nothing, when it is missing.
const Przed& przed_partia(const Scenariusz& s)
{
    static const Przed BRAK{};
    return s.przed ? *s.przed : BRAK;
}

const std::vector<Scenariusz>& scenariusze()
{
    static const std::vector<Scenariusz> wszystkie = {
        {"nowy", {JAN}},
        {"istniejacy", {JAN}, Przed{rekord(EWA) + rekord(ANNA), {EWA, ANNA}, {EWA, ANNA}}},
        {"bez_konca", {JAN}, Przed{bez_konca_linii(rekord(EWA)), {EWA}, {EWA}}},
        {"niepelny",
         {JAN},
         Przed{rekord(EWA) + KRZYSZTOF.imie + "\n" + KRZYSZTOF.nazwisko.substr(0, 7),
               {EWA},
               {EWA, {KRZYSZTOF.imie, KRZYSZTOF.nazwisko.substr(0, 7), "", "0", "0", "0"}}}},
        {"partia", {JAN, ANNA, KRZYSZTOF}, Przed{rekord(EWA), {EWA}, {EWA}}},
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
        zapisz(k.plik(), przed_partia(s).plik);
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

using wywolania::Sposob;

// One row: the scenario and the call that fails, how (tests/wspolne/wywolania.h's Sposob), as the preload's
// ZMIENNA_AWARII_NR for a Linux program or as strace's injections for the .exe. A build the sweep
// cannot reach has one row, saying why.
struct Przeglad {
    std::string nazwa;
    size_t scenariusz = 0;
    std::optional<Sposob> sposob = std::nullopt; // none in a row that runs no sweep
    std::string awaria;                          // a Linux program's fault: the variable's value
    // The .exe's instead: strace's -e inject options, and the calls they name, for its -e trace.
    struct PodWine {
        std::string wstrzykniecia;
        std::string wywolania;
    };
    std::optional<PodWine> wine = std::nullopt;
    std::string pominiety; // why the sweep cannot run on this build
};

// A row of the scenario's n-th call, or of none without `sposob`.
Przeglad wiersz(const std::string& nazwa, size_t scenariusz, std::optional<Sposob> sposob)
{
    Przeglad p;
    p.nazwa = nazwa;
    p.scenariusz = scenariusz;
    p.sposob = sposob;
    return p;
}

// A build's one row where the sweep cannot reach it, saying why.
Przeglad pominiety(const std::string& powod)
{
    Przeglad p;
    p.nazwa = "bez_zaklocen";
    p.pominiety = powod;
    return p;
}

KSIAZKA_WIERSZ(Przeglad)

// strace's injections that fail the i-th of the calls (a system call counts its own invocations):
// that one alone, or it and every later one of every kind.
std::string wstrzykniecia(const std::vector<std::string>& wywolania, size_t i, Sposob sposob)
{
    auto przed = [&](const std::string& nazwa) {
        return std::count(wywolania.begin(), wywolania.begin() + static_cast<long>(i), nazwa);
    };
    const std::string& to = wywolania[i];
    if (sposob == Sposob::raz)
        return "-e inject=" + to + ":error=EIO:when=" + std::to_string(przed(to) + 1);
    if (sposob == Sposob::zero)
        return "-e inject=" + to + ":retval=0:when=" + std::to_string(przed(to) + 1);
    std::map<std::string, long> rodzaje;
    for (size_t n = i; n < wywolania.size(); ++n)
        rodzaje.emplace(wywolania[n], przed(wywolania[n]) + 1);
    std::string wynik;
    for (const auto& [nazwa, od] : rodzaje)
        wynik += "-e inject=" + nazwa + ":error=EIO:when=" + std::to_string(od) + "+ ";
    return wynik;
}

// The further ways a call of the clean run fails, as its row of tests/wspolne/wywolania.h gives them: by
// the counted name on Linux, by the system call's under Wine.
std::vector<Sposob> inne_sposoby(const std::string& wywolanie)
{
    std::set<Sposob> wynik;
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
        wynik.push_back(wiersz(s.nazwa + "_bez_wywolan", n, std::nullopt));
    for (size_t i = 0; i < wywolania.size(); ++i) {
        const std::string nazwa = s.nazwa + "_" + std::to_string(i + 1) + "_" + wywolania[i];
        std::vector<Sposob> sposoby = {Sposob::raz, Sposob::odtad};
        const std::vector<Sposob> inne = inne_sposoby(wywolania[i]);
        sposoby.insert(sposoby.end(), inne.begin(), inne.end());
        for (const Sposob sposob : sposoby) {
            const std::string dopisek =
                sposob == Sposob::raz ? "" : std::string("_") + wywolania::nazwa_sposobu(sposob);
            Przeglad p = wiersz(nazwa + dopisek, n, sposob);
            if (pod_wine()) {
                const std::set<std::string> rodzaje(wywolania.begin() + static_cast<long>(i),
                                                    wywolania.end());
                p.wine = Przeglad::PodWine{wstrzykniecia(wywolania, i, sposob), ""};
                for (const std::string& rodzaj : rodzaje)
                    p.wine->wywolania += (p.wine->wywolania.empty() ? "" : ",") + rodzaj;
            } else
                p.awaria = wywolania::awaria_nr(static_cast<long>(i + 1), sposob);
            // strace cannot put half a write in the file.
            if (!pod_wine() || sposob != Sposob::polowa)
                wynik.push_back(p);
        }
    }
}

std::vector<Przeglad> przeglady()
{
    if (pod_wine() && strace().empty())
        return {pominiety(BEZ_STRACE + " for the .exe")};
    if (!pod_wine() && zaklocenia().empty())
        return {pominiety("needs the preloaded faults of tests/zaklocenia/zaklocenia.cpp: built for this "
                          "build's own program "
                          "without sanitizers; KSIAZKA_ZAKLOCENIA names them for another")};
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

// An assertion of several checks: each failure's text on a line of its own, none stopping the rest.
testing::AssertionResult z_bledow(std::string bledy)
{
    if (bledy.empty())
        return testing::AssertionSuccess();
    if (bledy.back() == '\n')
        bledy.pop_back();
    return testing::AssertionFailure() << bledy;
}

// The faulted run's options: the preload's fault for a Linux program, strace's injections for the .exe.
Opcje z_awaria(const Katalog& k, const Przeglad& p)
{
    Opcje opcje;
    if (p.wine) {
        const Przeglad::PodWine& wine = *p.wine;
        opcje.opakowanie = strace_na_pliku(k, wine.wywolania, "-o /dev/null " + wine.wstrzykniecia);
    } else
        opcje.otoczenie = {std::string(wywolania::ZMIENNA_AWARII_NR) + "=" + p.awaria};
    return opcje;
}

// Whether the faulted run's cut-back of a failed entry failed too: on the .exe the cut-back's calls are
// Wine's, failed with the rest from n on; a Linux program's count says it.
bool ciecie_zawiodlo(const Katalog& k, const Przeglad& p)
{
    const std::vector<Policzone> policzone = spis_wywolan(k);
    return (pod_wine() && p.sposob == Sposob::odtad) ||
           std::any_of(policzone.begin(), policzone.end(),
                       [](const Policzone& w) { return w.zawiodlo && w.nazwa == "truncate"; });
}

testing::AssertionResult zakonczony_zerem(const Wynik& wynik)
{
    if (wynik.status == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "status " << wynik.status << " (-1: the program hangs, was killed or did not end)";
}

// The output is the batch's, each entry with or without the message; `zapisane` then says which it
// reports saved.
testing::AssertionResult partia_w_wyjsciu(const Wynik& wynik, const Scenariusz& s,
                                          std::vector<bool>& zapisane)
{
    const std::optional<std::vector<bool>> z_wyjscia = zapisane_z(wynik.wyjscie, s.partia.size());
    if (!z_wyjscia)
        return testing::AssertionFailure() << "the output is no batch with or without the message:\n"
                                           << wynik.wyjscie;
    zapisane = *z_wyjscia;
    return testing::AssertionSuccess();
}

testing::AssertionResult przechowane_bez_zmian(const std::string& plik, const Scenariusz& s)
{
    if (zaczyna_sie(plik, przed_partia(s).plik))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "what was stored is changed: the file holds\n" << plik;
}

// What the file holds after a faulted run, as far as the test can tell: the entries that show
// after what was there, and whether something else is left at its end, which the next run
// completes into an entry of its own.
struct PoAwarii {
    std::string plik;
    std::vector<Osoba> obecne;
    bool reszta = false;
};

// Each entry of the batch in its own slot after what was stored and reported saved, or reported lost
// with nothing of it in the file, and nothing more than whole records after them; a failed cut-back
// may leave a lost entry's record, or a start of one. A read that found the file cut short may leave
// anything after what was stored. `po` then holds what the file shows.
testing::AssertionResult wpisy_na_miejscach(const Przeglad& p, const std::vector<bool>& zapisane, bool ciecie,
                                            PoAwarii& po)
{
    const Scenariusz& s = scenariusze()[p.scenariusz];
    const std::string& plik = po.plik;
    if (p.sposob == Sposob::zero) {
        po.obecne = przed_partia(s).wczesniejsze;
        po.reszta = true;
        return testing::AssertionSuccess();
    }
    po.obecne = przed_partia(s).pokazane;
    std::string bledy;
    size_t od = przed_partia(s).plik.size();
    for (size_t n = 0; n < s.partia.size(); ++n) {
        const std::string nowy = linie(rekord(s.partia[n]));
        const size_t poczatek = za_koncami_linii(plik, od);
        const bool jest = plik.compare(poczatek, nowy.size(), nowy) == 0;
        if (!jest && zapisane[n])
            bledy += "entry " + std::to_string(n + 1) + " is reported saved, but is not in the file\n";
        if (jest && !zapisane[n] && !ciecie)
            bledy += "entry " + std::to_string(n + 1) + " is reported lost, but is in the file\n";
        if (jest) {
            od = poczatek + nowy.size();
            po.obecne.push_back(s.partia[n]);
        }
    }
    po.reszta = od != plik.size();
    if (po.reszta && !ciecie)
        bledy += "more than whole records after what was stored: the file holds\n" + plik;
    return z_bledow(bledy);
}

// The next clean run after the faulted one: status 0, its entry in a slot of its own after what was
// there, with only line ends before it, and every earlier entry listed as it was.
testing::AssertionResult nastepny_na_swoim_miejscu(const Katalog& k, const PoAwarii& po)
{
    const Osoba nastepny = numer(7);
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(nastepny) + "3\n4\n");
    std::string bledy;
    if (const testing::AssertionResult zerem = zakonczony_zerem(wynik); !zerem)
        bledy += std::string("the next run: ") + zerem.message() + "\n";
    const std::string na_poczatku = linie(MENU + ILE + POLA + MENU + lista_osob(po.obecne));
    const std::string na_koncu = linie(lista(nastepny) + MENU);
    const bool w_swoim_miejscu =
        zaczyna_sie(wynik.wyjscie, na_poczatku) && konczy_sie(wynik.wyjscie, na_koncu);
    if (po.reszta && !w_swoim_miejscu)
        bledy +=
            "an earlier entry changed, or the next one is not in a slot of its own:\n" + wynik.wyjscie + "\n";
    if (const testing::AssertionResult wyjscie = bajt_w_bajt(wynik.wyjscie, na_poczatku + na_koncu);
        !po.reszta && !wyjscie)
        bledy += std::string("the next run's output: ") + wyjscie.message() + "\n";
    const std::string potem = czytaj(k.plik());
    const std::string dopisany = linie(rekord(nastepny));
    const bool dopisany_za = potem.size() >= po.plik.size() + dopisany.size() &&
                             zaczyna_sie(potem, po.plik) &&
                             za_koncami_linii(potem, po.plik.size()) == potem.size() - dopisany.size() &&
                             konczy_sie(potem, dopisany);
    if (!dopisany_za)
        bledy += "the next entry is not added after what was there, with only line ends before it:\n" + potem;
    return z_bledow(bledy);
}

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
    ASSERT_TRUE(p.sposob.has_value()) << "the clean run of " << p.nazwa << " made no call on the data file";
    const Scenariusz& s = scenariusze()[p.scenariusz];
    const Katalog k;
    const Wynik wynik = przebieg(k, s, z_awaria(k, p));
    EXPECT_TRUE(zakonczony_zerem(wynik));
    std::vector<bool> zapisane;
    ASSERT_TRUE(partia_w_wyjsciu(wynik, s, zapisane));
    PoAwarii po{czytaj(k.plik()), {}, false};
    ASSERT_TRUE(przechowane_bez_zmian(po.plik, s));
    EXPECT_TRUE(wpisy_na_miejscach(p, zapisane, ciecie_zawiodlo(k, p), po));
    EXPECT_TRUE(nastepny_na_swoim_miejscu(k, po));
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Przegladane, testing::ValuesIn(przeglady()), NazwaWiersza());

// The census: under strace, a clean run of each scenario makes no call on the data file or its
// folder that the preloaded faults do not count, so none escapes the sweep. Each system call is
// matched, in order, to the counted call it comes from: the rows of tests/wspolne/wywolania.h whose trace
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

// The census's check over a run's trace (k.sciezka / "slad", qemu's under an emulator) and its count:
// each line on the data file or its folder matched, as above, to a call the preloaded faults counted.
testing::AssertionResult kazde_policzone(const Katalog& k, bool pod_emulatorem)
{
    const std::vector<std::string> policzone = nazwy_policzonych(k);
    if (policzone.empty())
        return testing::AssertionFailure() << "the preloaded faults counted no call";
    const std::vector<std::string> na_pliku =
        pod_emulatorem ? na_pliku_i_folderze_qemu(k) : na_pliku_i_folderze(k);
    size_t i = 0;
    int z_tego = 0; // system calls already matched to policzone[i]
    for (const std::string& linia : na_pliku) {
        const std::string wywolanie = nazwa_wywolania(linia);
        if (wywolanie.empty())
            return testing::AssertionFailure() << "not a call: " << linia;
        const std::vector<std::string> mozliwe = mozliwe_wywolania(wywolanie);
        if (mozliwe.empty())
            return testing::AssertionFailure()
                   << wywolanie << " is made on the data file or its folder, and no row of "
                   << "tests/wspolne/wywolania.h shows it in a trace: " << linia;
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
        if (i >= policzone.size())
            return testing::AssertionFailure()
                   << wywolanie << " is made outside every call the preloaded faults count ("
                   << testing::PrintToString(policzone) << "): " << linia;
        z_tego = 1;
    }
    return testing::AssertionSuccess();
}

class Spis : public testing::TestWithParam<Scenariusz> {};

TEST_P(Spis, EveryCallOnTheDataFileIsOneTheFaultsCount)
{
    ZE_SHIMEM(shim);
    (void)shim;
    // Under an emulator strace would see the emulator's calls; qemu logs the program's own.
    const bool pod_emulatorem = !z_otoczenia("KSIAZKA_ZAKLOCENIA_PRZEZ").empty();
    const std::string sledzacy = strace();
    if (sledzacy.empty() && !pod_emulatorem)
        GTEST_SKIP() << BEZ_STRACE;
    const Katalog k;
    Opcje opcje;
    const std::string slad = (k.sciezka / "slad").string();
    if (pod_emulatorem)
        opcje.otoczenie = {"QEMU_STRACE=1", "QEMU_LOG_FILENAME=" + slad};
    else
        opcje.opakowanie = pod_strace("-y -e signal=none -o '" + slad + "'");
    EXPECT_TRUE(zakonczony_zerem(przebieg(k, GetParam(), opcje)));
    EXPECT_TRUE(kazde_policzone(k, pod_emulatorem));
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Spis, testing::ValuesIn(scenariusze()), NazwaWiersza());

} // namespace
