// Faults preloaded into the program, the one way the tests plant an I/O fault in a Linux build:
// - KSIAZKA_AWARIA=<call>:<answer>[:<bytes>][@<k>]: the call fails with the answer, an errno name
//   such as EIO or ENOLCK, or SIGKILL, which kills the program there; with bytes, a write puts that
//   many bytes in the file first, as a write cut short does. With @k only the k-th such call of the
//   run fails (counting from 1), otherwise every one. The calls, each on the data file:
//   write (write or writev), fdatasync, fclose (of a stream open for writing, as NFS or a full
//   quota may report a failed write only at close), flock, and fsync_folderu (fsync of a folder).
// - KSIAZKA_PRZED_CIECIEM=<FIFO>: a cut of the data file waits until the test has opened the FIFO
//   and closed it again, so that the test can act at that moment.

#include "teksty.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace {

const std::string& NAZWA = dialog::NAZWA_PLIKU;

bool konczy_sie_nazwa(const std::string& sciezka)
{
    return sciezka.size() >= NAZWA.size() &&
           sciezka.compare(sciezka.size() - NAZWA.size(), NAZWA.size(), NAZWA) == 0;
}

// Whether fd is the data file, and open for writing when asked.
bool plik_danych(int fd, bool do_zapisu)
{
    const int tryb = fcntl(fd, F_GETFL);
    char cel[PATH_MAX] = {};
    const std::string dowiazanie = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t ile = readlink(dowiazanie.c_str(), cel, sizeof cel - 1);
    if (tryb < 0 || ile < 0 || (do_zapisu && (tryb & O_ACCMODE) == O_RDONLY))
        return false;
    return konczy_sie_nazwa(std::string(cel, static_cast<size_t>(ile)));
}

bool folder(int fd)
{
    struct stat opis = {};
    return fstat(fd, &opis) == 0 && S_ISDIR(opis.st_mode);
}

// The fault the test chose, parsed once.
struct Awaria {
    std::string wywolanie;
    int blad = 0;     // the errno to answer with; 0 for SIGKILL
    long bajty = -1;  // what a write puts in the file first; -1 for nothing
    long ktore = 0;   // only the k-th call fails; 0 for every one
    long wywolan = 0; // calls seen so far
};

int blad_z_nazwy(const std::string& nazwa)
{
    static const std::pair<const char*, int> BLEDY[] = {
        {"EIO", EIO},         {"ENOSPC", ENOSPC},           {"EDQUOT", EDQUOT}, {"EINVAL", EINVAL},
        {"ENOTSUP", ENOTSUP}, {"EOPNOTSUPP", EOPNOTSUPP},   {"ENOLCK", ENOLCK}, {"ENOSYS", ENOSYS},
        {"EBADF", EBADF},     {"EWOULDBLOCK", EWOULDBLOCK}, {"EINTR", EINTR},   {"EACCES", EACCES},
        {"SIGKILL", 0},
    };
    for (const auto& [tekst, numer] : BLEDY)
        if (nazwa == tekst)
            return numer;
    (void)std::fprintf(stderr, "zaklocenia: unknown answer %s\n", nazwa.c_str());
    std::abort();
}

Awaria& wybrana()
{
    static Awaria awaria = [] {
        Awaria a;
        const char* opis = std::getenv("KSIAZKA_AWARIA");
        if (opis == nullptr)
            return a;
        std::string reszta = opis;
        if (const size_t malpa = reszta.find('@'); malpa != std::string::npos) {
            a.ktore = std::strtol(reszta.c_str() + malpa + 1, nullptr, 10);
            reszta.resize(malpa);
        }
        const size_t dwukropek = reszta.find(':');
        const size_t drugi = reszta.find(':', dwukropek + 1);
        a.wywolanie = reszta.substr(0, dwukropek);
        a.blad = blad_z_nazwy(reszta.substr(dwukropek + 1, drugi - dwukropek - 1));
        if (drugi != std::string::npos)
            a.bajty = std::strtol(reszta.c_str() + drugi + 1, nullptr, 10);
        return a;
    }();
    return awaria;
}

// Whether this call of the given kind fails, when it is on what the fault is for (nasz, asked only
// for the chosen kind, so that other calls cost no look at their descriptor); counts it.
template <typename Nasz> bool zawodzi(const char* wywolanie, Nasz nasz)
{
    Awaria& awaria = wybrana();
    if (awaria.wywolanie != wywolanie || !nasz())
        return false;
    ++awaria.wywolan;
    return awaria.ktore == 0 || awaria.wywolan == awaria.ktore;
}

// Answers as the test chose: errno set and -1 given, or the program killed at this point.
int odpowiedz()
{
    if (wybrana().blad == 0)
        (void)raise(SIGKILL);
    errno = wybrana().blad;
    return -1;
}

template <typename F> F prawdziwa(const char* nazwa) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, nazwa)); }

// A write that fails after putting its first bytes in the file, as the test chose.
ssize_t zapis_z_awaria(int fd, const char* bajty, size_t ile)
{
    static const auto pisz = prawdziwa<ssize_t (*)(int, const void*, size_t)>("write");
    const long przed = wybrana().bajty;
    if (przed > 0)
        (void)pisz(fd, bajty, std::min(ile, static_cast<size_t>(przed)));
    return odpowiedz();
}

} // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names them __fd, __buf, __n
extern "C" ssize_t write(int fd, const void* bajty, size_t ile)
{
    static const auto pisz = prawdziwa<ssize_t (*)(int, const void*, size_t)>("write");
    if (!zawodzi("write", [fd] { return plik_danych(fd, true); }))
        return pisz(fd, bajty, ile);
    return zapis_z_awaria(fd, static_cast<const char*>(bajty), ile);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc's are __fd, __iovec, __count
extern "C" ssize_t writev(int fd, const iovec* kawalki, int ile)
{
    static const auto pisz = prawdziwa<ssize_t (*)(int, const iovec*, int)>("writev");
    if (!zawodzi("write", [fd] { return plik_danych(fd, true); }))
        return pisz(fd, kawalki, ile);
    std::string razem;
    for (int n = 0; n < ile; ++n)
        razem.append(static_cast<const char*>(kawalki[n].iov_base), kawalki[n].iov_len);
    return zapis_z_awaria(fd, razem.data(), razem.size());
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names it __stream
extern "C" int fclose(FILE* strumien)
{
    static const auto zamknij = prawdziwa<int (*)(FILE*)>("fclose");
    const bool nasz = zawodzi("fclose", [strumien] { return plik_danych(fileno(strumien), true); });
    const int wynik = zamknij(strumien);
    if (!nasz || wynik != 0)
        return wynik;
    (void)odpowiedz();
    return EOF;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names it __fildes
extern "C" int fdatasync(int fd)
{
    static const auto utrwal = prawdziwa<int (*)(int)>("fdatasync");
    if (!zawodzi("fdatasync", [fd] { return plik_danych(fd, false); }))
        return utrwal(fd);
    return odpowiedz();
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names it __fd
extern "C" int fsync(int fd)
{
    static const auto utrwal = prawdziwa<int (*)(int)>("fsync");
    if (!zawodzi("fsync_folderu", [fd] { return folder(fd); }))
        return utrwal(fd);
    return odpowiedz();
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names them __fd, __operation
extern "C" int flock(int fd, int dzialanie)
{
    static const auto zablokuj = prawdziwa<int (*)(int, int)>("flock");
    if (!zawodzi("flock", [fd] { return plik_danych(fd, false); }))
        return zablokuj(fd, dzialanie);
    return odpowiedz();
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names them __file, __length
extern "C" int truncate(const char* sciezka, off_t dlugosc)
{
    static const auto utnij = prawdziwa<int (*)(const char*, off_t)>("truncate");
    const char* fifo = std::getenv("KSIAZKA_PRZED_CIECIEM");
    if (fifo != nullptr && konczy_sie_nazwa(sciezka)) {
        // Opens once the test has opened its end; reads until the test closes it.
        const int czekaj = open(fifo, O_RDONLY);
        char bajt = 0;
        while (czekaj >= 0 && read(czekaj, &bajt, 1) > 0) {
        }
        close(czekaj);
    }
    return utnij(sciezka, dlugosc);
}
