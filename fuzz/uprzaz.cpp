// Fuzzing harness: runs the whole address book on one input read from stdin, in the
// working directory. KSIAZKA_FUZZ says which of the program's two inputs the bytes are:
//   konsola - what is typed, against a small data file written afresh for every run;
//   plik    - the data file's contents, against a dialogue that lists, shows and adds;
//   oba     - both: the data file, ZNACZNIK, then what is typed; without ZNACZNIK there is no
//             data file and all of it is typed.
// The data file is rewritten before each run, so no run sees what an earlier one appended.
// At the program's end the harness checks what a user must always see, and aborts when it does
// not hold, which the fuzzer keeps as a crash:
// - the file still begins with the bytes it had, and what was added is the line ends that complete
//   its last record, then whole records, one for each entry saved, as the console writes them;
// - with the fixed dialogue: exactly its two entries were added, every record of the file lists as
//   it did before, then the completed partial record, then the two entries, as far as the table
//   of 20 reaches.
// The syncs are no-ops here, in the harness alone, so that no run waits for a disk.

#define main ksiazka_main
#include "../src/main.cpp" // NOLINT(bugprone-suspicious-include): the program itself, its main renamed
#undef main

#include "../tests/wspolne/teksty.h"

#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

// The harness's own: a sync would make every run wait for the disk, and a busy machine's disk
// look like a hang.
extern "C" int fdatasync(int /*fd*/) { return 0; }
extern "C" int fsync(int /*fd*/) { return 0; }
extern "C" void sync() {}

namespace uprzaz {

const char* const PLIK = "Jan\nKowalski\nDluga\n12\n3\n123456789\n"
                         "Anna\r\nNowak\r\nKrotka\r\n1\r\n2\r\n600100200\r\n"
                         "Ewa\nZielinska\n";
const char* const DIALOG = "3\n2\n1\n2\n2\n2\n21\n1\n2\nA B C 1 2 3\nD E F -4 5 +6\n3\n2\n3\n4\n";
// The two entries DIALOG adds, as the file holds them, and the menus before its two listings.
const char* const DODANE = "A\nB\nC\n1\n2\n3\nD\nE\nF\n-4\n5\n6\n";
// Choice 3's labels, in the order of a record's lines.
const std::string ETYKIETY[] = {dialog::LISTA_IMIE, dialog::LISTA_NAZWISKO, dialog::LISTA_ULICA,
                                dialog::LISTA_DOM,  dialog::LISTA_LOKAL,    dialog::LISTA_TELEFON};

// A record as choice 3 lists it, from its six fields.
std::string pokazany(const std::vector<std::string>& pola)
{
    std::string wynik;
    for (size_t pole = 0; pole < LINIE_WPISU; ++pole)
        wynik += ETYKIETY[pole] + pola[pole] + "\n";
    return wynik;
}

const std::string LISTA_A_D =
    pokazany({"A", "B", "C", "1", "2", "3"}) + pokazany({"D", "E", "F", "-4", "5", "6"});
constexpr int PIERWSZA_LISTA = 1;
constexpr int DRUGA_LISTA = 6;
const std::string ZNACZNIK = "\x1e\x1e";
// The menu's n-th line from 0, with its line end.
std::string linia_menu(size_t n)
{
    size_t od = 0;
    for (size_t linia = 0; linia < n; ++linia)
        od = dialog::MENU.find('\n', od) + 1;
    return dialog::MENU.substr(od, dialog::MENU.find('\n', od) + 1 - od);
}
// The menu's second line, which always starts a line (a prompt before the menu glues its first one
// to itself), and the menu's lines from it on.
const std::string MENU_TYTUL = linia_menu(1);
const auto LINIE_MENU_PO_TYTULE =
    static_cast<size_t>(std::count(dialog::MENU.begin(), dialog::MENU.end(), '\n') - 1);
const std::string& TELEFON = dialog::TELEFON;

// What the run began with, for the checks at its end.
struct Poczatek {
    bool jest_plik = false;
    std::string plik;          // the data file's bytes
    bool staly_dialog = false; // DIALOG is typed
    std::FILE* wyjscie = nullptr;
} poczatek;

void wymagaj(bool warunek, const char* co)
{
    if (warunek)
        return;
    (void)std::fprintf(stderr, "uprzaz: %s\n", co);
    std::abort();
}

std::string wszystko_z(int fd)
{
    constexpr size_t PORCJA = 4096;
    std::string wynik;
    char bufor[PORCJA];
    ssize_t ile = 0;
    while ((ile = read(fd, bufor, sizeof bufor)) > 0)
        wynik.append(bufor, static_cast<size_t>(ile));
    return wynik;
}

void zapisz(const char* nazwa, const std::string& tresc)
{
    std::FILE* f = std::fopen(nazwa, "wb");
    if (f == nullptr)
        std::abort();
    if (std::fwrite(tresc.data(), 1, tresc.size(), f) != tresc.size() || std::fclose(f) != 0)
        std::abort();
}

// A file's lines by the program's rule: a last line without its line end is one, a lone Ctrl+Z
// after the last line end (as copy a+b leaves it) is none; and whether the last one lacks its end.
struct Linie {
    size_t ile = 0;
    bool bez_konca = false;
};

Linie linie_pliku(const std::string& plik)
{
    Linie wynik;
    for (const char znak : plik)
        wynik.ile += znak == '\n' ? 1 : 0;
    const size_t ostatni = plik.rfind('\n');
    const size_t za = ostatni == std::string::npos ? plik.size() : plik.size() - ostatni - 1;
    const bool sam_ctrl_z = za == 1 && plik.back() == '\x1a';
    wynik.bez_konca = za > 0 && !sam_ctrl_z;
    wynik.ile += wynik.bez_konca ? 1 : 0;
    return wynik;
}

// The line ends that complete a file's last record before the next one: the last line's end, then
// as many empty lines as the record lacks.
std::string dopelnienie(const std::string& plik)
{
    const Linie linie = linie_pliku(plik);
    const size_t pustych = (LINIE_WPISU - linie.ile % LINIE_WPISU) % LINIE_WPISU;
    return std::string(pustych + (linie.bez_konca ? 1 : 0), '\n');
}

// A text line as the console gives one: a word, without whitespace.
bool slowo(const std::string& linia)
{
    return !linia.empty() && linia.find_first_of(" \t\n\v\f\r") == std::string::npos;
}

// A number line as the program writes one: decimal, no leading zero or plus, within 32 bits.
bool liczba(const std::string& linia)
{
    constexpr size_t NAJWIECEJ_CYFR = std::numeric_limits<int>::digits10 + 1;
    const size_t cyfry = !linia.empty() && linia[0] == '-' ? 1 : 0;
    if (linia.size() == cyfry || linia.find_first_not_of("0123456789", cyfry) != std::string::npos ||
        (linia[cyfry] == '0' && linia.size() > cyfry + 1) || linia == "-0" ||
        linia.size() > cyfry + NAJWIECEJ_CYFR)
        return false;
    const long long wartosc = std::strtoll(linia.c_str(), nullptr, 10);
    return wartosc >= INT_MIN && wartosc <= INT_MAX;
}

// Whole records after the completing line ends, each as the console writes one; how many.
size_t rekordy(const std::string& dodane)
{
    wymagaj(dodane.empty() || dodane.back() == '\n', "what was added does not end in a line end");
    std::vector<std::string> linie;
    size_t od = 0;
    for (size_t koniec = dodane.find('\n'); koniec != std::string::npos; koniec = dodane.find('\n', od)) {
        linie.push_back(dodane.substr(od, koniec - od));
        od = koniec + 1;
    }
    wymagaj(linie.size() % LINIE_WPISU == 0, "what was added is not whole records");
    for (size_t n = 0; n < linie.size(); n += LINIE_WPISU) {
        for (size_t pole = 0; pole < 3; ++pole)
            wymagaj(slowo(linie[n + pole]), "a text field added is not one word");
        for (size_t pole = 3; pole < LINIE_WPISU; ++pole)
            wymagaj(liczba(linie[n + pole]), "a number field added is not a number as the program writes it");
    }
    return linie.size() / LINIE_WPISU;
}

size_t ile_razy(const std::string& tekst, const std::string& szukany)
{
    size_t ile = 0;
    for (size_t od = tekst.find(szukany); od != std::string::npos; od = tekst.find(szukany, od + 1))
        ++ile;
    return ile;
}

// The output's lines, each with its line end. Every line the program prints begins with text of
// its own (a label, a prompt, a menu line), and no line of the file holds a line end, so a file's
// bytes cannot pass for one of them.
std::vector<std::string> linie_wyjscia(const std::string& wyjscie)
{
    std::vector<std::string> wynik;
    for (size_t od = 0; od < wyjscie.size();) {
        const size_t koniec = std::min(wyjscie.find('\n', od), wyjscie.size() - 1);
        wynik.push_back(wyjscie.substr(od, koniec - od + 1));
        od = koniec + 1;
    }
    return wynik;
}

// The line after the n-th menu.
size_t po_menu(const std::vector<std::string>& linie, int n)
{
    int menu = 0;
    size_t i = 0;
    for (; i < linie.size() && menu < n; ++i)
        if (linie[i] == MENU_TYTUL)
            ++menu;
    wymagaj(menu == n, "the fixed dialogue ended early");
    return i + LINIE_MENU_PO_TYTULE - 1;
}

// The records a listing shows from the given line on, six lines each, the first its first name's.
std::vector<std::string> lista_po_menu(const std::vector<std::string>& linie, size_t i)
{
    std::vector<std::string> pokazane;
    for (; i + LINIE_WPISU <= linie.size() && linie[i].rfind(dialog::LISTA_IMIE, 0) == 0; i += LINIE_WPISU) {
        std::string szesc_linii;
        for (size_t k = 0; k < LINIE_WPISU; ++k)
            szesc_linii += linie[i + k];
        pokazane.push_back(szesc_linii);
    }
    return pokazane;
}

// The records that a load of the given bytes lists, as far as the table reaches, each as its six
// labelled lines: the harness's own reading of the load (a CR before a line end and a Ctrl+Z at a
// line's start dropped, a number line read as the console reads a number).
std::vector<std::string> lista_pliku(const std::string& plik)
{
    std::vector<std::string> linie;
    for (size_t od = 0; od < plik.size();) {
        const size_t koniec = std::min(plik.find('\n', od), plik.size());
        std::string linia = plik.substr(od, koniec - od);
        if (!linia.empty() && linia.back() == '\r')
            linia.pop_back();
        if (!linia.empty() && linia.front() == '\x1a')
            linia.erase(0, 1);
        linie.push_back(linia);
        od = koniec + 1;
    }
    std::vector<std::string> wynik;
    for (size_t n = 0; n + LINIE_WPISU <= linie.size() && wynik.size() < ROZMIAR_DANYCH; n += LINIE_WPISU) {
        std::vector<std::string> pola(linie.begin() + static_cast<std::ptrdiff_t>(n),
                                      linie.begin() + static_cast<std::ptrdiff_t>(n + LINIE_WPISU));
        for (size_t pole = 3; pole < LINIE_WPISU; ++pole) {
            const long long wartosc = std::strtoll(pola[pole].c_str(), nullptr, 10);
            pola[pole] = std::to_string(std::clamp<long long>(wartosc, INT_MIN, INT_MAX));
        }
        wynik.push_back(pokazany(pola));
    }
    return wynik;
}

// Every listing, whatever was typed: its records are the first ones of the file at its end, since
// an append changes nothing stored; before any entry is typed to its end, exactly the records the
// file began with, and after the last one, exactly those it ends with (each as far as the table
// reaches); never fewer than an earlier listing.
void listy(const std::vector<std::string>& linie, const std::string& plik)
{
    const std::vector<std::string> na_koncu = lista_pliku(plik);
    const size_t na_poczatku = lista_pliku(poczatek.plik).size();
    const size_t wszystkie_wpisy =
        std::accumulate(linie.begin(), linie.end(), size_t{0},
                        [](size_t ile, const std::string& linia) { return ile + ile_razy(linia, TELEFON); });
    size_t wpisy_przed = 0;
    size_t poprzednia = 0;
    for (size_t i = 0; i < linie.size(); ++i) {
        wpisy_przed += ile_razy(linie[i], TELEFON);
        if (linie[i] != MENU_TYTUL || i + LINIE_MENU_PO_TYTULE >= linie.size())
            continue;
        const std::vector<std::string> pokazane = lista_po_menu(linie, i + LINIE_MENU_PO_TYTULE);
        if (pokazane.empty())
            continue;
        wymagaj(pokazane.size() <= na_koncu.size() &&
                    std::equal(pokazane.begin(), pokazane.end(), na_koncu.begin()),
                "a listing shows other records than the file's first ones");
        wymagaj(wpisy_przed > 0 || pokazane.size() == na_poczatku,
                "a listing before any entry shows another number of records than the file began with");
        wymagaj(wpisy_przed < wszystkie_wpisy || pokazane.size() == na_koncu.size(),
                "a listing after the last entry shows another number of records than the file ends with");
        wymagaj(pokazane.size() >= poprzednia, "a listing shows fewer records than an earlier one");
        poprzednia = pokazane.size();
    }
}

// The fixed dialogue's listings, before and after its two entries.
void po_dialogu(const std::string& wyjscie)
{
    const std::vector<std::string> linie = linie_wyjscia(wyjscie);
    const std::vector<std::string> przed = lista_po_menu(linie, po_menu(linie, PIERWSZA_LISTA));
    const std::vector<std::string> po = lista_po_menu(linie, po_menu(linie, DRUGA_LISTA));
    // The records the file makes once completed, by the append's rule: the load may already count
    // a lone Ctrl+Z after the last line end as the line that completes one.
    const size_t razem = ((linie_pliku(poczatek.plik).ile + LINIE_WPISU - 1) / LINIE_WPISU) + 2;
    wymagaj(po.size() == std::min<size_t>(ROZMIAR_DANYCH, razem),
            "the listing after the append has another number of records");
    wymagaj(przed.size() <= po.size() && std::equal(przed.begin(), przed.end(), po.begin()),
            "a record of the file lists otherwise after the append");
    if (razem <= ROZMIAR_DANYCH)
        wymagaj(po[razem - 2] + po[razem - 1] == LISTA_A_D,
                "the two entries added are not in the slots after the file's records");
}

// At the program's end, before its table and stream are released.
void sprawdz()
{
    std::cout.flush();
    wymagaj(std::fflush(stdout) == 0 && std::fseek(poczatek.wyjscie, 0, SEEK_SET) == 0,
            "cannot read the program's output back");
    const std::string wyjscie = wszystko_z(fileno(poczatek.wyjscie));
    std::error_code blad;
    const bool jest = std::filesystem::exists(NAZWA_PLIKU, blad);
    std::string zawartosc;
    if (jest) {
        std::FILE* f = std::fopen(NAZWA_PLIKU, "rb");
        wymagaj(f != nullptr, "the data file cannot be read back");
        zawartosc = wszystko_z(fileno(f));
        (void)std::fclose(f);
    }
    const std::string& przed = poczatek.plik;
    wymagaj(!poczatek.jest_plik || jest, "the data file is gone");
    wymagaj(zawartosc.compare(0, przed.size(), przed) == 0 && zawartosc.size() >= przed.size(),
            "the data file no longer begins with the bytes it had");
    listy(linie_wyjscia(wyjscie), zawartosc);
    std::string dodane = zawartosc.substr(przed.size());
    if (dodane.empty())
        return;
    const std::string dopelniajace = dopelnienie(przed);
    wymagaj(dodane.compare(0, dopelniajace.size(), dopelniajace) == 0,
            "the file's last record is not completed by the program's rule before the first entry added");
    dodane.erase(0, dopelniajace.size());
    const size_t nowych = rekordy(dodane);
    wymagaj(nowych <= ile_razy(wyjscie, TELEFON) - ile_razy(wyjscie, TELEFON + ZLA_LICZBA),
            "more records added than entries typed to their end");
    if (!poczatek.staly_dialog)
        return;
    wymagaj(dodane == DODANE, "the fixed dialogue's two entries are not what was added");
    po_dialogu(wyjscie);
}

} // namespace uprzaz

int main()
{
    using namespace uprzaz;
    const std::string wejscie = wszystko_z(STDIN_FILENO);
    const char* tryb_z_otoczenia = std::getenv("KSIAZKA_FUZZ");
    const std::string tryb = tryb_z_otoczenia != nullptr ? tryb_z_otoczenia : "konsola";

    std::string konsola = wejscie;
    poczatek.jest_plik = true;
    poczatek.plik = PLIK;
    if (tryb == "plik") {
        poczatek.plik = wejscie;
        konsola = DIALOG;
        poczatek.staly_dialog = true;
    } else if (tryb == "oba") {
        const size_t znacznik = wejscie.find(ZNACZNIK);
        poczatek.jest_plik = znacznik != std::string::npos;
        poczatek.plik = poczatek.jest_plik ? wejscie.substr(0, znacznik) : "";
        konsola = poczatek.jest_plik ? wejscie.substr(znacznik + ZNACZNIK.size()) : wejscie;
    }
    std::error_code blad;
    std::filesystem::remove(NAZWA_PLIKU, blad);
    if (poczatek.jest_plik)
        zapisz(NAZWA_PLIKU, poczatek.plik);

    std::FILE* tymczasowy = std::tmpfile();
    if (tymczasowy == nullptr)
        std::abort();
    if (std::fwrite(konsola.data(), 1, konsola.size(), tymczasowy) != konsola.size() ||
        std::fflush(tymczasowy) != 0)
        std::abort();
    lseek(fileno(tymczasowy), 0, SEEK_SET);
    const bool podany = dup2(fileno(tymczasowy), STDIN_FILENO) == STDIN_FILENO;
    // The copy on standard input is all the program needs of it.
    if (std::fclose(tymczasowy) != 0 || !podany)
        std::abort();
    // Its output goes to a file of the harness's, read back at the end.
    poczatek.wyjscie = std::tmpfile();
    if (poczatek.wyjscie == nullptr || dup2(fileno(poczatek.wyjscie), STDOUT_FILENO) != STDOUT_FILENO)
        std::abort();
    // Checked on every way out, exit(0) inside the program too; registered after the program's
    // own objects, so it runs before they are released.
    if (std::atexit(sprawdz) != 0)
        std::abort();
    return ksiazka_main();
}
