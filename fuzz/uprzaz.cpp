// Fuzzing harness: runs the whole address book on one input read from stdin, in the
// working directory. KSIAZKA_FUZZ says which of the program's two inputs the bytes are:
//   konsola - what is typed, against a small data file written afresh for every run;
//   plik    - the data file's contents, against a dialogue that lists, shows and adds.
// The data file is rewritten before each run, so no run sees what an earlier one appended.

#define main ksiazka_main
#include "../src/main.cpp" // NOLINT(bugprone-suspicious-include): the program itself, its main renamed
#undef main

#include <cstdio>
#include <unistd.h>

namespace uprzaz {

const char* const PLIK = "Jan\nKowalski\nDluga\n12\n3\n123456789\n"
                         "Anna\r\nNowak\r\nKrotka\r\n1\r\n2\r\n600100200\r\n"
                         "Ewa\nZielinska\n";
const char* const DIALOG = "3\n2\n1\n2\n2\n2\n21\n1\n2\nA B C 1 2 3\nD E F -4 5 +6\n3\n2\n3\n4\n";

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

} // namespace uprzaz

int main()
{
    const std::string wejscie = uprzaz::wszystko_z(STDIN_FILENO);
    const char* tryb = std::getenv("KSIAZKA_FUZZ");
    const bool plik_z_wejscia = tryb != nullptr && std::string(tryb) == "plik";

    uprzaz::zapisz(NAZWA_PLIKU, plik_z_wejscia ? wejscie : uprzaz::PLIK);
    const std::string konsola = plik_z_wejscia ? uprzaz::DIALOG : wejscie;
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
    return ksiazka_main();
}
