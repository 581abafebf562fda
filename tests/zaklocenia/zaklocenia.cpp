// Faults preloaded into the program, the one way the tests plant an I/O fault in a Linux build.
// Every call the program (or its C++ library) makes on the data file, its descriptors or its
// folder is counted, in order, from 1, under the name of its row in tests/wspolne/wywolania.h, which also
// says which C library symbols are hooked for it and how a failure of it answers. Settings:
// - KSIAZKA_AWARIA_NR=<n>:<how>: the n-th call fails, with EIO: `raz` that call alone; `odtad` it
//   and every later one; `polowa` a write puts half its bytes in the file first; `zero` a read
//   gives 0 bytes, as at the end of a file cut short meanwhile. The sweep of
//   tests/zestawy/awarie_przeglad.cpp.
// - KSIAZKA_AWARIA=<call>:<answer>[:<bytes>][@<k>]: the calls of one name fail with the answer, an
//   errno name such as EIO or ENOLCK, SIGKILL, which kills the program there, or zero, a read of 0
//   bytes; with bytes, a write puts that many bytes in the file first, as a write cut short does.
//   With @k only the k-th such call of the run fails (counting from 1), otherwise every one. For
//   rows that need one kind.
// - KSIAZKA_SPIS=<file>: each counted call is added to the file as a line, "<n> <name> ok" or
//   "<n> <name> fails", so that a test learns what a run calls and what was failed.
// - KSIAZKA_PRZED_CIECIEM=<FIFO>: a cut of the data file waits until the test has opened the FIFO
//   and closed it again, so that the test can act at that moment.

// Each hook's name is its symbol: where the compiler asks for 64-bit file offsets and times by
// default (Debian's 32-bit ARM since 13), the headers would rename open to open64, and the hooks
// of the two would clash. The program's calls by those names are hooked below.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS

#include "teksty.h"
#include "wywolania.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <tuple>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using wywolania::Cel;
using wywolania::Sposob;
using wywolania::Wywolanie;
using wywolania::Zwraca;

const std::string& NAZWA = dialog::NAZWA_PLIKU;

bool konczy_sie_nazwa(const char* sciezka)
{
    if (sciezka == nullptr)
        return false;
    const std::string s = sciezka;
    return s.size() >= NAZWA.size() && s.compare(s.size() - NAZWA.size(), NAZWA.size(), NAZWA) == 0;
}

// What each descriptor of the program is, as seen at its open: the program uses a few at a time.
constexpr int DESKRYPTOROW = 1024;
std::array<Cel, DESKRYPTOROW> deskryptory{};

Cel cel_deskryptora(int fd)
{
    return fd >= 0 && fd < DESKRYPTOROW ? deskryptory[static_cast<size_t>(fd)] : Cel::inny;
}

void zapamietaj(int fd, Cel cel)
{
    if (fd >= 0 && fd < DESKRYPTOROW)
        deskryptory[static_cast<size_t>(fd)] = cel;
}

Cel cel_nazwy(const char* sciezka) { return konczy_sie_nazwa(sciezka) ? Cel::plik : Cel::inny; }

// The descriptor an open of the data file gave, by its access mode.
Cel po_otwarciu(int flagi)
{
    return (flagi & O_ACCMODE) == O_RDONLY ? Cel::plik_do_odczytu : Cel::plik_do_zapisu;
}

int blad_z_nazwy(const std::string& nazwa)
{
    static const std::pair<const char*, int> BLEDY[] = {
        {"EIO", EIO},         {"ENOSPC", ENOSPC},
        {"EDQUOT", EDQUOT},   {"EINVAL", EINVAL},
        {"ENOTSUP", ENOTSUP}, {"EOPNOTSUPP", EOPNOTSUPP},
        {"ENOLCK", ENOLCK},   {"ENOSYS", ENOSYS},
        {"EBADF", EBADF},     {"EWOULDBLOCK", EWOULDBLOCK},
        {"EINTR", EINTR},     {"EACCES", EACCES},
        {"EPERM", EPERM},     {"SIGKILL", 0},
    };
    for (const auto& [tekst, numer] : BLEDY)
        if (nazwa == tekst)
            return numer;
    (void)std::fprintf(stderr, "zaklocenia: unknown answer %s\n", nazwa.c_str());
    std::abort();
}

// The fault the test chose, parsed once.
struct Awaria {
    // Numbered: the call, and how; 0 for none.
    long nr = 0;
    Sposob sposob = Sposob::raz;
    // Named: the call's name, the errno to answer with (0 for SIGKILL), what a write puts in the file
    // first (-1 for nothing), and which call of that name fails (0 for every one).
    std::string wywolanie;
    int blad = EIO;
    long bajty = -1;
    long ktore = 0;
    bool zero = false;  // the answer is a read of 0 bytes, as at the end of a file cut short
    long nazwanych = 0; // calls of that name seen so far
    long wywolan = 0;   // calls counted so far, of every name
    int spis = -1;      // KSIAZKA_SPIS, open for appending
};

template <typename F> F prawdziwa(const char* nazwa) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, nazwa)); }

Awaria wczytana()
{
    Awaria a;
    if (const char* nr = std::getenv(wywolania::ZMIENNA_AWARII_NR); nr != nullptr) {
        const auto numer = wywolania::z_awarii_nr(nr);
        if (!numer) {
            (void)std::fprintf(stderr, "zaklocenia: unknown way to fail in %s\n", nr);
            std::abort();
        }
        std::tie(a.nr, a.sposob) = *numer;
    }
    if (const char* opis = std::getenv("KSIAZKA_AWARIA"); opis != nullptr) {
        std::string reszta = opis;
        if (const size_t malpa = reszta.find('@'); malpa != std::string::npos) {
            a.ktore = std::strtol(reszta.c_str() + malpa + 1, nullptr, 10);
            reszta.resize(malpa);
        }
        const size_t dwukropek = reszta.find(':');
        const size_t drugi = reszta.find(':', dwukropek + 1);
        a.wywolanie = reszta.substr(0, dwukropek);
        // A name no row has would fail nothing, and the row that set it would pass unfaulted.
        if (wywolania::o_nazwie(a.wywolanie) == nullptr) {
            (void)std::fprintf(stderr, "zaklocenia: no row of tests/wspolne/wywolania.h is named %s\n",
                               a.wywolanie.c_str());
            std::abort();
        }
        const std::string odpowiedz_testu = reszta.substr(dwukropek + 1, drugi - dwukropek - 1);
        a.zero = odpowiedz_testu == "zero";
        a.blad = a.zero ? EIO : blad_z_nazwy(odpowiedz_testu);
        if (drugi != std::string::npos)
            a.bajty = std::strtol(reszta.c_str() + drugi + 1, nullptr, 10);
    }
    if (const char* spis = std::getenv("KSIAZKA_SPIS"); spis != nullptr) {
        static const auto otworz = prawdziwa<int (*)(const char*, int, ...)>("open");
        a.spis = otworz(spis, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
    return a;
}

Awaria& wybrana()
{
    static Awaria awaria = wczytana();
    return awaria;
}

// The verdict on one counted call.
enum class Werdykt : unsigned char { przepusc, zawiedz, polowa, zero };

// Counts a call of the row, notes it in the list, and says whether it fails.
Werdykt policz(const Wywolanie& w)
{
    Awaria& a = wybrana();
    const long nr = ++a.wywolan;
    Werdykt werdykt = Werdykt::przepusc;
    if (a.nr > 0 && (nr == a.nr || (a.sposob == Sposob::odtad && nr > a.nr))) {
        werdykt = Werdykt::zawiedz;
        if (nr == a.nr && a.sposob == Sposob::polowa)
            werdykt = Werdykt::polowa;
        if (nr == a.nr && a.sposob == Sposob::zero)
            werdykt = Werdykt::zero;
    }
    if (a.wywolanie == w.nazwa) {
        ++a.nazwanych;
        if (a.ktore == 0 || a.nazwanych == a.ktore) {
            werdykt = a.bajty >= 0 ? Werdykt::polowa : Werdykt::zawiedz;
            if (a.zero)
                werdykt = Werdykt::zero;
        }
    }
    if (a.spis >= 0) {
        static const auto pisz = prawdziwa<ssize_t (*)(int, const void*, size_t)>("write");
        const std::string linia =
            std::to_string(nr) + " " + w.nazwa + " " + (werdykt == Werdykt::przepusc ? "ok" : "fails") + "\n";
        if (pisz(a.spis, linia.data(), linia.size()) != static_cast<ssize_t>(linia.size()))
            std::abort();
    }
    return werdykt;
}

// Whether the row may fail the way the verdict says; any other failure is the plain one.
bool moze(const Wywolanie& w, Sposob sposob)
{
    return std::find(w.inne_sposoby.begin(), w.inne_sposoby.end(), sposob) != w.inne_sposoby.end();
}

// The error a failed call answers with, as the test chose; the program killed here for SIGKILL.
int blad_odpowiedzi()
{
    const Awaria& a = wybrana();
    const int blad = a.wywolanie.empty() || a.nazwanych == 0 ? EIO : a.blad;
    if (blad == 0)
        (void)raise(SIGKILL);
    return blad;
}

// A failed call's answer, as the row says its call answers: the error number itself, or errno set
// and the failure of the call's type (-1, a null pointer, no items written).
template <typename T> T odpowiedz(const Wywolanie& w)
{
    const int blad = blad_odpowiedzi();
    if constexpr (std::is_pointer_v<T>) {
        errno = blad;
        return nullptr;
    } else {
        if (w.zwraca == Zwraca::kod_bledu)
            return static_cast<T>(blad);
        errno = blad;
        if constexpr (std::is_unsigned_v<T>)
            return 0;
        else
            return -1;
    }
}

// How many bytes a failing write puts in the file first: those the named form gives, or half.
size_t przed_bledem(size_t ile)
{
    const Awaria& a = wybrana();
    if (!a.wywolanie.empty() && a.nazwanych > 0 && a.bajty >= 0)
        return std::min(ile, static_cast<size_t>(a.bajty));
    return ile / 2;
}

bool pasuje(Cel wiersza, Cel wywolania)
{
    return wiersza == wywolania ||
           (wiersza == Cel::plik && (wywolania == Cel::plik_do_odczytu || wywolania == Cel::plik_do_zapisu));
}

// A hooked symbol: the C library's own function, and the rows of tests/wspolne/wywolania.h that name it.
struct Hak {
    void* prawdziwa = nullptr;
    std::vector<const Wywolanie*> wiersze;

    // The row a call on `cel` is counted under; nullptr for a call that is not counted.
    const Wywolanie* wiersz(Cel cel) const
    {
        for (const Wywolanie* w : wiersze)
            if (cel != Cel::inny && pasuje(w->cel, cel))
                return w;
        return nullptr;
    }
};

// The hook of a symbol, found once by the hook itself (its __func__); a hook that no row names
// would count nothing, so it stops the program instead.
Hak hak_z(const char* symbol)
{
    Hak hak{dlsym(RTLD_NEXT, symbol), {}};
    for (const Wywolanie& w : wywolania::wszystkie())
        if (wywolania::jest_wsrod(w.symbole, symbol))
            hak.wiersze.push_back(&w);
    if (hak.wiersze.empty()) {
        (void)std::fprintf(
            stderr, "zaklocenia: %s is hooked, but no row of tests/wspolne/wywolania.h names it\n", symbol);
        std::abort();
    }
    return hak;
}

// The C library's function behind a hook, of the hook's own type.
template <typename F> F* wlasna(const Hak& hak, F* /*hook*/) { return reinterpret_cast<F*>(hak.prawdziwa); }

// Every symbol of the table has its hook here, or the calls by that name would pass uncounted:
// checked as the preload is loaded, before the program runs.
bool kazdy_symbol_ma_hak()
{
    Dl_info tutaj{};
    if (dladdr(reinterpret_cast<void*>(&kazdy_symbol_ma_hak), &tutaj) == 0)
        std::abort();
    for (const Wywolanie& w : wywolania::wszystkie())
        for (const char* symbol : w.symbole) {
            Dl_info tam{};
            void* adres = dlsym(RTLD_DEFAULT, symbol);
            if (adres == nullptr || dladdr(adres, &tam) == 0 || tam.dli_fbase != tutaj.dli_fbase) {
                (void)std::fprintf(
                    stderr, "zaklocenia: %s, a symbol of %s in tests/wspolne/wywolania.h, has no hook here\n",
                    symbol, w.nazwa);
                std::abort();
            }
        }
    return true;
}

const bool HAKI_SPRAWDZONE = kazdy_symbol_ma_hak();

// A call of a hooked symbol on `cel`: counted under its row and answered as the verdict says; a
// call on anything else goes straight through.
template <typename Wywolaj> auto wywolanie(const Hak& hak, Cel cel, Wywolaj wywolaj) -> decltype(wywolaj())
{
    const Wywolanie* w = hak.wiersz(cel);
    if (w == nullptr)
        return wywolaj();
    const Werdykt werdykt = policz(*w);
    if (werdykt == Werdykt::przepusc)
        return wywolaj();
    if (werdykt == Werdykt::zero && moze(*w, Sposob::zero))
        return 0;
    return odpowiedz<decltype(wywolaj())>(*w);
}

// A write of `ile` bytes on the data file: through, failed, or failed having put part of them in
// the file first (`poczatek` writes the first n).
template <typename Wywolaj, typename Poczatek>
auto zapis(const Hak& hak, int fd, Wywolaj wywolaj, Poczatek poczatek, size_t ile) -> decltype(wywolaj())
{
    const Wywolanie* w = hak.wiersz(cel_deskryptora(fd));
    const Werdykt werdykt = w == nullptr ? Werdykt::przepusc : policz(*w);
    if (werdykt == Werdykt::przepusc)
        return wywolaj();
    if (werdykt == Werdykt::polowa && moze(*w, Sposob::polowa) && przed_bledem(ile) > 0)
        (void)poczatek(przed_bledem(ile));
    return odpowiedz<decltype(wywolaj())>(*w);
}

int deskryptor(int fd) { return fd; }
int deskryptor(FILE* strumien) { return strumien != nullptr ? fileno(strumien) : -1; }

// An open: counted on the data file's name and on a folder; the descriptor it gives is remembered.
template <typename Otworz> auto otwarcie(const Hak& hak, const char* sciezka, int flagi, Otworz otworz)
{
    Cel cel = cel_nazwy(sciezka);
    if (cel == Cel::inny && (flagi & O_DIRECTORY) != 0)
        cel = Cel::folder;
    const auto wynik = wywolanie(hak, cel, otworz);
    if (cel != Cel::inny)
        zapamietaj(deskryptor(wynik), cel == Cel::folder ? Cel::folder : po_otwarciu(flagi));
    return wynik;
}

// A close, counted for the data file's descriptors and a folder's: the descriptor is closed
// whatever the verdict, as Linux closes it even when it reports an error.
template <typename Zamknij> int zamkniecie(const Hak& hak, int fd, Zamknij zamknij)
{
    const Wywolanie* w = hak.wiersz(cel_deskryptora(fd));
    if (w == nullptr)
        return zamknij();
    const Werdykt werdykt = policz(*w);
    zapamietaj(fd, Cel::inny);
    const int wynik = zamknij();
    return werdykt == Werdykt::przepusc || wynik != 0 ? wynik : odpowiedz<int>(*w);
}

// open's mode, passed only with a flag that creates a file.
int tryb_z(int flagi, va_list& argumenty)
{
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): each caller has started the list
    return (flagi & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(argumenty, int) : 0;
}

// fopen's mode as open's access mode.
int flagi_trybu(const char* tryb)
{
    if (tryb == nullptr || (tryb[0] == 'r' && std::strchr(tryb, '+') == nullptr))
        return O_RDONLY;
    return std::strchr(tryb, '+') != nullptr ? O_RDWR : O_WRONLY;
}

// A cut of the data file, held first at the test's FIFO when it set one.
void przed_cieciem(const char* sciezka)
{
    const char* fifo = std::getenv("KSIAZKA_PRZED_CIECIEM");
    if (!konczy_sie_nazwa(sciezka) || fifo == nullptr)
        return;
    // Opens once the test has opened its end; reads until the test closes it.
    static const auto otworz = prawdziwa<int (*)(const char*, int, ...)>("open");
    static const auto czytaj = prawdziwa<ssize_t (*)(int, void*, size_t)>("read");
    static const auto zamknij = prawdziwa<int (*)(int)>("close");
    const int czekaj = otworz(fifo, O_RDONLY);
    char bajt = 0;
    while (czekaj >= 0 && czytaj(czekaj, &bajt, 1) > 0) {
    }
    (void)zamknij(czekaj);
}

} // namespace

// The hooks, one for each symbol of tests/wspolne/wywolania.h: C gives each its own definition, which
// finds its rows by its own name. Each is the call's shape (an open, a call on a descriptor, on a
// name, on a stream, a write, a close); a call of a new symbol of a shape here is one more of them.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name,cert-dcl50-cpp,cppcoreguidelines-pro-type-vararg):
// glibc names the parameters with underscores; open is variadic in C

extern "C" int open(const char* sciezka, int flagi, ...)
{
    static const Hak hak = hak_z(__func__);
    va_list argumenty;
    va_start(argumenty, flagi);
    const int tryb = tryb_z(flagi, argumenty);
    va_end(argumenty);
    return otwarcie(hak, sciezka, flagi, [&] { return wlasna(hak, open)(sciezka, flagi, tryb); });
}

extern "C" int open64(const char* sciezka, int flagi, ...)
{
    static const Hak hak = hak_z(__func__);
    va_list argumenty;
    va_start(argumenty, flagi);
    const int tryb = tryb_z(flagi, argumenty);
    va_end(argumenty);
    return otwarcie(hak, sciezka, flagi, [&] { return wlasna(hak, open64)(sciezka, flagi, tryb); });
}

extern "C" int openat(int katalog, const char* sciezka, int flagi, ...)
{
    static const Hak hak = hak_z(__func__);
    va_list argumenty;
    va_start(argumenty, flagi);
    const int tryb = tryb_z(flagi, argumenty);
    va_end(argumenty);
    return otwarcie(hak, sciezka, flagi, [&] { return wlasna(hak, openat)(katalog, sciezka, flagi, tryb); });
}

extern "C" int openat64(int katalog, const char* sciezka, int flagi, ...)
{
    static const Hak hak = hak_z(__func__);
    va_list argumenty;
    va_start(argumenty, flagi);
    const int tryb = tryb_z(flagi, argumenty);
    va_end(argumenty);
    return otwarcie(hak, sciezka, flagi,
                    [&] { return wlasna(hak, openat64)(katalog, sciezka, flagi, tryb); });
}

extern "C" FILE* fopen(const char* sciezka, const char* tryb)
{
    static const Hak hak = hak_z(__func__);
    return otwarcie(hak, sciezka, flagi_trybu(tryb), [&] { return wlasna(hak, fopen)(sciezka, tryb); });
}

extern "C" FILE* fopen64(const char* sciezka, const char* tryb)
{
    static const Hak hak = hak_z(__func__);
    return otwarcie(hak, sciezka, flagi_trybu(tryb), [&] { return wlasna(hak, fopen64)(sciezka, tryb); });
}

extern "C" int flock(int fd, int dzialanie)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, flock)(fd, dzialanie); });
}

extern "C" int fstat(int fd, struct stat* opis)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, fstat)(fd, opis); });
}

extern "C" int fstat64(int fd, struct stat64* opis)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, fstat64)(fd, opis); });
}

// What a 32-bit program built with 64-bit times calls for fstat and stat; the record is only passed on.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): glibc's own names
extern "C" int __fstat64_time64(int fd, void* opis)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, __fstat64_time64)(fd, opis); });
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): glibc's own names
extern "C" int __stat64_time64(const char* sciezka, void* opis)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_nazwy(sciezka), [&] { return wlasna(hak, __stat64_time64)(sciezka, opis); });
}

extern "C" int stat(const char* sciezka, struct stat* opis)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_nazwy(sciezka), [&] { return wlasna(hak, stat)(sciezka, opis); });
}

extern "C" int stat64(const char* sciezka, struct stat64* opis)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_nazwy(sciezka), [&] { return wlasna(hak, stat64)(sciezka, opis); });
}

extern "C" ssize_t pread(int fd, void* bajty, size_t ile, off_t od)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, pread)(fd, bajty, ile, od); });
}

extern "C" ssize_t pread64(int fd, void* bajty, size_t ile, off64_t od)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, pread64)(fd, bajty, ile, od); });
}

extern "C" ssize_t read(int fd, void* bajty, size_t ile)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, read)(fd, bajty, ile); });
}

extern "C" off_t lseek(int fd, off_t od, int skad)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, lseek)(fd, od, skad); });
}

extern "C" off64_t lseek64(int fd, off64_t od, int skad)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, lseek64)(fd, od, skad); });
}

extern "C" int fseek(FILE* strumien, long od, int skad)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fileno(strumien)),
                     [&] { return wlasna(hak, fseek)(strumien, od, skad); });
}

extern "C" int fseeko(FILE* strumien, off_t od, int skad)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fileno(strumien)),
                     [&] { return wlasna(hak, fseeko)(strumien, od, skad); });
}

extern "C" int fseeko64(FILE* strumien, off64_t od, int skad)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fileno(strumien)),
                     [&] { return wlasna(hak, fseeko64)(strumien, od, skad); });
}

extern "C" ssize_t write(int fd, const void* bajty, size_t ile)
{
    static const Hak hak = hak_z(__func__);
    const auto pisz = wlasna(hak, write);
    auto wprost = [&] { return pisz(fd, bajty, ile); };
    auto poczatek = [&](size_t n) { return pisz(fd, bajty, n); };
    return zapis(hak, fd, wprost, poczatek, ile);
}

extern "C" ssize_t writev(int fd, const iovec* kawalki, int ile)
{
    static const Hak hak = hak_z(__func__);
    static const auto pisz = prawdziwa<ssize_t (*)(int, const void*, size_t)>("write");
    std::string razem;
    auto poczatek = [&](size_t n) {
        for (int k = 0; k < ile; ++k)
            razem.append(static_cast<const char*>(kawalki[k].iov_base), kawalki[k].iov_len);
        return pisz(fd, razem.data(), std::min(n, razem.size()));
    };
    size_t bajtow = 0;
    for (int k = 0; k < ile; ++k)
        bajtow += kawalki[k].iov_len;
    auto wprost = [&] { return wlasna(hak, writev)(fd, kawalki, ile); };
    return zapis(hak, fd, wprost, poczatek, bajtow);
}

extern "C" size_t fwrite(const void* bajty, size_t rozmiar, size_t ile, FILE* strumien)
{
    static const Hak hak = hak_z(__func__);
    const auto pisz = wlasna(hak, fwrite);
    auto wprost = [&] { return pisz(bajty, rozmiar, ile, strumien); };
    auto poczatek = [&](size_t n) { return pisz(bajty, 1, n, strumien); };
    return zapis(hak, fileno(strumien), wprost, poczatek, rozmiar * ile);
}

// A stream's close: fclose for one open for writing, fclose_odczytu for the load's.
extern "C" int fclose(FILE* strumien)
{
    static const Hak hak = hak_z(__func__);
    return zamkniecie(hak, fileno(strumien), [&] { return wlasna(hak, fclose)(strumien); });
}

extern "C" int close(int fd)
{
    static const Hak hak = hak_z(__func__);
    return zamkniecie(hak, fd, [&] { return wlasna(hak, close)(fd); });
}

extern "C" int fdatasync(int fd)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, fdatasync)(fd); });
}

extern "C" int fsync(int fd)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, fsync)(fd); });
}

// It cannot fail, but it is counted, so that the sweep fails the calls after it in turn.
extern "C" void sync()
{
    static const Hak hak = hak_z(__func__);
    if (const Wywolanie* w = hak.wiersz(Cel::kazdy); w != nullptr)
        (void)policz(*w);
    wlasna(hak, sync)();
}

extern "C" char* realpath(const char* sciezka, char* wynik)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_nazwy(sciezka), [&] { return wlasna(hak, realpath)(sciezka, wynik); });
}

extern "C" int truncate(const char* sciezka, off_t dlugosc)
{
    static const Hak hak = hak_z(__func__);
    przed_cieciem(sciezka);
    return wywolanie(hak, cel_nazwy(sciezka), [&] { return wlasna(hak, truncate)(sciezka, dlugosc); });
}

extern "C" int truncate64(const char* sciezka, off64_t dlugosc)
{
    static const Hak hak = hak_z(__func__);
    przed_cieciem(sciezka);
    return wywolanie(hak, cel_nazwy(sciezka), [&] { return wlasna(hak, truncate64)(sciezka, dlugosc); });
}

extern "C" int ftruncate(int fd, off_t dlugosc)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, ftruncate)(fd, dlugosc); });
}

extern "C" int ftruncate64(int fd, off64_t dlugosc)
{
    static const Hak hak = hak_z(__func__);
    return wywolanie(hak, cel_deskryptora(fd), [&] { return wlasna(hak, ftruncate64)(fd, dlugosc); });
}

// NOLINTEND(readability-inconsistent-declaration-parameter-name,cert-dcl50-cpp,cppcoreguidelines-pro-type-vararg)
