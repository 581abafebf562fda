// Ksiazka adresowa: a console address book kept in one text file,
// six lines per entry, appended by choice 1 and shown by choices 2 and 3.

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

struct ksiazka {
    std::string imie;
    std::string nazwisko;
    std::string ulica;
    int nr_domu = 0;
    int nr_lokalu = 0;
    int nr_telefonu = 0;
};

constexpr int ROZMIAR_DANYCH = 20;
constexpr int LINIE_WPISU = 6;
constexpr const char* NAZWA_PLIKU = "ksiazkaadresowa.txt";
constexpr const char* BLAD_ODCZYTU = "Nie mozna otworzyc pliku!";
constexpr const char* BLAD_ZAPISU = "Nie mozna zapisac wpisu!";
constexpr const char* BRAK_WPISU = "Brak wpisu o podanym numerze";

// Declared in this order so that at exit the stream is released before the table.
ksiazka dane[ROZMIAR_DANYCH];
std::fstream plik;

// A number line as the console reads a number: leading whitespace, a sign,
// digits up to the first other byte, 0 without digits, the nearest limit
// when it does not fit.
int liczba_z_linii(const std::string& linia)
{
    const long long wartosc = std::strtoll(linia.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(wartosc, INT_MIN, INT_MAX));
}

// Appends slot nr of the table as six lines. The record goes out in one write,
// so on Linux a concurrent copy or a kill can never split it (the Windows runtime
// seeks to the end and then writes, in pieces of about 2 KB). A failed write is cut
// back to the size seen before it, so that no half record shifts the lines of every
// later one; a record another copy appended in the meantime would be cut with it.
void zapis_wpisu(int nr)
{
    const ksiazka& zapisywany = dane[nr];
    const std::string rekord = zapisywany.imie + '\n' + zapisywany.nazwisko + '\n' + zapisywany.ulica + '\n' +
                               std::to_string(zapisywany.nr_domu) + '\n' +
                               std::to_string(zapisywany.nr_lokalu) + '\n' +
                               std::to_string(zapisywany.nr_telefonu) + '\n';

    // One look at the name gives both the size to cut back to and its kind: a FIFO
    // would block the open, a device would swallow the entry. A missing name is created.
    std::error_code blad;
    const std::uintmax_t rozmiar = std::filesystem::file_size(NAZWA_PLIKU, blad);
    if (blad && blad != std::errc::no_such_file_or_directory) {
        std::cout << BLAD_ZAPISU << std::endl;
        return;
    }
    plik.open(NAZWA_PLIKU, std::ios::out | std::ios::app);
    if (!plik.is_open()) {
        std::cout << BLAD_ZAPISU << std::endl;
        return;
    }
    plik << rekord << std::flush;
    const bool zapisany = plik.good();
    plik.close();
    if (zapisany && !plik.fail())
        return;
    // Best effort: the message below goes out whether or not the cut succeeds.
    std::filesystem::resize_file(NAZWA_PLIKU, blad ? 0 : rozmiar, blad);
    std::cout << BLAD_ZAPISU << std::endl;
}

// Loads the file into the table and gives the number of complete records.
// Does not return when the file cannot be opened: it ends the whole program.
// Only what the table can hold is read, so a large file loads as fast as a small one.
// Binary on every platform: Windows text mode would stop at a Ctrl+Z byte and hide
// every entry after it; CR LF line ends lose their CR below instead.
int odczyt_pliku()
{
    int nr_linii = 1;
    int nr_wpisu = 0;
    std::string linia;

    std::error_code blad;
    if (std::filesystem::is_regular_file(NAZWA_PLIKU, blad))
        plik.open(NAZWA_PLIKU, std::ios::in | std::ios::binary);
    if (!plik.is_open()) {
        std::cout << BLAD_ODCZYTU;
        std::exit(0);
    }
    while (nr_wpisu < ROZMIAR_DANYCH && std::getline(plik, linia)) {
        // A file written with CR LF line ends reads the same where a line ends in LF.
        if (!linia.empty() && linia.back() == '\r')
            linia.pop_back();
        ksiazka& wczytywany = dane[nr_wpisu];
        switch (nr_linii) {
        case 1: wczytywany.imie = linia; break;
        case 2: wczytywany.nazwisko = linia; break;
        case 3: wczytywany.ulica = linia; break;
        case 4: wczytywany.nr_domu = liczba_z_linii(linia); break;
        case 5: wczytywany.nr_lokalu = liczba_z_linii(linia); break;
        default: wczytywany.nr_telefonu = liczba_z_linii(linia); break;
        }
        if (nr_linii == LINIE_WPISU) {
            nr_linii = 0;
            ++nr_wpisu;
        }
        ++nr_linii;
    }
    plik.close();
    return nr_wpisu;
}

void wpis();
void odczyt_pojedynczy();
void odczyt_caly();

int main()
{
    // Neither call can fail with these arguments, and the program would work on without either.
#ifdef SIGXFSZ
    // Past a file size limit a write must fail like a full disk, not kill the program mid-record.
    (void)std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The Windows runtime leaves a console unbuffered, one system call per byte; with a full
    // buffer each line or prompt goes out in one call, pushed by endl or by the read it precedes.
    (void)std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    int wybor = 0;
    for (;;) {
        std::cout << "-----------------------------------------------" << std::endl
                  << "MENU                                           |" << std::endl
                  << "1.Dodaj wpis do ksiazki adresowej              |" << std::endl
                  << "2.Odczytaj wpis z ksiazki adresowej            |" << std::endl
                  << "3.Odczytaj wszystkie wpisy z ksiazki adresowej |" << std::endl
                  << "4.Wyjscie z programu                           |" << std::endl
                  << "-----------------------------------------------" << std::endl;
        if (!(std::cin >> wybor))
            return 0;
        switch (wybor) {
        case 1: wpis(); break;
        case 2: odczyt_pojedynczy(); break;
        case 3: odczyt_caly(); break;
        case 4: std::exit(0);
        default: return 0;
        }
    }
}

// Reads one reply after its prompt; a failed read stays failed for the rest of the run.
template <typename T> bool odpowiedz(const char* pytanie, T& pole)
{
    std::cout << pytanie;
    return static_cast<bool>(std::cin >> pole);
}

// An entry whose reply failed would hold 0, a clamped limit or stale data, so
// the batch stops there and the entry is not written.
void wpis()
{
    int ile_wpisow = 0;
    std::cout << "Ile wpisow chcesz dodac ? " << std::endl;
    if (!(std::cin >> ile_wpisow))
        return;
    for (int i = 0; i < ile_wpisow; ++i) {
        // A batch longer than the table reuses its slots: each entry is written before the next is read.
        const int nr = i % ROZMIAR_DANYCH;
        ksiazka& nowy = dane[nr];
        if (!odpowiedz("Podaj Imie : ", nowy.imie) || !odpowiedz("Podaj Nazwisko : ", nowy.nazwisko) ||
            !odpowiedz("Podaj Ulice : ", nowy.ulica) || !odpowiedz("Podaj nr. domu : ", nowy.nr_domu) ||
            !odpowiedz("Podaj nr. lokalu : ", nowy.nr_lokalu) ||
            !odpowiedz("Podaj nr. telefonu : ", nowy.nr_telefonu))
            return;
        zapis_wpisu(nr);
    }
}

void odczyt_pojedynczy()
{
    const int nr_wpisu = odczyt_pliku();
    // The entry number the user types; the name is the one the whole program uses for it.
    // cppcheck-suppress shadowFunction
    int wpis = 0;
    std::cout << "Podaj nr. wpisu" << std::endl;
    if (!(std::cin >> wpis))
        return;
    if (wpis < 1 || wpis > nr_wpisu) {
        std::cout << BRAK_WPISU << std::endl;
        return;
    }
    const ksiazka& pokazany = dane[wpis - 1];
    std::cout << "Imie : " << pokazany.imie << std::endl
              << "Nazwisko : " << pokazany.nazwisko << std::endl
              << "Ulica : " << pokazany.ulica << std::endl
              << "Nr. Domu : " << pokazany.nr_domu << std::endl
              << "Nr. Lokalu : " << pokazany.nr_lokalu << std::endl
              << "Nr. Telefonu : " << pokazany.nr_telefonu << std::endl;
}

void odczyt_caly()
{
    const int nr_wpisu = odczyt_pliku();
    for (int i = 0; i < nr_wpisu; ++i) {
        const ksiazka& pokazany = dane[i];
        std::cout << "imie : " << pokazany.imie << std::endl
                  << "nazwisko : " << pokazany.nazwisko << std::endl
                  << "ulica : " << pokazany.ulica << std::endl
                  << "nr_domu : " << pokazany.nr_domu << std::endl
                  << "nr_lokalu : " << pokazany.nr_lokalu << std::endl
                  << "telefon : " << pokazany.nr_telefonu << std::endl;
    }
}
