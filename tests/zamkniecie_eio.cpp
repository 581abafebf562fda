// Preloaded into the program: closing the data file after writing to it reports EIO, as NFS or
// a full quota may report a failed write only at close. The file is still closed.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

const std::string NAZWA = "ksiazkaadresowa.txt";

// Whether fd is the data file, open for writing.
bool plik_do_zapisu(int fd)
{
    const int tryb = fcntl(fd, F_GETFL);
    char cel[PATH_MAX] = {};
    const std::string dowiazanie = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t ile = readlink(dowiazanie.c_str(), cel, sizeof cel - 1);
    if (tryb < 0 || (tryb & O_ACCMODE) == O_RDONLY || ile < static_cast<ssize_t>(NAZWA.size()))
        return false;
    return std::string(cel, static_cast<size_t>(ile))
               .compare(static_cast<size_t>(ile) - NAZWA.size(), NAZWA.size(), NAZWA) == 0;
}

template <typename F> F prawdziwa(const char* nazwa) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, nazwa)); }

} // namespace

extern "C" int close(int fd)
{
    static const auto zamknij = prawdziwa<int (*)(int)>("close");
    const bool nasz = plik_do_zapisu(fd);
    const int wynik = zamknij(fd);
    if (!nasz || wynik != 0)
        return wynik;
    errno = EIO;
    return -1;
}

extern "C" int fclose(FILE* strumien)
{
    static const auto zamknij = prawdziwa<int (*)(FILE*)>("fclose");
    const bool nasz = plik_do_zapisu(fileno(strumien));
    const int wynik = zamknij(strumien);
    if (!nasz || wynik != 0)
        return wynik;
    errno = EIO;
    return EOF;
}
