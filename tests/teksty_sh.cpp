// Prints the program's texts of tests/teksty.h as lines that bash sources, NAME=$'text', so that
// terminal.sh has them from the one copy; the build writes them into <build>/tests/teksty.sh.

#include "teksty.h"

#include <iostream>
#include <string>

namespace {

// The text in bash's $'...' quoting: a line end as \n, a backslash and a quote escaped.
std::string w_bashu(const std::string& tekst)
{
    std::string wynik = "$'";
    for (const char znak : tekst) {
        if (znak == '\n')
            wynik += "\\n";
        else if (znak == '\\' || znak == '\'')
            wynik += std::string("\\") + znak;
        else
            wynik += znak;
    }
    return wynik + "'";
}

} // namespace

int main()
{
#define KSIAZKA_WYPISZ(nazwa, tekst) std::cout << #nazwa "=" << w_bashu(dialog::nazwa) << "\n";
    KSIAZKA_TEKSTY(KSIAZKA_WYPISZ)
    KSIAZKA_KOMUNIKATY(KSIAZKA_WYPISZ)
#undef KSIAZKA_WYPISZ
    return std::cout.flush() ? 0 : 1;
}
