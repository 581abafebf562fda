// The documents against the program, and sessions as a person has them: the sessions that
// README.md and the manual page show are run as they stand and must be what the program prints,
// through pipes and on a terminal, with more that a person has at a terminal; the messages
// the manual page explains must be the program's, every version the documents write must be
// the project's, and the presets, options and test labels HACKING.md names must be the files' own.
#include "dialog.h"
#include "sesja.h"
#include "wiersz.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <regex>

namespace {

using namespace dialog;

const fs::path ZRODLA = KSIAZKA_ZRODLA;
// Why the tests of the documents alone skip the runs on other programs.
const char* const DOKUMENTY_NATYWNIE = "the documents alone: the native run reads them";
const fs::path STRONA_MAN = ZRODLA / "packaging" / "ksiazka_adresowa.1.in";

// The document from the first place it says `naglowek`; empty when it never does.
std::string od_miejsca(const std::string& tekst, const std::string& naglowek)
{
    const size_t miejsce = tekst.find(naglowek);
    return miejsce == std::string::npos ? "" : tekst.substr(miejsce);
}

// The document's text from the line after the first line equal to `od` up to the next line equal
// to `do_`; empty when there is none.
std::string wycinek(const std::string& tekst, const std::string& od, const std::string& do_)
{
    const size_t poczatek = tekst.find("\n" + od + "\n");
    if (poczatek == std::string::npos)
        return "";
    const size_t tresc = poczatek + od.size() + 2;
    const size_t koniec = tekst.find("\n" + do_ + "\n", tresc - 1);
    return koniec == std::string::npos ? "" : tekst.substr(tresc, koniec + 1 - tresc);
}

// Roff source as it prints, for the escapes a verbatim example uses: \- a hyphen, \& nothing, \ a
// space, \e a backslash. Any other escape is reported in *blad.
std::string bez_roff(const std::string& zrodlo, std::string* blad)
{
    std::string wynik;
    for (size_t i = 0; i < zrodlo.size(); ++i) {
        if (zrodlo[i] != '\\') {
            wynik += zrodlo[i];
            continue;
        }
        const char znak = i + 1 < zrodlo.size() ? zrodlo[++i] : '?';
        if (znak == '-' || znak == ' ')
            wynik += znak;
        else if (znak == 'e')
            wynik += '\\';
        else if (znak != '&')
            *blad += std::string("an escape this test does not read: \\") + znak + "\n";
    }
    return wynik;
}

// The sessions: the two the documents show, as they stand, and others a person has at a terminal.
// Each is what the program prints with the replies typed after each prompt; a line "..." stands for
// whole lines left out. Run through pipes and on a terminal, where the screen it draws must be the
// transcript, the cursor where each reply goes; under Wine on the Windows console, with the replies
// that this build's own program took.
enum class Przez : std::uint8_t { rury, terminal };

struct Sesja {
    std::string nazwa;
    std::string przed; // the data file before, in the build's line ends; "" for none
    std::string dokument;
    std::string po;   // the data file after, with LF line ends; "" for none
    std::string blad; // why the document gives no session
    Przez przez = Przez::rury;
};

KSIAZKA_WIERSZ(Sesja)

const Osoba JAN_MINUS_5{"Jan", "Kowalski", "Dluga", "12", "-5", "123456789"};

std::vector<Sesja> sesje_z_tekstow()
{
    const std::string readme =
        wycinek(od_miejsca(czytaj(ZRODLA / "README.md"), "A short session"), "```", "```");
    std::string blad;
    const std::string man =
        bez_roff(wycinek(od_miejsca(czytaj(STRONA_MAN), ".SH EXAMPLES"), ".nf", ".fi"), &blad);
    return {
        {"readme", "", readme, rekord(JAN),
         readme.empty() ? "README.md has no sample session after \"A short session\"" : ""},
        {"strona_man", "", man, rekord(JAN),
         man.empty() ? STRONA_MAN.string() + " has no example between .nf and .fi" : blad},
        {"dodaj_pokaz_wyjdz", "",
         MENU + "1\n" + ILE + "1\n" + po_polu(JAN_MINUS_5) + MENU + "3\n" + lista(JAN_MINUS_5) + MENU +
             "2\n" + NR + "1\n" + pokaz(JAN_MINUS_5) + MENU + "4\n",
         rekord(JAN_MINUS_5), ""},
        // The message of a missing file is the last thing on the screen, the cursor after it.
        {"lista_bez_pliku", "", MENU + "3\n" + NIE_OTWORZY, "", ""},
        // A house number 12a drops the entry, and the "a" left ends the program at the menu.
        {"zly_numer_domu", "",
         MENU + "1\n" + ILE + "1\n" + IMIE + "Jan\n" + NAZWISKO + "Kowalski\n" + ULICA + "Dluga\n" + DOM +
             "12a\n" + LOKAL + ZLA_LICZBA + MENU,
         "", ""},
        // A listing longer than a terminal's buffer holds, past the table, and one entry shown.
        {"lista_ponad_tablice", linie(powtorz(rekord, 1, 25)),
         MENU + "3\n" + powtorz(lista, 1, 20) + TYLKO_20 + MENU + "2\n" + NR + "20\n" + pokaz(numer(20)) +
             MENU + "4\n",
         powtorz(rekord, 1, 25), ""},
    };
}

// Each session through pipes and on a terminal.
std::vector<Sesja> sesje()
{
    std::vector<Sesja> wynik;
    for (const Przez przez : {Przez::rury, Przez::terminal})
        for (Sesja s : sesje_z_tekstow()) {
            s.przez = przez;
            s.nazwa += przez == Przez::terminal ? "_terminal" : "_rury";
            wynik.push_back(s);
        }
    return wynik;
}

class Sesje : public testing::TestWithParam<Sesja> {};

TEST_P(Sesje, AreWhatTheProgramPrints)
{
    const Sesja& s = GetParam();
    const Przez przez = s.przez;
    ASSERT_EQ(s.blad, "");
    const Katalog k;
    if (!s.przed.empty())
        zapisz(k.plik(), s.przed);
    Opcje opcje;
    opcje.terminal = przez == Przez::terminal;
    if (opcje.terminal) {
        int proba[2];
        if (!terminal(proba, false))
            GTEST_SKIP() << "no pseudo-terminal to be had here (/dev/ptmx)";
        close(proba[0]);
        close(proba[1]);
    }
    if (pod_wine()) {
        if (!opcje.terminal)
            GTEST_SKIP() << "under Wine the session is typed on the Windows console only";
        // The replies where this build's own program took them, typed on the console as they come.
        const Katalog natywny;
        if (!s.przed.empty())
            zapisz(natywny.plik(), s.przed);
        Opcje tej_budowy;
        tej_budowy.program = program_tej_budowy();
        Zapis zapis;
        ASSERT_EQ(sesja(natywny, s.dokument, tej_budowy, zapis), "") << "on this build's own program";
        EXPECT_EQ(odtworz(k, zapis), "");
    } else {
        Zapis zapis;
        EXPECT_EQ(sesja(k, s.dokument, opcje, zapis), "");
    }
    if (s.po.empty())
        EXPECT_FALSE(fs::exists(k.plik())) << "the session left a data file";
    else
        EXPECT_EQ(czytaj(k.plik()), linie(s.po));
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Sesje, testing::ValuesIn(sesje()), NazwaWiersza());

// Each message the manual page explains is one the program prints, and each one it prints is
// explained there.
TEST(Dokumenty, ManualPageExplainsEveryMessage)
{
    if (pod_wine())
        GTEST_SKIP() << DOKUMENTY_NATYWNIE;
    const std::string strona = czytaj(STRONA_MAN);
    const std::string diagnostyka = od_miejsca(strona, ".SH DIAGNOSTICS");
    std::vector<std::string> wyjasnione;
    const std::regex wyjasnienie("\n\\.TP\n\\.B ([^\n]*)\n");
    for (auto it = std::sregex_iterator(diagnostyka.begin(), diagnostyka.end(), wyjasnienie);
         it != std::sregex_iterator(); ++it)
        wyjasnione.push_back((*it)[1]);
    std::vector<std::string> komunikaty;
    for (std::string komunikat : KOMUNIKATY) {
        if (!komunikat.empty() && komunikat.back() == '\n')
            komunikat.pop_back();
        komunikaty.push_back(komunikat);
    }
    std::sort(wyjasnione.begin(), wyjasnione.end());
    std::sort(komunikaty.begin(), komunikaty.end());
    EXPECT_EQ(wyjasnione, komunikaty);
}

// A version written in a document is the one project() sets: a release changes it in one place.
TEST(Dokumenty, EveryVersionIsTheProjects)
{
    if (pod_wine())
        GTEST_SKIP() << DOKUMENTY_NATYWNIE;
    const std::regex wersja("[0-9]+\\.[0-9]+\\.[0-9]+");
    for (const char* dokument : {"README.md", "HACKING.md"}) {
        const std::string tekst = czytaj(ZRODLA / dokument);
        for (auto it = std::sregex_iterator(tekst.begin(), tekst.end(), wersja); it != std::sregex_iterator();
             ++it)
            EXPECT_EQ(it->str(), KSIAZKA_WERSJA)
                << dokument << ", line "
                << std::count(tekst.begin(), tekst.begin() + it->position(), '\n') + 1;
    }
}

// The presets, build options and test labels HACKING.md names, each as it writes it, against the files
// that define them: a preset of CMakePresets.json, an option() of a CMake file, a label that ctest
// knows in this build. A rename on either side fails its row.
struct NazwaZHacking {
    std::string nazwa;
    enum class Rodzaj : std::uint8_t { preset, opcja, etykieta } rodzaj;
    std::string co;
    std::string wlacza; // for a label: the option its tests need; "" where every build has them
};

KSIAZKA_WIERSZ(NazwaZHacking)

const NazwaZHacking::Rodzaj PRESET = NazwaZHacking::Rodzaj::preset;
const NazwaZHacking::Rodzaj OPCJA = NazwaZHacking::Rodzaj::opcja;
const NazwaZHacking::Rodzaj ETYKIETA = NazwaZHacking::Rodzaj::etykieta;

const std::vector<NazwaZHacking> NAZWY_Z_HACKING = {
    {"preset_test", PRESET, "test", ""},
    {"preset_sanitize", PRESET, "sanitize", ""},
    {"preset_windows", PRESET, "windows", ""},
    {"preset_libcxx", PRESET, "libcxx", ""},
    {"preset_arm64", PRESET, "arm64", ""},
    {"preset_armhf", PRESET, "armhf", ""},
    {"preset_minsizerel", PRESET, "minsizerel", ""},
    {"preset_package", PRESET, "package", ""},
    {"preset_package_windows", PRESET, "package-windows", ""},
    {"opcja_wszystkie_testy", OPCJA, "KSIAZKA_WSZYSTKIE_TESTY", ""},
    {"opcja_testy_windows", OPCJA, "KSIAZKA_TESTY_WINDOWS", ""},
    {"opcja_testy_libcxx", OPCJA, "KSIAZKA_TESTY_LIBCXX", ""},
    {"opcja_testy_arm", OPCJA, "KSIAZKA_TESTY_ARM", ""},
    {"opcja_testy_minsizerel", OPCJA, "KSIAZKA_TESTY_MINSIZEREL", ""},
    {"opcja_testy_paczek", OPCJA, "KSIAZKA_TESTY_PACZEK", ""},
    {"opcja_analiza", OPCJA, "KSIAZKA_ANALIZA", ""},
    {"opcja_testy_ci", OPCJA, "KSIAZKA_TESTY_CI", ""},
    {"opcja_testy_systemow_plikow", OPCJA, "KSIAZKA_TESTY_SYSTEMOW_PLIKOW", ""},
    {"opcja_testy_dpkg", OPCJA, "KSIAZKA_TESTY_DPKG", ""},
    {"opcja_wlasny_deb", OPCJA, "KSIAZKA_WLASNY_DEB", ""},
    {"etykieta_szybkie", ETYKIETA, "szybkie", ""},
    {"etykieta_windows", ETYKIETA, "windows", "KSIAZKA_TESTY_WINDOWS"},
    {"etykieta_krzyzowe", ETYKIETA, "krzyzowe", "KSIAZKA_TESTY_MINSIZEREL"},
    {"etykieta_paczki", ETYKIETA, "paczki", "KSIAZKA_TESTY_PACZEK"},
    {"etykieta_analiza", ETYKIETA, "analiza", "KSIAZKA_ANALIZA"},
    {"etykieta_systemy", ETYKIETA, "systemy", "KSIAZKA_TESTY_SYSTEMOW_PLIKOW"},
};

// The CMake files that set options: the top level's, and those of tests/ and packaging/.
std::string pliki_cmake()
{
    std::string wszystkie = czytaj(ZRODLA / "CMakeLists.txt");
    for (const char* folder : {"tests", "packaging"})
        for (const auto& wpis : fs::directory_iterator(ZRODLA / folder))
            if (wpis.path().extension() == ".cmake" || wpis.path().filename() == "CMakeLists.txt")
                wszystkie += "\n" + czytaj(wpis.path());
    return wszystkie;
}

// What a command prints on its stdout.
std::string wypisane(const std::string& polecenie)
{
    std::string wynik;
    // NOLINTNEXTLINE(cert-env33-c): the command is this build's own ctest, on this build's folder
    FILE* potok = popen(polecenie.c_str(), "r");
    if (potok == nullptr)
        return wynik;
    char bufor[4096];
    for (size_t ile = 0; (ile = fread(bufor, 1, sizeof bufor, potok)) > 0;)
        wynik.append(bufor, ile);
    pclose(potok);
    return wynik;
}

// An option's value in this build's cache, "" when it has none.
std::string w_pamieci_budowy(const std::string& opcja)
{
    const std::string pamiec = czytaj(fs::path(KSIAZKA_BUDOWA) / "CMakeCache.txt");
    std::smatch wartosc;
    return std::regex_search(pamiec, wartosc, std::regex("\n" + opcja + ":[A-Z]+=([^\n]*)"))
               ? wartosc[1].str()
               : "";
}

bool wlaczona(const std::string& opcja)
{
    const std::string wartosc = w_pamieci_budowy(opcja);
    return wartosc == "ON" || wartosc == "TRUE" || wartosc == "1" || wartosc == "YES";
}

class NazwyZHacking : public testing::TestWithParam<NazwaZHacking> {};

TEST_P(NazwyZHacking, AreTheFilesOwn)
{
    if (pod_wine())
        GTEST_SKIP() << DOKUMENTY_NATYWNIE;
    const NazwaZHacking& n = GetParam();
    const std::string hacking = czytaj(ZRODLA / "HACKING.md");
    EXPECT_TRUE(hacking.find("`" + n.co + "`") != std::string::npos ||
                hacking.find("--preset " + n.co + " ") != std::string::npos)
        << "HACKING.md does not name " << n.co;
    switch (n.rodzaj) {
    case PRESET: {
        const std::string presety = czytaj(ZRODLA / "CMakePresets.json");
        const std::string konfiguracje =
            presety.substr(0, presety.find("\"buildPresets\"")).substr(presety.find("\"configurePresets\""));
        EXPECT_NE(konfiguracje.find("\"name\": \"" + n.co + "\""), std::string::npos)
            << "CMakePresets.json has no configure preset " << n.co;
        break;
    }
    case OPCJA:
        EXPECT_TRUE(std::regex_search(pliki_cmake(), std::regex("(^|\n)\\s*option\\(" + n.co + "\\s")))
            << "no CMake file of the project has option(" << n.co;
        break;
    case ETYKIETA: {
        if (!n.wlacza.empty() && !wlaczona(n.wlacza))
            GTEST_SKIP() << "this build has no such tests: " << n.wlacza << " is off";
        const std::string etykiety =
            wypisane("'" KSIAZKA_CTEST "' --test-dir '" KSIAZKA_BUDOWA "' -N --print-labels 2>/dev/null");
        const bool jest = etykiety.find("\n  " + n.co + "\n") != std::string::npos;
        if (!jest && !wlaczona("KSIAZKA_WSZYSTKIE_TESTY"))
            GTEST_SKIP() << "no test of this build has the label " << n.co
                         << ": its suites may have been skipped for a missing tool, as the configure said";
        EXPECT_TRUE(jest) << "no test of this build has the label " << n.co << "; ctest knows:\n" << etykiety;
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Hacking, NazwyZHacking, testing::ValuesIn(NAZWY_Z_HACKING), NazwaWiersza());

// Every option of the test suites is one that HACKING.md names, so that a new group is documented.
TEST(Dokumenty, HackingNamesEveryTestOption)
{
    if (pod_wine())
        GTEST_SKIP() << DOKUMENTY_NATYWNIE;
    const std::string hacking = czytaj(ZRODLA / "HACKING.md");
    const std::string testy = czytaj(ZRODLA / "tests" / "CMakeLists.txt");
    const std::regex opcja("\n\\s*option\\(([A-Z0-9_]+)\\s");
    int opcji = 0;
    for (auto it = std::sregex_iterator(testy.begin(), testy.end(), opcja); it != std::sregex_iterator();
         ++it) {
        ++opcji;
        EXPECT_NE(hacking.find("`" + (*it)[1].str() + "`"), std::string::npos)
            << "HACKING.md does not name the option " << (*it)[1];
    }
    EXPECT_GT(opcji, 0) << "tests/CMakeLists.txt sets no option: the pattern no longer reads it";
}

} // namespace
