// Ksiazka adresowa: a console address book kept in one text file, ksiazkaadresowa.txt in
// the working directory, six lines per entry: first name, surname, street, house number,
// apartment number, telephone. Choice 1 appends entries; choices 2 and 3 load the file into
// a table of 20 records, always from the start of the file, and show what the table holds.

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <string>
#include <system_error>

// Copies of the program take turns at the end of the data file; the standard library has no lock.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// One entry of the address book (the name, "book", is the program's own for its record).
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
constexpr const char* ZLA_LICZBA = "Niepoprawna liczba, wpis nie zostal zapisany!";
const std::string TYLKO_TABLICA =
    "Mozna pokazac tylko " + std::to_string(ROZMIAR_DANYCH) + " pierwszych wpisow";
constexpr char CTRL_Z = '\x1a';
// An append reads the whole file to count its lines, in pieces of this size.
constexpr std::size_t KAWALEK_ODCZYTU = std::size_t{64} * 1024;
// The system copies a read fastest into a buffer that begins a page (several times slower 1 to
// 31 bytes into one), so the pieces' buffer is aligned to one by its declaration.
constexpr std::size_t STRONA = 4096;
// The line ends of a piece are counted in columns: a row is as wide as a vector register, and each
// column has a count of one byte, which lets the compiler compare a row at a time. A step takes
// rows enough to pay for its loop at -O2, which unrolls nothing, and a block ends before a
// column's count could pass a byte's range. A search for each line end would cost a call per line.
constexpr std::size_t SZEROKOSC_WIERSZA = 16;
constexpr std::size_t WIERSZE_KROKU = 8; // in two halves of four
constexpr std::size_t KROK_LICZENIA = SZEROKOSC_WIERSZA * WIERSZE_KROKU;
constexpr std::size_t KROKI_BLOKU = UCHAR_MAX / WIERSZE_KROKU;
// The data file is appended in binary mode, so the program writes the platform's line end itself.
#ifdef _WIN32
constexpr const char* KONIEC_LINII = "\r\n";
#else
constexpr const char* KONIEC_LINII = "\n";
#endif

// Declared in this order so that at exit the stream is released before the table.
ksiazka dane[ROZMIAR_DANYCH];                         // the table; each load fills it from slot 0
char bufor_odczytu[BUFSIZ];                           // plik's buffer while it loads
char bufor_zapisu[2];                                 // and while it appends: see dopisz
alignas(STRONA) char bufor_liczenia[KAWALEK_ODCZYTU]; // the piece of the data file an append counts
std::fstream plik;               // the one stream to the data file, open only inside a load or an append
bool wpisy_poza_tablica = false; // set by each load: the file goes on past the table's last record

// A number line as the console reads a number: leading whitespace, a sign,
// digits up to the first other byte, 0 without digits, the nearest limit
// when it does not fit.
int liczba_z_linii(const std::string& linia)
{
    const long long wartosc = std::strtoll(linia.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(wartosc, INT_MIN, INT_MAX));
}

// What an append sees of the data file while it holds the lock.
struct koniec_pliku {
    std::uintmax_t rozmiar = 0;     // the size a failed write is cut back to
    bool czytelny = false;          // it can be read; a write-only file cannot
    std::uintmax_t konce_linii = 0; // its line ends
    std::uintmax_t za_ostatnim = 0; // the bytes after its last line end
    char ostatni_bajt = 0;
};

// Whether an error is one of the given ones.
template <std::size_t N> bool jeden_z(int blad, const int (&bledy)[N])
{
    return std::find(std::begin(bledy), std::end(bledy), blad) != std::end(bledy);
}

#ifdef _WIN32
using zamek = HANDLE;

// Other programs open the book for a moment (a virus scanner, a backup or sync tool, an indexer, a
// spreadsheet), and Windows holds them to their share modes: an open that meets one is tried again,
// as SQLite's Windows layer does, each pause longer than the last, about a second in all.
constexpr DWORD KROK_PRZERWY_MS = 25;
constexpr DWORD OSTATNIA_PRZERWA_MS = 200; // pauses of 25, 50, ... 200 ms: 0.9 s

// Whether a Windows error is another program's share mode or lock, which passes.
bool zajety(unsigned long blad) { return blad == ERROR_SHARING_VIOLATION || blad == ERROR_LOCK_VIOLATION; }

// Runs an open of the book until it succeeds, again after each pause while another program holds
// the book; true when it succeeded. CreateFileA tells why it failed in GetLastError, the C runtime's
// opens in _doserrno (their errno is EACCES for a share mode as for a refusal); the last failure's
// reason is left in both.
template <typename Otwarcie> bool otworz_ponawiajac(Otwarcie otworz)
{
    for (DWORD przerwa = KROK_PRZERWY_MS;; przerwa += KROK_PRZERWY_MS) {
        SetLastError(ERROR_SUCCESS);
        _doserrno = 0;
        if (otworz())
            return true;
        if ((!zajety(GetLastError()) && !zajety(_doserrno)) || przerwa > OSTATNIA_PRZERWA_MS)
            return false;
        Sleep(przerwa);
    }
}

// Windows locks are mandatory, so the lock is one byte far past any data, on a handle of its own:
// the last byte of the 63-bit range.
OVERLAPPED miejsce_zamka()
{
    OVERLAPPED miejsce{};
    miejsce.Offset = 0xFFFFFFFF;
    miejsce.OffsetHigh = 0x7FFFFFFF;
    return miejsce;
}

// The lock's handle to the data file, created when missing; it reads the file and flushes the
// appended record too, so it is opened for both.
HANDLE otworz_zamek(DWORD dostep)
{
    HANDLE blokada = INVALID_HANDLE_VALUE;
    otworz_ponawiajac([&blokada, dostep] {
        blokada = CreateFileA(NAZWA_PLIKU, dostep, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return blokada != INVALID_HANDLE_VALUE;
    });
    return blokada;
}

// What a share without locks answers; the append then goes on without one.
constexpr int BEZ_ZAMKOW[] = {ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED};

// Opens the data file, creating it when missing, and takes the lock between copies; gives
// false, with nothing held, when it cannot or when the name is not a regular file.
bool zablokuj(zamek& blokada, koniec_pliku& koniec)
{
    blokada = otworz_zamek(GENERIC_READ | GENERIC_WRITE);
    koniec.czytelny = blokada != INVALID_HANDLE_VALUE;
    // A write-only file still takes appends; only its lines cannot be counted.
    if (!koniec.czytelny && GetLastError() == ERROR_ACCESS_DENIED)
        blokada = otworz_zamek(GENERIC_WRITE);
    if (blokada == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED miejsce = miejsce_zamka();
    LARGE_INTEGER rozmiar{};
    if (GetFileType(blokada) != FILE_TYPE_DISK ||
        (!LockFileEx(blokada, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &miejsce) &&
         !jeden_z(static_cast<int>(GetLastError()), BEZ_ZAMKOW)) ||
        !GetFileSizeEx(blokada, &rozmiar)) {
        CloseHandle(blokada);
        return false;
    }
    koniec.rozmiar = static_cast<std::uintmax_t>(rozmiar.QuadPart);
    return true;
}

// One piece of the file from the given offset, through the lock's handle; -1 on an error.
long long czytaj_kawalek(zamek blokada, char* kawalek, std::size_t ile, std::uintmax_t od)
{
    OVERLAPPED miejsce{};
    miejsce.Offset = static_cast<DWORD>(od);
    miejsce.OffsetHigh = static_cast<DWORD>(od >> 32U);
    DWORD przeczytane = 0;
    if (!ReadFile(blokada, kawalek, static_cast<DWORD>(ile), &przeczytane, &miejsce))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return przeczytane;
}

// Puts the appended record on the disk, through the lock's handle.
bool utrwal(zamek blokada, const koniec_pliku& /*koniec*/) { return FlushFileBuffers(blokada) != 0; }

void odblokuj(zamek blokada)
{
    OVERLAPPED miejsce = miejsce_zamka();
    UnlockFileEx(blokada, 0, 1, 0, &miejsce);
    CloseHandle(blokada);
}

// Opens plik to append. The Windows runtime appends by moving to the end of the file before each
// write, and writes where it is when that move fails: over the first record. So the stream is
// moved there first, and not used when that fails.
bool otworz_do_dopisania()
{
    otworz_ponawiajac([] {
        plik.open(NAZWA_PLIKU, std::ios::out | std::ios::app | std::ios::binary);
        return plik.is_open();
    });
    if (plik.is_open() && !plik.seekp(0, std::ios::end))
        plik.close();
    return plik.is_open();
}

// Opens plik to load.
bool otworz_do_odczytu()
{
    return otworz_ponawiajac([] {
        plik.open(NAZWA_PLIKU, std::ios::in | std::ios::binary);
        return plik.is_open();
    });
}

// Cuts the data file back to the given size; best effort.
void utnij(std::uintmax_t rozmiar)
{
    otworz_ponawiajac([rozmiar] {
        std::error_code blad;
        std::filesystem::resize_file(NAZWA_PLIKU, rozmiar, blad);
        return !blad;
    });
}
#else
using zamek = int;

// What a filesystem without locks answers (9P, CIFS without byte-range locks, NFS without its lock
// daemon); the append then goes on without one, as before copies took turns.
constexpr int BEZ_ZAMKOW[] = {ENOLCK, ENOTSUP, EOPNOTSUPP, ENOSYS, EINVAL};
// What a folder's sync answers where the filesystem has none for folders (CIFS before Linux 4.17,
// some Ceph volumes); a sync that failed is EIO, ENOSPC or EDQUOT instead.
constexpr int BEZ_SYNCHRONIZACJI_FOLDERU[] = {EINVAL, ENOTSUP, EOPNOTSUPP};

// As on Windows. Created private, as an address book is personal data; non-blocking, so a FIFO
// cannot hang the open.
bool zablokuj(zamek& blokada, koniec_pliku& koniec)
{
    constexpr mode_t TYLKO_WLASCICIEL = S_IRUSR | S_IWUSR;
    blokada = open(NAZWA_PLIKU, O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, TYLKO_WLASCICIEL);
    koniec.czytelny = blokada >= 0;
    // A write-only file still takes appends; only its lines cannot be counted.
    if (!koniec.czytelny && errno == EACCES)
        blokada = open(NAZWA_PLIKU, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (blokada < 0)
        return false;
    struct stat opis = {};
    if ((flock(blokada, LOCK_EX) != 0 && !jeden_z(errno, BEZ_ZAMKOW)) || fstat(blokada, &opis) != 0 ||
        !S_ISREG(opis.st_mode)) {
        close(blokada);
        return false;
    }
    koniec.rozmiar = static_cast<std::uintmax_t>(opis.st_size);
    return true;
}

long long czytaj_kawalek(zamek blokada, char* kawalek, std::size_t ile, std::uintmax_t od)
{
    ssize_t przeczytane = -1;
    do
        przeczytane = pread(blokada, kawalek, ile, static_cast<off_t>(od));
    while (przeczytane < 0 && errno == EINTR);
    return przeczytane;
}

// Puts the appended record on the disk: a sync flushes the file, whichever descriptor asks. A file
// that was new or empty has its name in its folder (a symlink's target's), which has a sync of its
// own; a folder that may not be read cannot be opened for it, and the whole system's sync covers
// it instead.
bool utrwal(zamek blokada, const koniec_pliku& koniec)
{
    if (fdatasync(blokada) != 0)
        return false;
    if (koniec.rozmiar > 0)
        return true;
    std::error_code blad;
    const std::filesystem::path folder = std::filesystem::canonical(NAZWA_PLIKU, blad).parent_path();
    const int katalog = blad ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (katalog < 0) {
        sync();
        return true;
    }
    const bool utrwalony = fsync(katalog) == 0 || jeden_z(errno, BEZ_SYNCHRONIZACJI_FOLDERU);
    close(katalog);
    return utrwalony;
}

void odblokuj(zamek blokada) { close(blokada); }

// Opens plik to append: the system writes at the end of the file itself, at every write.
bool otworz_do_dopisania()
{
    plik.open(NAZWA_PLIKU, std::ios::out | std::ios::app | std::ios::binary);
    return plik.is_open();
}

bool otworz_do_odczytu()
{
    plik.open(NAZWA_PLIKU, std::ios::in | std::ios::binary);
    return plik.is_open();
}

void utnij(std::uintmax_t rozmiar)
{
    std::error_code blad;
    std::filesystem::resize_file(NAZWA_PLIKU, rozmiar, blad);
}
#endif

// 1 for a line end, 0 for any other byte.
unsigned char jest_koncem(char bajt) { return bajt == '\n' ? 1 : 0; }

// GCC's -Os vectorises nothing (clang's does), so there a word at a time beats columns of bytes.
#if defined(__OPTIMIZE_SIZE__) && !defined(__clang__)
// The line ends among the given bytes: each is a zero byte of a word exclusive-or'd with line ends.
std::uintmax_t konce_linii(const char* bajty, std::size_t ile)
{
    using slowo_t = std::uint64_t;
    constexpr slowo_t JEDYNKI = ~slowo_t{0} / UCHAR_MAX;                 // a one in each byte
    constexpr slowo_t DOLNE = JEDYNKI * (UCHAR_MAX >> 1);                // each byte but its top bit
    constexpr std::size_t DO_GORNEGO = (sizeof(slowo_t) - 1) * CHAR_BIT; // the top byte's shift
    std::uintmax_t konce = 0;
    std::size_t n = 0;
    for (; n + sizeof(slowo_t) <= ile; n += sizeof(slowo_t)) {
        slowo_t slowo = 0;
        std::memcpy(&slowo, bajty + n, sizeof slowo);
        const slowo_t rozne = slowo ^ (JEDYNKI * '\n');
        // The top bit of each byte set where it is not zero, with no carry into the next; then where it is.
        const slowo_t niezerowe = ((rozne & DOLNE) + DOLNE) | rozne;
        const slowo_t zerowe = ~(niezerowe | DOLNE);
        // Those bits moved to the bottom of their bytes, which the product sums into its top one.
        konce += ((zerowe >> (CHAR_BIT - 1)) * JEDYNKI) >> DO_GORNEGO;
    }
    for (; n < ile; ++n)
        konce += jest_koncem(bajty[n]);
    return konce;
}
#else
// The line ends among the given bytes.
std::uintmax_t konce_linii(const char* bajty, std::size_t ile)
{
    constexpr std::size_t W = SZEROKOSC_WIERSZA;
    std::uintmax_t konce = 0;
    std::size_t n = 0;
    while (n + KROK_LICZENIA <= ile) {
        const std::size_t krokow = std::min(KROKI_BLOKU, (ile - n) / KROK_LICZENIA);
        unsigned char w_kolumnie[W] = {};
        for (std::size_t krok = 0; krok < krokow; ++krok, n += KROK_LICZENIA) {
            // The step's rows written out, as the compiler would not unroll a loop over them at -O2.
            const char* gorne = bajty + n;
            const char* dolne = gorne + (KROK_LICZENIA / 2);
            for (std::size_t k = 0; k < W; ++k)
                w_kolumnie[k] = static_cast<unsigned char>(
                    w_kolumnie[k] + jest_koncem(gorne[k]) + jest_koncem(gorne[k + W]) +
                    jest_koncem(gorne[k + (2 * W)]) + jest_koncem(gorne[k + (3 * W)]) +
                    jest_koncem(dolne[k]) + jest_koncem(dolne[k + W]) + jest_koncem(dolne[k + (2 * W)]) +
                    jest_koncem(dolne[k + (3 * W)]));
        }
        konce = std::accumulate(std::begin(w_kolumnie), std::end(w_kolumnie), konce);
    }
    for (; n < ile; ++n)
        konce += jest_koncem(bajty[n]);
    return konce;
}
#endif

// Counts the line ends of the whole file, read under the lock in large pieces, and what follows
// the last one; false on a read error.
bool policz_linie(zamek blokada, koniec_pliku& koniec)
{
    std::uintmax_t przeczytane = 0;
    while (przeczytane < koniec.rozmiar) {
        const auto chce = static_cast<std::size_t>(
            std::min<std::uintmax_t>(sizeof bufor_liczenia, koniec.rozmiar - przeczytane));
        const long long ile = czytaj_kawalek(blokada, bufor_liczenia, chce, przeczytane);
        if (ile < 0)
            return false;
        if (ile == 0) // cut short by hand meanwhile: what is there is the file
            break;
        const auto dlugosc = static_cast<std::size_t>(ile);
        const std::uintmax_t konce = konce_linii(bufor_liczenia, dlugosc);
        koniec.konce_linii += konce;
        // The last line of a piece is short, so it is found from the piece's end.
        if (konce > 0) {
            std::size_t za_ostatnim = 0;
            while (bufor_liczenia[dlugosc - 1 - za_ostatnim] != '\n')
                ++za_ostatnim;
            koniec.za_ostatnim = za_ostatnim;
        } else {
            koniec.za_ostatnim += dlugosc;
        }
        koniec.ostatni_bajt = bufor_liczenia[dlugosc - 1];
        przeczytane += dlugosc;
    }
    return true;
}

// What goes before a record so that it starts a slot of its own. A last line without its line end
// (as Notepad saves a file) gets one; a lone Ctrl+Z after the last one, as copy a+b leaves it, is
// no line. Then a record cut short (by a kill or a power cut during its write, or a line taken out
// by hand) is completed with empty lines, or the new record would fill its slot and shift every
// later one. A file that cannot be read gets nothing.
std::string przed_rekordem(const koniec_pliku& koniec)
{
    if (!koniec.czytelny)
        return "";
    const bool sam_ctrl_z = koniec.za_ostatnim == 1 && koniec.ostatni_bajt == CTRL_Z;
    const bool bez_konca = koniec.za_ostatnim > 0 && !sam_ctrl_z;
    const std::uintmax_t linii = koniec.konce_linii + (bez_konca ? 1 : 0);
    const std::uintmax_t pustych = (LINIE_WPISU - linii % LINIE_WPISU) % LINIE_WPISU;
    std::string wynik;
    for (std::uintmax_t n = 0; n < pustych + (bez_konca ? 1 : 0); ++n)
        wynik += KONIEC_LINII;
    return wynik;
}

// Slot nr as its six lines.
std::string rekord(int nr)
{
    const ksiazka& zapisywany = dane[nr];
    std::string wynik;
    for (const std::string& pole :
         {zapisywany.imie, zapisywany.nazwisko, zapisywany.ulica, std::to_string(zapisywany.nr_domu),
          std::to_string(zapisywany.nr_lokalu), std::to_string(zapisywany.nr_telefonu)})
        wynik += pole + KONIEC_LINII;
    return wynik;
}

// Appends the text in one write, so that no other copy's record lands inside it and a kill can
// cut it only where the system stops a write, at a page boundary. A buffer of two bytes makes
// libstdc++ hand the whole text to the system at once, leaving nothing behind that the close could
// send again after a failed write; libc++ fills its C file's own buffer instead, one write for a
// record of up to 4 KB. No buffer at all would make libc++ write byte by byte.
bool dopisz(const std::string& tekst)
{
    plik.rdbuf()->pubsetbuf(bufor_zapisu, sizeof bufor_zapisu);
    if (!otworz_do_dopisania())
        return false;
    plik.write(tekst.data(), static_cast<std::streamsize>(tekst.size()));
    plik.flush();
    const bool zapisany = plik.good();
    plik.close();
    return zapisany && !plik.fail();
}

// Appends slot nr of the table as six lines, under the lock that makes copies take turns, and
// puts them on the disk before the next prompt says the entry is saved. A failed write or sync
// is cut back to the size seen under the lock, so that no half record shifts the lines of every
// later one and no record stays that the user was told is lost.
void zapis_wpisu(int nr)
{
    zamek blokada{};
    koniec_pliku koniec;
    if (!zablokuj(blokada, koniec)) {
        std::cout << BLAD_ZAPISU << std::endl;
        return;
    }
    const bool zapisany = (!koniec.czytelny || policz_linie(blokada, koniec)) &&
                          dopisz(przed_rekordem(koniec) + rekord(nr)) && utrwal(blokada, koniec);
    // Best effort: the message below goes out whether or not the cut succeeds.
    if (!zapisany)
        utnij(koniec.rozmiar);
    odblokuj(blokada);
    if (!zapisany)
        std::cout << BLAD_ZAPISU << std::endl;
}

// Loads the file into the table and gives the number of complete records.
// Does not return when the file cannot be opened: it ends the whole program.
// Only what the table can hold is read, so a large file loads as fast as a small one.
// Binary on every platform: Windows text mode would stop at a Ctrl+Z byte and hide
// every entry after it; CR LF line ends lose their CR below instead.
int odczyt_pliku()
{
    int nr_linii = 1; // the line of the record being read, 1 to 6
    int nr_wpisu = 0; // a count, despite its name: the complete records loaded so far
    std::string linia;

    std::error_code blad;
    plik.rdbuf()->pubsetbuf(bufor_odczytu, sizeof bufor_odczytu);
    if (std::filesystem::is_regular_file(NAZWA_PLIKU, blad))
        otworz_do_odczytu();
    if (!plik.is_open()) {
        std::cout << BLAD_ODCZYTU;
        std::exit(0);
    }
    while (nr_wpisu < ROZMIAR_DANYCH && std::getline(plik, linia)) {
        // A file written with CR LF line ends reads the same where a line ends in LF.
        if (!linia.empty() && linia.back() == '\r')
            linia.pop_back();
        // The end-of-file mark that Windows' copy a+b leaves after the last line end is at the start
        // of the line appended after it; no reply can hold one, as Ctrl+Z ends the console's input.
        if (!linia.empty() && linia.front() == CTRL_Z)
            linia.erase(0, 1);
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
    // One byte past the table tells whether the file goes on; nothing more is read.
    wpisy_poza_tablica = nr_wpisu == ROZMIAR_DANYCH && plik.peek() != std::fstream::traits_type::eof();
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

// A number reply. One that is there but is no number, or does not fit, loses the entry being
// typed, so the user is told; at the end of input there is nothing to tell.
bool odpowiedz_liczba(const char* pytanie, int& pole)
{
    // Flushed here, as the whitespace skip below does not always push out the prompt.
    std::cout << pytanie << std::flush;
    const bool jest_odpowiedz = !(std::cin >> std::ws).eof();
    if (std::cin >> pole)
        return true;
    if (jest_odpowiedz)
        std::cout << ZLA_LICZBA << std::endl;
    return false;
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
            !odpowiedz("Podaj Ulice : ", nowy.ulica) ||
            !odpowiedz_liczba("Podaj nr. domu : ", nowy.nr_domu) ||
            !odpowiedz_liczba("Podaj nr. lokalu : ", nowy.nr_lokalu) ||
            !odpowiedz_liczba("Podaj nr. telefonu : ", nowy.nr_telefonu))
            return;
        zapis_wpisu(nr);
    }
}

void odczyt_pojedynczy()
{
    const int nr_wpisu = odczyt_pliku(); // how many records the table holds
    // The entry number the user types; the name is the one the whole program uses for it.
    // cppcheck-suppress shadowFunction
    int wpis = 0;
    std::cout << "Podaj nr. wpisu" << std::endl;
    if (!(std::cin >> wpis))
        return;
    if (wpis < 1 || wpis > nr_wpisu) {
        std::cout << (wpis > ROZMIAR_DANYCH && wpisy_poza_tablica ? TYLKO_TABLICA : BRAK_WPISU) << std::endl;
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
    const int nr_wpisu = odczyt_pliku(); // how many records the table holds
    for (int i = 0; i < nr_wpisu; ++i) {
        const ksiazka& pokazany = dane[i];
        std::cout << "imie : " << pokazany.imie << std::endl
                  << "nazwisko : " << pokazany.nazwisko << std::endl
                  << "ulica : " << pokazany.ulica << std::endl
                  << "nr_domu : " << pokazany.nr_domu << std::endl
                  << "nr_lokalu : " << pokazany.nr_lokalu << std::endl
                  << "telefon : " << pokazany.nr_telefonu << std::endl;
    }
    if (wpisy_poza_tablica)
        std::cout << TYLKO_TABLICA << std::endl;
}
