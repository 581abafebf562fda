// The least an append that survives a power cut costs: open the data file for appending, write one
// record, sync it, close it. No lock, no count of lines: the floor the program's append is measured
// against.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main()
{
    constexpr const char* REKORD = "Jan\nKowalski\nDluga\n12\n3\n123456789\n";
    constexpr mode_t TYLKO_WLASCICIEL = S_IRUSR | S_IWUSR;
    const int plik = open("ksiazkaadresowa.txt", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, TYLKO_WLASCICIEL);
    if (plik < 0) {
        std::perror("open");
        return 1;
    }
    const auto dlugosc = static_cast<ssize_t>(std::strlen(REKORD));
    if (write(plik, REKORD, static_cast<size_t>(dlugosc)) != dlugosc || fdatasync(plik) != 0) {
        std::perror("write");
        (void)close(plik);
        return 1;
    }
    return close(plik) == 0 ? 0 : 1;
}
