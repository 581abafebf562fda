// Faults preloaded into the program, the one way the tests plant an I/O fault in a Linux build.
// Every call the program (or its C++ library) makes on the data file, its descriptors or its
// folder is counted, in order, from 1; each has a name (open, flock, fstat, pread, fopen, lseek,
// write, fclose, fdatasync, realpath, open_folderu, fsync_folderu, close_folderu, close, truncate,
// and the load's stat, read and fclose_odczytu; sync, which flushes every file, counts too). Settings:
// - KSIAZKA_AWARIA_NR=<n>:<how>: the n-th call fails, with EIO: `raz` that call alone; `odtad` it
//   and every later one; `polowa` a write puts half its bytes in the file first; `zero` a read
//   gives 0 bytes, as at the end of a file cut short meanwhile. The sweep of tests/awarie.cpp.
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
#include <unistd.h>
#include <utility>

namespace {

const std::string& NAZWA = dialog::NAZWA_PLIKU;

bool konczy_sie_nazwa(const char* sciezka)
{
    if (sciezka == nullptr)
        return false;
    const std::string s = sciezka;
    return s.size() >= NAZWA.size() && s.compare(s.size() - NAZWA.size(), NAZWA.size(), NAZWA) == 0;
}

// What each descriptor of the program is, as seen at its open: the program uses a few at a time.
enum class Deskryptor : unsigned char { inny, plik, plik_do_zapisu, folder };
constexpr int DESKRYPTOROW = 1024;
std::array<Deskryptor, DESKRYPTOROW> deskryptory{};

Deskryptor jaki(int fd)
{
    return fd >= 0 && fd < DESKRYPTOROW ? deskryptory[static_cast<size_t>(fd)] : Deskryptor::inny;
}

void zapamietaj(int fd, Deskryptor rodzaj)
{
    if (fd >= 0 && fd < DESKRYPTOROW)
        deskryptory[static_cast<size_t>(fd)] = rodzaj;
}

bool plikowy(int fd) { return jaki(fd) == Deskryptor::plik || jaki(fd) == Deskryptor::plik_do_zapisu; }

// The descriptor an open of the data file gave, by its access mode.
Deskryptor po_otwarciu(int flagi)
{
    return (flagi & O_ACCMODE) == O_RDONLY ? Deskryptor::plik : Deskryptor::plik_do_zapisu;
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

// How the n-th call fails, in the numbered form.
enum class Sposob : unsigned char { raz, odtad, polowa, zero };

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

Sposob sposob_z_nazwy(const std::string& nazwa)
{
    static const std::pair<const char*, Sposob> SPOSOBY[] = {
        {"raz", Sposob::raz}, {"odtad", Sposob::odtad}, {"polowa", Sposob::polowa}, {"zero", Sposob::zero}};
    for (const auto& [tekst, sposob] : SPOSOBY)
        if (nazwa == tekst)
            return sposob;
    (void)std::fprintf(stderr, "zaklocenia: unknown way to fail %s\n", nazwa.c_str());
    std::abort();
}

template <typename F> F prawdziwa(const char* nazwa) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, nazwa)); }

Awaria wczytana()
{
    Awaria a;
    if (const char* nr = std::getenv("KSIAZKA_AWARIA_NR"); nr != nullptr) {
        const std::string opis = nr;
        a.nr = std::strtol(opis.c_str(), nullptr, 10);
        a.sposob = sposob_z_nazwy(opis.substr(opis.find(':') + 1));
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

// Counts a call on the data file or its folder, notes it in the list, and says whether it fails.
Werdykt policz(const char* wywolanie)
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
    if (!a.wywolanie.empty() && a.wywolanie == wywolanie) {
        ++a.nazwanych;
        if (a.ktore == 0 || a.nazwanych == a.ktore) {
            werdykt = a.bajty >= 0 ? Werdykt::polowa : Werdykt::zawiedz;
            if (a.zero)
                werdykt = Werdykt::zero;
        }
    }
    if (a.spis >= 0) {
        static const auto pisz = prawdziwa<ssize_t (*)(int, const void*, size_t)>("write");
        const std::string linia = std::to_string(nr) + " " + wywolanie + " " +
                                  (werdykt == Werdykt::przepusc ? "ok" : "fails") + "\n";
        if (pisz(a.spis, linia.data(), linia.size()) != static_cast<ssize_t>(linia.size()))
            std::abort();
    }
    return werdykt;
}

// Answers as the test chose: errno set and -1 given, or the program killed at this point.
int odpowiedz()
{
    const Awaria& a = wybrana();
    const int blad = a.wywolanie.empty() || a.nazwanych == 0 ? EIO : a.blad;
    if (blad == 0)
        (void)raise(SIGKILL);
    errno = blad;
    return -1;
}

// How many bytes a failing write puts in the file first: those the named form gives, or half.
size_t przed_bledem(size_t ile)
{
    const Awaria& a = wybrana();
    if (!a.wywolanie.empty() && a.nazwanych > 0 && a.bajty >= 0)
        return std::min(ile, static_cast<size_t>(a.bajty));
    return ile / 2;
}

// A write on the data file, as the verdict says.
ssize_t zapis(int fd, const char* bajty, size_t ile, Werdykt werdykt)
{
    static const auto pisz = prawdziwa<ssize_t (*)(int, const void*, size_t)>("write");
    if (werdykt == Werdykt::przepusc)
        return pisz(fd, bajty, ile);
    if (werdykt == Werdykt::polowa) {
        const size_t pierwsze = przed_bledem(ile);
        if (pierwsze > 0 && pisz(fd, bajty, pierwsze) < 0)
            return -1;
    }
    return odpowiedz();
}

// A write's calls count only on a descriptor open for writing, as a named write fault expects.
Werdykt werdykt_zapisu(int fd)
{
    return jaki(fd) == Deskryptor::plik_do_zapisu ? policz("write") : Werdykt::przepusc;
}

// An open of the data file or of a folder, counted; the descriptor it gives is remembered.
template <typename Otworz> int otwarcie(const char* sciezka, int flagi, Otworz otworz)
{
    const bool plik = konczy_sie_nazwa(sciezka);
    const bool folder = !plik && (flagi & O_DIRECTORY) != 0;
    if (!plik && !folder)
        return otworz();
    if (policz(plik ? "open" : "open_folderu") != Werdykt::przepusc)
        return odpowiedz();
    const int fd = otworz();
    zapamietaj(fd, plik ? po_otwarciu(flagi) : Deskryptor::folder);
    return fd;
}

int tryb_z(int flagi, va_list& argumenty)
{
    return (flagi & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(argumenty, int) : 0;
}

// A call on one of the data file's descriptors, counted under its name: its answer, or the
// verdict's.
template <typename Wywolaj> auto na_pliku(int fd, const char* nazwa, Wywolaj wywolaj) -> decltype(wywolaj())
{
    if (!plikowy(fd) || policz(nazwa) == Werdykt::przepusc)
        return wywolaj();
    return odpowiedz();
}

// A call on the data file's name, counted the same way.
template <typename Wywolaj> auto na_nazwie(const char* sciezka, const char* nazwa, Wywolaj wywolaj)
    -> decltype(wywolaj())
{
    if (!konczy_sie_nazwa(sciezka) || policz(nazwa) == Werdykt::przepusc)
        return wywolaj();
    return odpowiedz();
}

// A read of the data file: it fails, gives 0 bytes, or reads.
template <typename Czytaj> ssize_t odczyt(int fd, const char* nazwa, Czytaj czytaj)
{
    if (!plikowy(fd))
        return czytaj();
    switch (policz(nazwa)) {
    case Werdykt::przepusc: return czytaj();
    case Werdykt::zero: return 0;
    default: return odpowiedz();
    }
}

// A close, counted for the data file's descriptors and a folder's: the descriptor is closed
// whatever the verdict, as Linux closes it even when it reports an error.
int zamkniecie(int fd, int (*zamknij)(int))
{
    const Deskryptor rodzaj = jaki(fd);
    if (rodzaj == Deskryptor::inny)
        return zamknij(fd);
    const Werdykt werdykt = policz(rodzaj == Deskryptor::folder ? "close_folderu" : "close");
    zapamietaj(fd, Deskryptor::inny);
    const int wynik = zamknij(fd);
    return werdykt == Werdykt::przepusc || wynik != 0 ? wynik : odpowiedz();
}

} // namespace

// The hooks, one for each call the program or its C++ library makes on the data file, by every
// name the C library gives it (64-bit offsets, fortified builds).
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name,cert-dcl50-cpp,cppcoreguidelines-pro-type-vararg):
// glibc names the parameters with underscores; open is variadic in C

extern "C" int open(const char* sciezka, int flagi, ...)
{
    static const auto otworz = prawdziwa<int (*)(const char*, int, ...)>("open");
    va_list argumenty;
    va_start(argumenty, flagi);
    const int tryb = tryb_z(flagi, argumenty);
    va_end(argumenty);
    return otwarcie(sciezka, flagi, [&] { return otworz(sciezka, flagi, tryb); });
}

extern "C" int open64(const char* sciezka, int flagi, ...)
{
    static const auto otworz = prawdziwa<int (*)(const char*, int, ...)>("open64");
    va_list argumenty;
    va_start(argumenty, flagi);
    const int tryb = tryb_z(flagi, argumenty);
    va_end(argumenty);
    return otwarcie(sciezka, flagi, [&] { return otworz(sciezka, flagi, tryb); });
}

extern "C" int openat(int katalog, const char* sciezka, int flagi, ...)
{
    static const auto otworz = prawdziwa<int (*)(int, const char*, int, ...)>("openat");
    va_list argumenty;
    va_start(argumenty, flagi);
    const int tryb = tryb_z(flagi, argumenty);
    va_end(argumenty);
    return otwarcie(sciezka, flagi, [&] { return otworz(katalog, sciezka, flagi, tryb); });
}

extern "C" int openat64(int katalog, const char* sciezka, int flagi, ...)
{
    static const auto otworz = prawdziwa<int (*)(int, const char*, int, ...)>("openat64");
    va_list argumenty;
    va_start(argumenty, flagi);
    const int tryb = tryb_z(flagi, argumenty);
    va_end(argumenty);
    return otwarcie(sciezka, flagi, [&] { return otworz(katalog, sciezka, flagi, tryb); });
}

namespace {
// fopen's mode as open's access mode.
int flagi_trybu(const char* tryb)
{
    if (tryb == nullptr || (tryb[0] == 'r' && std::strchr(tryb, '+') == nullptr))
        return O_RDONLY;
    return std::strchr(tryb, '+') != nullptr ? O_RDWR : O_WRONLY;
}

FILE* otwarcie_strumienia(const char* sciezka, const char* tryb, FILE* (*otworz)(const char*, const char*))
{
    if (!konczy_sie_nazwa(sciezka))
        return otworz(sciezka, tryb);
    if (policz("fopen") != Werdykt::przepusc) {
        (void)odpowiedz();
        return nullptr;
    }
    FILE* strumien = otworz(sciezka, tryb);
    if (strumien != nullptr)
        zapamietaj(fileno(strumien), po_otwarciu(flagi_trybu(tryb)));
    return strumien;
}
} // namespace

extern "C" FILE* fopen(const char* sciezka, const char* tryb)
{
    static const auto otworz = prawdziwa<FILE* (*)(const char*, const char*)>("fopen");
    return otwarcie_strumienia(sciezka, tryb, otworz);
}

extern "C" FILE* fopen64(const char* sciezka, const char* tryb)
{
    static const auto otworz = prawdziwa<FILE* (*)(const char*, const char*)>("fopen64");
    return otwarcie_strumienia(sciezka, tryb, otworz);
}

extern "C" int flock(int fd, int dzialanie)
{
    static const auto zablokuj = prawdziwa<int (*)(int, int)>("flock");
    return na_pliku(fd, "flock", [&] { return zablokuj(fd, dzialanie); });
}

extern "C" int fstat(int fd, struct stat* opis)
{
    static const auto opisz = prawdziwa<int (*)(int, struct stat*)>("fstat");
    return na_pliku(fd, "fstat", [&] { return opisz(fd, opis); });
}

extern "C" int fstat64(int fd, struct stat64* opis)
{
    static const auto opisz = prawdziwa<int (*)(int, struct stat64*)>("fstat64");
    return na_pliku(fd, "fstat", [&] { return opisz(fd, opis); });
}

// What a 32-bit program built with 64-bit times calls for fstat and stat; the record is only passed on.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): glibc's own names
extern "C" int __fstat64_time64(int fd, void* opis)
{
    static const auto opisz = prawdziwa<int (*)(int, void*)>("__fstat64_time64");
    return na_pliku(fd, "fstat", [&] { return opisz(fd, opis); });
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): glibc's own names
extern "C" int __stat64_time64(const char* sciezka, void* opis)
{
    static const auto opisz = prawdziwa<int (*)(const char*, void*)>("__stat64_time64");
    return na_nazwie(sciezka, "stat", [&] { return opisz(sciezka, opis); });
}

extern "C" int stat(const char* sciezka, struct stat* opis)
{
    static const auto opisz = prawdziwa<int (*)(const char*, struct stat*)>("stat");
    return na_nazwie(sciezka, "stat", [&] { return opisz(sciezka, opis); });
}

extern "C" int stat64(const char* sciezka, struct stat64* opis)
{
    static const auto opisz = prawdziwa<int (*)(const char*, struct stat64*)>("stat64");
    return na_nazwie(sciezka, "stat", [&] { return opisz(sciezka, opis); });
}

extern "C" ssize_t pread(int fd, void* bajty, size_t ile, off_t od)
{
    static const auto czytaj = prawdziwa<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return odczyt(fd, "pread", [&] { return czytaj(fd, bajty, ile, od); });
}

extern "C" ssize_t pread64(int fd, void* bajty, size_t ile, off64_t od)
{
    static const auto czytaj = prawdziwa<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    return odczyt(fd, "pread", [&] { return czytaj(fd, bajty, ile, od); });
}

extern "C" ssize_t read(int fd, void* bajty, size_t ile)
{
    static const auto czytaj = prawdziwa<ssize_t (*)(int, void*, size_t)>("read");
    return odczyt(fd, "read", [&] { return czytaj(fd, bajty, ile); });
}

extern "C" off_t lseek(int fd, off_t od, int skad)
{
    static const auto przesun = prawdziwa<off_t (*)(int, off_t, int)>("lseek");
    return na_pliku(fd, "lseek", [&] { return przesun(fd, od, skad); });
}

extern "C" off64_t lseek64(int fd, off64_t od, int skad)
{
    static const auto przesun = prawdziwa<off64_t (*)(int, off64_t, int)>("lseek64");
    return na_pliku(fd, "lseek", [&] { return przesun(fd, od, skad); });
}

extern "C" ssize_t write(int fd, const void* bajty, size_t ile)
{
    return zapis(fd, static_cast<const char*>(bajty), ile, werdykt_zapisu(fd));
}

extern "C" ssize_t writev(int fd, const iovec* kawalki, int ile)
{
    static const auto pisz = prawdziwa<ssize_t (*)(int, const iovec*, int)>("writev");
    const Werdykt werdykt = werdykt_zapisu(fd);
    if (werdykt == Werdykt::przepusc)
        return pisz(fd, kawalki, ile);
    std::string razem;
    for (int n = 0; n < ile; ++n)
        razem.append(static_cast<const char*>(kawalki[n].iov_base), kawalki[n].iov_len);
    return zapis(fd, razem.data(), razem.size(), werdykt);
}

// libc++ hands a record to the C library: its writes and its seek to the end are counted where they
// enter it, since the C library's own calls inside are out of reach.
extern "C" size_t fwrite(const void* bajty, size_t rozmiar, size_t ile, FILE* strumien)
{
    static const auto pisz = prawdziwa<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    const Werdykt werdykt = werdykt_zapisu(fileno(strumien));
    if (werdykt == Werdykt::przepusc)
        return pisz(bajty, rozmiar, ile, strumien);
    if (werdykt == Werdykt::polowa && rozmiar > 0)
        (void)pisz(bajty, 1, przed_bledem(rozmiar * ile), strumien);
    (void)odpowiedz();
    return 0;
}

extern "C" int fseek(FILE* strumien, long od, int skad)
{
    static const auto przesun = prawdziwa<int (*)(FILE*, long, int)>("fseek");
    return na_pliku(fileno(strumien), "lseek", [&] { return przesun(strumien, od, skad); });
}

extern "C" int fseeko(FILE* strumien, off_t od, int skad)
{
    static const auto przesun = prawdziwa<int (*)(FILE*, off_t, int)>("fseeko");
    return na_pliku(fileno(strumien), "lseek", [&] { return przesun(strumien, od, skad); });
}

extern "C" int fseeko64(FILE* strumien, off64_t od, int skad)
{
    static const auto przesun = prawdziwa<int (*)(FILE*, off64_t, int)>("fseeko64");
    return na_pliku(fileno(strumien), "lseek", [&] { return przesun(strumien, od, skad); });
}

// A stream's close, named fclose for one open for writing (NFS or a full quota may report a failed
// write only at close), fclose_odczytu for the load's; the stream is closed whatever the verdict.
extern "C" int fclose(FILE* strumien)
{
    static const auto zamknij = prawdziwa<int (*)(FILE*)>("fclose");
    const int fd = fileno(strumien);
    if (!plikowy(fd))
        return zamknij(strumien);
    const Werdykt werdykt = policz(jaki(fd) == Deskryptor::plik_do_zapisu ? "fclose" : "fclose_odczytu");
    zapamietaj(fd, Deskryptor::inny);
    const int wynik = zamknij(strumien);
    if (werdykt == Werdykt::przepusc || wynik != 0)
        return wynik;
    (void)odpowiedz();
    return EOF;
}

extern "C" int close(int fd)
{
    static const auto zamknij = prawdziwa<int (*)(int)>("close");
    return zamkniecie(fd, zamknij);
}

extern "C" int fdatasync(int fd)
{
    static const auto utrwal = prawdziwa<int (*)(int)>("fdatasync");
    return na_pliku(fd, "fdatasync", [&] { return utrwal(fd); });
}

// A folder's sync under its own name, as the tests plant it; the data file's under fsync.
extern "C" int fsync(int fd)
{
    static const auto utrwal = prawdziwa<int (*)(int)>("fsync");
    if (jaki(fd) == Deskryptor::folder && policz("fsync_folderu") != Werdykt::przepusc)
        return odpowiedz();
    return na_pliku(fd, "fsync", [&] { return utrwal(fd); });
}

extern "C" void sync()
{
    static const auto utrwal = prawdziwa<void (*)()>("sync");
    (void)policz("sync");
    utrwal();
}

extern "C" char* realpath(const char* sciezka, char* wynik)
{
    static const auto rozwin = prawdziwa<char* (*)(const char*, char*)>("realpath");
    if (!konczy_sie_nazwa(sciezka) || policz("realpath") == Werdykt::przepusc)
        return rozwin(sciezka, wynik);
    (void)odpowiedz();
    return nullptr;
}

namespace {
template <typename Utnij> int ciecie(const char* sciezka, Utnij utnij)
{
    if (!konczy_sie_nazwa(sciezka))
        return utnij();
    const char* fifo = std::getenv("KSIAZKA_PRZED_CIECIEM");
    if (fifo != nullptr) {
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
    return na_nazwie(sciezka, "truncate", utnij);
}
} // namespace

extern "C" int truncate(const char* sciezka, off_t dlugosc)
{
    static const auto utnij = prawdziwa<int (*)(const char*, off_t)>("truncate");
    return ciecie(sciezka, [&] { return utnij(sciezka, dlugosc); });
}

extern "C" int truncate64(const char* sciezka, off64_t dlugosc)
{
    static const auto utnij = prawdziwa<int (*)(const char*, off64_t)>("truncate64");
    return ciecie(sciezka, [&] { return utnij(sciezka, dlugosc); });
}

extern "C" int ftruncate(int fd, off_t dlugosc)
{
    static const auto utnij = prawdziwa<int (*)(int, off_t)>("ftruncate");
    return na_pliku(fd, "ftruncate", [&] { return utnij(fd, dlugosc); });
}

extern "C" int ftruncate64(int fd, off64_t dlugosc)
{
    static const auto utnij = prawdziwa<int (*)(int, off64_t)>("ftruncate64");
    return na_pliku(fd, "ftruncate", [&] { return utnij(fd, dlugosc); });
}

// NOLINTEND(readability-inconsistent-declaration-parameter-name,cert-dcl50-cpp,cppcoreguidelines-pro-type-vararg)
