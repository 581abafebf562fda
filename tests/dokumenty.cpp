// The documents against the program, and sessions as a person has them: the sessions that
// README.md and the manual page show are run as they stand and must be what the program prints,
// through pipes and on a terminal, with more that a person has at a terminal; the messages
// the manual page explains must be the program's, and every version the documents write must be
// the project's.
#include "dialog.h"
#include "sesja.h"
#include "wiersz.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <regex>

namespace {

using namespace dialog;

const fs::path ZRODLA = KSIAZKA_ZRODLA;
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
        GTEST_SKIP() << "the documents alone: the native run reads them";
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
        GTEST_SKIP() << "the documents alone: the native run reads them";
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

} // namespace
