// What a suite is told and where a run works: the settings from the environment, the program under
// test and the line ends it writes, a file read or written whole, a scratch folder for each run.
#pragma once

#include "sprzatanie.h"
#include "teksty.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

using dialog::NAZWA_PLIKU;

// A setting from the environment, or the default when it is unset or empty.
inline std::string z_otoczenia(const char* nazwa, const std::string& domyslnie = "")
{
    const char* wartosc = std::getenv(nazwa);
    return wartosc != nullptr && *wartosc != '\0' ? wartosc : domyslnie;
}

// This build's own program, as a shell command.
inline std::string program_tej_budowy() { return std::string("'") + KSIAZKA_DOMYSLNY_PROGRAM + "'"; }

// The program under test, as a shell command: KSIAZKA_PROGRAM (for example
// "wine build/ksiazka_adresowa.exe"), or the executable this build made.
inline std::string program() { return z_otoczenia("KSIAZKA_PROGRAM", program_tej_budowy()); }

// A build for Windows writes CR LF wherever the Linux build writes LF.
inline bool koniec_crlf() { return z_otoczenia("KSIAZKA_KONIEC_LINII") == "crlf"; }

// CR LF line ends mean the Windows build, run under Wine.
inline bool pod_wine() { return koniec_crlf(); }

// Under Wine, scripts/wine.sh as the program's command names it ("<wine.sh> uruchom '<exe>'"), the
// one place that runs Wine; "" off Wine, or where the command runs Wine otherwise.
inline std::string wine_sh()
{
    const std::string polecenie = program();
    const size_t koniec_skryptu = polecenie.find(" uruchom ");
    return pod_wine() && koniec_skryptu != std::string::npos ? polecenie.substr(0, koniec_skryptu) : "";
}

// Another Windows program run as the .exe is, by scripts/wine.sh: the start of its command; "" off
// Wine.
inline std::string pod_wine_bez_programu() { return wine_sh().empty() ? "" : wine_sh() + " uruchom "; }

// Why a test of a file's mode skips the .exe's run as root.
inline const char* const WINE_JAKO_ROOT =
    "the wineserver opens every file with root's rights; the run as an ordinary user covers it";

// Expected text in the line ends of the build under test.
inline std::string linie(const std::string& tekst)
{
    if (!koniec_crlf())
        return tekst;
    std::string wynik;
    for (const char znak : tekst) {
        if (znak == '\n')
            wynik += '\r';
        wynik += znak;
    }
    return wynik;
}

inline std::string czytaj(const fs::path& sciezka)
{
    std::ifstream wejscie(sciezka, std::ios::binary);
    return {std::istreambuf_iterator<char>(wejscie), std::istreambuf_iterator<char>()};
}

inline void zapisz(const fs::path& sciezka, const std::string& tresc)
{
    std::ofstream wyjscie(sciezka, std::ios::binary);
    wyjscie << tresc;
}

// A scratch directory, removed with everything in it, by the suite's watcher too if the suite ends
// first.
struct Katalog {
    fs::path sciezka;
    Katalog()
    {
        std::string wzor = (fs::temp_directory_path() / "ksiazka-XXXXXX").string();
        if (mkdtemp(wzor.data()) == nullptr)
            std::abort();
        sciezka = wzor;
        sprzatanie::zglos('+', sciezka);
        fs::create_directory(sciezka / "praca");
    }
    ~Katalog()
    {
        std::error_code blad;
        fs::remove_all(sciezka, blad);
        sprzatanie::zglos('-', sciezka);
    }
    Katalog(const Katalog&) = delete;
    Katalog& operator=(const Katalog&) = delete;
    fs::path praca() const { return sciezka / "praca"; }
    fs::path plik() const { return praca() / NAZWA_PLIKU; }
};
