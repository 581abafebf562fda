// Another Windows program holding the address book a while, as a virus scanner, a backup tool or a
// spreadsheet does: it opens the file with the access and share mode it is given, says "trzymam"
// on stdout once it holds it, and closes it after the given time.
// Usage: trzymacz FILE ACCESS SHARE MILLISECONDS, ACCESS and SHARE each of the letters r, w and d
// (read, write, delete), SHARE empty for none.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The flags of the letters of a word: r, w and d stand for the three values given, in that order.
DWORD flagi(const char* litery, const DWORD (&wartosci)[3])
{
    constexpr const char* ZNANE = "rwd";
    DWORD wynik = 0;
    for (const char* litera = litery; *litera != '\0'; ++litera)
        if (const char* gdzie = std::strchr(ZNANE, *litera); gdzie != nullptr)
            wynik |= wartosci[gdzie - ZNANE];
    return wynik;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: trzymacz FILE ACCESS SHARE MILLISECONDS\n", stderr);
        return 2;
    }
    const DWORD dostepy[] = {GENERIC_READ, GENERIC_WRITE, DELETE};
    const DWORD udzialy[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
    const HANDLE plik = CreateFileA(argv[1], flagi(argv[2], dostepy), flagi(argv[3], udzialy), nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (plik == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "trzymacz: cannot open %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    std::fputs("trzymam\n", stdout);
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)));
    CloseHandle(plik);
    return 0;
}
