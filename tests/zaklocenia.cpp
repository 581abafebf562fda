// Preloaded into the program, each fault chosen by a variable of the test's:
// - KSIAZKA_EIO=close: closing the data file after writing to it reports EIO, as NFS or a full
//   quota may report a failed write only at close. The file is still closed.
// - KSIAZKA_EIO=fdatasync: the data file's sync reports EIO, as a failing disk does. Nothing is synced.
// - KSIAZKA_PRZED_CIECIEM=<FIFO>: a cut of the data file waits until the test has opened the FIFO
//   and closed it again, so that the test can act at that moment.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

const std::string NAZWA = "ksiazkaadresowa.txt";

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

bool zaklocenie(const char* wywolanie)
{
    const char* wybrane = std::getenv("KSIAZKA_EIO");
    return wybrane != nullptr && std::string(wybrane) == wywolanie;
}

template <typename F> F prawdziwa(const char* nazwa) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, nazwa)); }

} // namespace

extern "C" int close(int fd)
{
    static const auto zamknij = prawdziwa<int (*)(int)>("close");
    const bool nasz = zaklocenie("close") && plik_danych(fd, true);
    const int wynik = zamknij(fd);
    if (!nasz || wynik != 0)
        return wynik;
    errno = EIO;
    return -1;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names it __stream
extern "C" int fclose(FILE* strumien)
{
    static const auto zamknij = prawdziwa<int (*)(FILE*)>("fclose");
    const bool nasz = zaklocenie("close") && plik_danych(fileno(strumien), true);
    const int wynik = zamknij(strumien);
    if (!nasz || wynik != 0)
        return wynik;
    errno = EIO;
    return EOF;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc names it __fildes
extern "C" int fdatasync(int fd)
{
    static const auto utrwal = prawdziwa<int (*)(int)>("fdatasync");
    if (!zaklocenie("fdatasync") || !plik_danych(fd, false))
        return utrwal(fd);
    errno = EIO;
    return -1;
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
