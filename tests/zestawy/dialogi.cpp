// The dialogue table: each row is one run of the program in a fresh directory,
// with the data file it starts with, what is typed, what must appear on the
// console byte for byte, and what must be appended to the data file.

#include "dialog.h"
#include "uruchom.h"
#include "wiersz.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;
using namespace dialog;

// What stands at the data file's path before the run. Dialog switches on it twice, once to build
// that state and once to check what the run left of it, so a new value needs a case in both
// switches.
enum class Plik : std::uint8_t {
    brak,                 // no data file; it must still be missing afterwards unless something is appended
    // The only kind for which a row's file mode is set before the run. Afterwards the whole file
    // is compared, the old bytes as well as the appended ones.
    tekst,                // a regular file holding `przed`
    katalog,              // a directory where the data file should be
    // The rows expect the two commands to differ here: each typed entry is refused with
    // NIE_ZAPISZE and the menu comes back, while a listing ends the run with NIE_OTWORZY.
    pelny,                // a symlink to /dev/full: opens, but every write fails
    // Reads and appends must go through the link. The test checks that the link is still a link
    // and that the bytes landed in its target, so a save that swapped a new file into the link's
    // place would fail.
    dowiazanie,           // a symlink to a regular file elsewhere, holding `przed`
    // A listing must leave the target missing, while an entry must create it through the link and
    // be readable from there in the same run.
    wiszace,              // a dangling symlink to a missing file in an existing directory
    // An entry is refused with NIE_ZAPISZE, and the missing directory must still be missing
    // afterwards.
    wiszace_bez_katalogu, // a dangling symlink into a missing directory
    fifo,                 // a named pipe: an open for appending would wait for a reader forever
    // The test itself is the reader: it opens the pipe before the run and looks for bytes in it
    // after the run.
    fifo_z_czytelnikiem,  // a named pipe that another program reads: it must receive nothing
    null,                 // a symlink to /dev/null: opens, and every write vanishes
};

// When a row cannot apply to the Windows build under Wine, whose server opens every file with its
// own rights and for reading too.
enum class BezWindows : std::uint8_t { nie, zawsze, jako_root, jako_uzytkownik };

// What a user's shell and system give the run, where a row sets it.
struct Ustawienia {
    // One string may hold several arguments: "-h --help" arrives as two. Rows that set it expect
    // the same dialogue as a run without arguments.
    std::string argumenty;          // the command-line arguments, as the shell splits them
    // Set only where the row's file is Plik::tekst. Any value here also makes the test add the
    // owner's read bit after the run, once the mode has been checked.
    std::optional<fs::perms> prawa; // the data file's mode before the run
    // Optional because 0 is a real umask with a row of its own, so zero cannot stand for "not
    // set".
    std::optional<mode_t> maska;    // the umask the program starts with
    // What this command prints belongs to the row's expected console text, after the program's
    // last menu.
    std::string potem;              // a command run after the program, on the same stdin
    // Unset means that the mode is not looked at. It is compared before the test touches the
    // permissions itself.
    std::optional<fs::perms> po;    // the data file's mode after the run
    BezWindows bez_windows = BezWindows::nie;
    // Goes into the skip message, so a row that sets bez_windows to anything but nie should fill
    // it in.
    std::string dlaczego; // why not under Wine
};

// One row of the table. The rows are aggregates filled by position, so reordering these fields, or
// putting a new one between them, shifts the meaning of every row; several neighbours are strings,
// and the compiler would not notice a swap.
struct Przypadek {
    std::string nazwa;
    Plik plik;
    // Written as it stands, without linie(), so a row decides each byte itself: CRLF ends, a lone
    // CR, a missing last line end, a NUL. It is used for Plik::tekst and Plik::dowiazanie; rows of
    // the other kinds leave it empty.
    std::string przed;    // the data file's bytes before the run
    // Sent unconverted, so a row may type CRLF, tabs or raw bytes. Input that stops early, without
    // a 4 or even a line end, is a case of its own and must still end the run with status 0.
    std::string wejscie;  // what is typed
    // Converted with linie() before the comparison. The menu is printed before its reply is read,
    // so a run that ends by a reply or by the end of input has MENU last, and one that cannot open
    // the data file ends on NIE_OTWORZY.
    std::string wyjscie;  // the console, with LF line ends
    // Converted with linie() and then joined to `przed` for the comparison. For an old file ending
    // in "600100200" without a line end, it starts with "\n", the end the program adds before the
    // first new record. Empty means that nothing may change, and under Plik::brak that no file may
    // appear. Kinds such as Plik::katalog or Plik::fifo do not look at it.
    std::string dopisane; // appended to the data file, with LF line ends
    // Has a default, so a row that needs nothing special from the shell or the system stops after
    // `dopisane`.
    Ustawienia ustawienia = {};
};

KSIAZKA_WIERSZ(Przypadek)

const fs::perms TYLKO_ODCZYT = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// Mode 0644, which differs from the 0600 a new file gets. A save that replaced the file by a new
// one, instead of appending to it, would therefore show in the mode check.
const fs::perms ZWYKLE =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// The other settings keep their defaults, so the mode is not checked and the row runs under Wine
// too.
Ustawienia z_argumentami(const std::string& argumenty)
{
    Ustawienia u;
    u.argumenty = argumenty;
    return u;
}

// Builds settings for a file that exists before the run. `prawa` is the mode it starts with and
// `po` the mode it must end with; without `po` the mode afterwards is not compared, as in the row
// that only lists a read-only file. A row restricted under Wine passes the reason along with the
// restriction.
Ustawienia z_prawami(fs::perms prawa, std::optional<fs::perms> po = std::nullopt,
                     BezWindows bez = BezWindows::nie, const std::string& dlaczego = "")
{
    Ustawienia u;
    u.prawa = prawa;
    u.po = po;
    u.bez_windows = bez;
    u.dlaczego = dlaczego;
    return u;
}

// A new file is private to its owner whatever the umask.
Ustawienia z_maska(mode_t maska)
{
    // The mask is applied to the run, not to a file made by the test, so it belongs with
    // Plik::brak, where the program creates the file itself.
    Ustawienia u;
    u.maska = maska;
    // Mode 0600. A file created with 0666 would come out as 0644, 0664 and 0666 under the masks
    // 022, 002 and 0 of the three rows; only a program that asks for no group or other rights
    // passes them all.
    u.po = fs::perms::owner_read | fs::perms::owner_write;
    u.bez_windows = BezWindows::zawsze;
    u.dlaczego = "a new file takes its folder's rights there";
    return u;
}

// The program reads no further than the replies it takes: what follows on a seekable standard
// input is left for the next program, as a shell script expects.
Ustawienia z_nastepnym(const std::string& polecenie)
{
    // The program and the command share one input, so its position after the program ends is what
    // the row tests. Bytes read ahead and not given back would be missing from the command's
    // output.
    Ustawienia u;
    u.potem = polecenie;
    u.bez_windows = BezWindows::zawsze;
    u.dlaczego = "the C runtime reads standard input ahead in blocks of its own";
    return u;
}

// Lines, words and files no person would write.
const std::string MEGA_X(8 << 20, 'x');
// 8388608 nines, far past any integer type. In a data file such a line counts as 2147483647, and
// with a minus before it as -2147483648, so reading it must neither overflow nor wrap.
const std::string MEGA_9(8 << 20, '9');
// A first name of 4194304 letters, typed as a reply. It must come through the prompt, the file and
// the listing unshortened; the other fields are as short as possible, so the length of the one
// word is what is tested.
const Osoba MEGA_SLOWO{std::string(4 << 20, 'y'), "B", "C", "1", "2", "3"};
// What six blank lines load as: empty texts stay empty and empty numbers become 0. A file of 1000
// blank lines holds 166 such records and 4 spare lines, so it shows 20 of them and then TYLKO_20.
const Osoba PUSTA{"", "", "", "0", "0", "0"};

// The rows fix two different rules for numbers. Typed numbers are strict: one out of range gives
// ZLA_LICZBA and the entry is dropped. Numbers in the data file are lenient: "12a" is 12, "abc" is
// 0, and 2147483648 is held at 2147483647. A typed number also stops at the first character that
// cannot belong to it and leaves the rest for the next read: with "12a" the house number takes 12
// and the flat number fails on the "a".
std::vector<Przypadek> przypadki()
{
    // A record is six lines, and an incomplete last one is not shown: 13 lines make two records.
    // Twenty records are held at most, though more can be appended. Number 21 gives BRAK when the
    // file has exactly 20 records, but TYLKO_20 when anything follows them, even one blank line;
    // number 0 gives BRAK either way. When adding a row, build its console text from the same
    // pieces as its neighbours, so that a changed message is edited in one place.
    return {
        // The menu.
        {"wyjscie_4", Plik::brak, "", "4\n", MENU, ""},
        {"wyjscie_4_nie_czyta_dalej", Plik::tekst, rekord(JAN), "4\n3\n", MENU, ""},
        {"wybor_0", Plik::brak, "", "0\n", MENU, ""},
        {"wybor_5", Plik::brak, "", "5\n", MENU, ""},
        {"wybor_ujemny", Plik::brak, "", "-1\n", MENU, ""},
        {"wybor_slowo", Plik::brak, "", "abc\n", MENU, ""},
        {"wybor_ponad_zakres", Plik::brak, "", "99999999999\n", MENU, ""},
        {"wybor_pusty_strumien", Plik::brak, "", "", MENU, ""},
        {"wybor_po_pustych_liniach", Plik::tekst, rekord(JAN), "\n\n \t\n3\n4\n", MENU + lista(JAN) + MENU,
         ""},
        {"wybor_z_plusem", Plik::tekst, rekord(JAN), "+3\n4\n", MENU + lista(JAN) + MENU, ""},
        {"wybor_z_literami_po_liczbie", Plik::tekst, rekord(JAN), "3x\n", MENU + lista(JAN) + MENU, ""},
        {"koniec_wejscia_po_poleceniu", Plik::tekst, rekord(JAN), "3\n", MENU + lista(JAN) + MENU, ""},
        {"wybor_bez_konca_linii", Plik::tekst, rekord(JAN), "3", MENU + lista(JAN) + MENU, ""},
        {"dwa_slowa_w_linii_menu", Plik::brak, "", "1 0\n4\n", MENU + ILE + MENU, ""},

        // Adding entries.
        {"dodaj_tworzy_plik", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "4\n", MENU + ILE + POLA + MENU,
         rekord(JAN)},
        {"dodaj_pole_w_linii", Plik::brak, "", "1\n1\nJan\nKowalski\nDluga\n12\n3\n123456789\n4\n",
         MENU + ILE + POLA + MENU, rekord(JAN)},
        {"dodaj_dwa", Plik::brak, "", "1\n2\n" + wpisana(JAN) + wpisana(ANNA) + "4\n",
         MENU + ILE + POLA + POLA + MENU, rekord(JAN) + rekord(ANNA)},
        {"dodaj_do_istniejacego", Plik::tekst, rekord(ANNA), "1\n1\n" + wpisana(JAN) + "4\n",
         MENU + ILE + POLA + MENU, rekord(JAN)},
        {"dodaj_dwa_razy", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "1\n1\n" + wpisana(ANNA) + "4\n",
         MENU + ILE + POLA + MENU + ILE + POLA + MENU, rekord(JAN) + rekord(ANNA)},
        {"dodaj_liczby_ujemne", Plik::brak, "", "1\n1\n" + wpisana(EWA) + "4\n", MENU + ILE + POLA + MENU,
         rekord(EWA)},
        {"dodaj_zera_i_plus", Plik::brak, "", "1\n1\nJan Kowalski Dluga 007 +0 +00123\n4\n",
         MENU + ILE + POLA + MENU, "Jan\nKowalski\nDluga\n7\n0\n123\n"},
        {"dodaj_granice_zakresu", Plik::brak, "", "1\n1\nA B C 2147483647 -2147483648 -0\n4\n",
         MENU + ILE + POLA + MENU, "A\nB\nC\n2147483647\n-2147483648\n0\n"},
        {"dodaj_bajty_bez_zmian", Plik::brak, "", "1\n1\n\xc5\x81ukasz \xff\xfe ul.\x01 1 2 3\n4\n",
         MENU + ILE + POLA + MENU, "\xc5\x81ukasz\n\xff\xfe\nul.\x01\n1\n2\n3\n"},
        {"dodaj_wszystkie_biale_znaki", Plik::brak, "",
         "1\t1\v\fJan\r\nKowalski\t\tDluga\n\n12\r\n3 123456789\n4\n", MENU + ILE + POLA + MENU, rekord(JAN)},
        {"dodaj_wejscie_crlf", Plik::brak, "",
         "1\r\n1\r\nJan\r\nKowalski\r\nDluga\r\n12\r\n3\r\n123456789\r\n4\r\n", MENU + ILE + POLA + MENU,
         rekord(JAN)},
        {"dodaj_reszta_linii_dla_menu", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "3 4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + MENU, rekord(JAN)},
        {"dodaj_nadmiar_slow_konczy", Plik::brak, "", "1\n1\n" + wpisana(JAN) + wpisana(ANNA),
         MENU + ILE + POLA + MENU, rekord(JAN)},
        {"dodaj_i_pokaz_bez_restartu", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "3\n2\n1\n4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + MENU + NR + pokaz(JAN) + MENU, rekord(JAN)},
        {"dodaj_zero", Plik::brak, "", "1\n0\n4\n", MENU + ILE + MENU, ""},
        {"dodaj_zero_nie_rusza_pliku", Plik::tekst, rekord(ANNA), "1\n0\n3\n4\n",
         MENU + ILE + MENU + lista(ANNA) + MENU, ""},
        {"dodaj_ujemna_liczba", Plik::brak, "", "1\n-3\n4\n", MENU + ILE + MENU, ""},
        {"dodaj_liczba_nie_liczba", Plik::brak, "", "1\nx\n4\n", MENU + ILE + MENU, ""},
        {"dodaj_liczba_ponad_zakres", Plik::brak, "", "1\n99999999999\n" + wpisana(JAN), MENU + ILE + MENU,
         ""},
        {"dodaj_koniec_przed_liczba", Plik::brak, "", "1\n", MENU + ILE + MENU, ""},
        {"dodaj_liczba_ucieta_koncem", Plik::brak, "", "1\n1", MENU + ILE + IMIE + MENU, ""},
        {"dodaj_uciete_imie", Plik::brak, "", "1\n1\nJan", MENU + ILE + IMIE + NAZWISKO + MENU, ""},
        {"dodaj_telefon_uciety_koncem", Plik::brak, "", "1\n1\nJan Kowalski Dluga 12 3 123456789",
         MENU + ILE + POLA + MENU, rekord(JAN)},
        {"dodaj_telefon_ponad_zakres", Plik::brak, "", "1\n1\nJan Kowalski Dluga 12 3 48123456789\n4\n",
         MENU + ILE + POLA + ZLA_LICZBA + MENU, ""},
        {"dodaj_telefon_ponizej_zakresu", Plik::brak, "", "1\n1\nJan Kowalski Dluga 12 3 -48123456789\n4\n",
         MENU + ILE + POLA + ZLA_LICZBA + MENU, ""},
        {"dodaj_dom_z_literami", Plik::brak, "", "1\n1\nJan Kowalski Dluga 12a 3 4\n4\n",
         MENU + ILE + IMIE + NAZWISKO + ULICA + DOM + LOKAL + ZLA_LICZBA + MENU, ""},
        {"dodaj_sam_znak", Plik::brak, "", "1\n1\nJan Kowalski Dluga - 3 4\n4\n",
         MENU + ILE + IMIE + NAZWISKO + ULICA + DOM + ZLA_LICZBA + MENU, ""},
        {"dodaj_sam_znak_i_koniec_linii", Plik::brak, "", "1\n1\nJan Kowalski Dluga -\n",
         MENU + ILE + IMIE + NAZWISKO + ULICA + DOM + ZLA_LICZBA + MENU, ""},
        {"dodaj_sam_znak_i_koniec_wejscia", Plik::brak, "", "1\n1\nJan Kowalski Dluga -",
         MENU + ILE + IMIE + NAZWISKO + ULICA + DOM + ZLA_LICZBA + MENU, ""},
        {"dodaj_lokal_ponad_zakres", Plik::brak, "", "1\n1\nJan Kowalski Dluga 12 99999999999 4\n4\n",
         MENU + ILE + IMIE + NAZWISKO + ULICA + DOM + LOKAL + ZLA_LICZBA + MENU, ""},
        {"dodaj_litera_bez_konca_linii", Plik::brak, "", "1\n1\nA B C 1 x",
         MENU + ILE + IMIE + NAZWISKO + ULICA + DOM + LOKAL + ZLA_LICZBA + MENU, ""},
        {"dodaj_drugi_z_telefonem_kierunkowym", Plik::brak, "",
         "1\n2\n" + wpisana(JAN) + "A B C 1 2 48600100200\n", MENU + ILE + POLA + POLA + ZLA_LICZBA + MENU,
         rekord(JAN)},
        {"dodaj_koniec_przed_numerem_domu", Plik::brak, "", "1\n3\n" + wpisana(JAN) + "D E F\n",
         MENU + ILE + POLA + IMIE + NAZWISKO + ULICA + DOM + MENU, rekord(JAN)},
        {"dodaj_same_spacje_przed_telefonem", Plik::brak, "", "1\n1\nJan Kowalski Dluga 12 3 \t \n",
         MENU + ILE + POLA + MENU, ""},
        {"dodaj_telefon_z_kreskami", Plik::brak, "", "1\n1\nJan Kowalski Dluga 5 3 600-100-200\n4\n",
         MENU + ILE + POLA + MENU, "Jan\nKowalski\nDluga\n5\n3\n600\n"},
        {"dodaj_przerwana_partia_zostawia_gotowe", Plik::brak, "", "1\n3\n" + wpisana(JAN) + "Anna Nowak\n",
         MENU + ILE + POLA + IMIE + NAZWISKO + ULICA + MENU, rekord(JAN)},
        {"dodaj_przerwana_liczba_w_partii", Plik::tekst, rekord(EWA),
         "1\n3\n" + wpisana(JAN) + "Anna Nowak Krotka x\n",
         MENU + ILE + POLA + IMIE + NAZWISKO + ULICA + DOM + ZLA_LICZBA + MENU, rekord(JAN)},

        // Appending to a file edited by hand: a missing last line end is added first, nothing else.
        {"dodaj_do_linii_bez_konca", Plik::tekst, "Anna\nNowak\nKrotka\n1\n2\n600100200",
         "1\n1\n" + wpisana(JAN) + "3\n4\n", MENU + ILE + POLA + MENU + lista(ANNA) + lista(JAN) + MENU,
         "\n" + rekord(JAN)},
        // The last byte a letter outside ASCII, a note typed after the telephone (UTF-8 "Zolc").
        {"dodaj_do_linii_bez_konca_z_polska_litera", Plik::tekst,
         "Anna\nNowak\nKrotka\n1\n2\n600100200 Z\xc3\xb3\xc5\x82\xc4\x87", "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(ANNA) + lista(JAN) + MENU, "\n" + rekord(JAN)},
        {"dodaj_do_linii_bez_konca_crlf", Plik::tekst,
         rekord_crlf(EWA) + "Anna\r\nNowak\r\nKrotka\r\n1\r\n2\r\n600100200",
         "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(EWA) + lista(ANNA) + lista(JAN) + MENU, "\n" + rekord(JAN)},
        {"dodaj_do_samego_cr", Plik::tekst, "Anna\r\nNowak\r\nKrotka\r\n1\r\n2\r\n600100200\r",
         "1\n1\n" + wpisana(JAN) + "3\n4\n", MENU + ILE + POLA + MENU + lista(ANNA) + lista(JAN) + MENU,
         "\n" + rekord(JAN)},
        {"dodaj_po_ctrl_z_crlf", Plik::tekst, rekord_crlf(ANNA) + "\x1a", "1\n1\n" + wpisana(JAN) + "4\n",
         MENU + ILE + POLA + MENU, rekord(JAN)},
        {"dodaj_do_pustego", Plik::tekst, "", "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + MENU, rekord(JAN)},
        {"dodaj_trzy_do_linii_bez_konca", Plik::tekst, "Anna\nNowak\nKrotka\n1\n2\n600100200",
         "1\n3\n" + wpisana(JAN) + wpisana(EWA) + wpisana(numer(1)) + "3\n4\n",
         MENU + ILE + razy(POLA, 3) + MENU + lista(ANNA) + lista(JAN) + lista(EWA) + lista(numer(1)) + MENU,
         "\n" + rekord(JAN) + rekord(EWA) + rekord(numer(1))},
        {"dodaj_dwadziescia", Plik::brak, "", "1\n20\n" + powtorz(wpisana, 1, 20) + "3\n4\n",
         MENU + ILE + razy(POLA, 20) + MENU + powtorz(lista, 1, 20) + MENU, powtorz(rekord, 1, 20)},
        {"dodaj_ponad_tablice", Plik::brak, "", "1\n25\n" + powtorz(wpisana, 1, 25) + "3\n2\n21\n2\n20\n4\n",
         MENU + ILE + razy(POLA, 25) + MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU + NR + TYLKO_20 + MENU +
             NR + pokaz(numer(20)) + MENU,
         powtorz(rekord, 1, 25)},

        // Showing all entries.
        {"lista_brak_pliku", Plik::brak, "", "3\n4\n", MENU + NIE_OTWORZY, ""},
        {"lista_pusty_plik", Plik::tekst, "", "3\n4\n", MENU + MENU, ""},
        {"lista_jeden", Plik::tekst, rekord(JAN), "3\n4\n", MENU + lista(JAN) + MENU, ""},
        {"lista_trzy", Plik::tekst, rekord(JAN) + rekord(ANNA) + rekord(EWA), "3\n4\n",
         MENU + lista(JAN) + lista(ANNA) + lista(EWA) + MENU, ""},
        {"lista_potem_dodaj_potem_lista", Plik::tekst, rekord(JAN), "3\n1\n1\n" + wpisana(ANNA) + "3\n4\n",
         MENU + lista(JAN) + MENU + ILE + POLA + MENU + lista(JAN) + lista(ANNA) + MENU, rekord(ANNA)},
        {"lista_dwa_razy", Plik::tekst, rekord(JAN), "3\n3\n4\n",
         MENU + lista(JAN) + MENU + lista(JAN) + MENU, ""},
        {"lista_13_linii", Plik::tekst, rekord(JAN) + rekord(ANNA) + "Ewa\n", "3\n2\n3\n4\n",
         MENU + lista(JAN) + lista(ANNA) + MENU + NR + BRAK + MENU, ""},
        {"lista_rekord_bez_telefonu", Plik::tekst, rekord(JAN) + "Anna\nNowak\nKrotka\n1\n2\n", "3\n4\n",
         MENU + lista(JAN) + MENU, ""},
        {"lista_ostatnia_linia_bez_konca", Plik::tekst, rekord(JAN) + "Anna\nNowak\nKrotka\n1\n2\n600100200",
         "3\n4\n", MENU + lista(JAN) + lista(ANNA) + MENU, ""},
        {"lista_dodatkowa_pusta_linia", Plik::tekst, rekord(JAN) + "\n", "3\n4\n", MENU + lista(JAN) + MENU,
         ""},
        {"lista_pusta_linia_w_srodku", Plik::tekst, "Jan\n\nKowalski\nDluga\n12\n3\n123456789\n", "3\n4\n",
         MENU + lista({"Jan", "", "Kowalski", "0", "12", "3"}) + MENU, ""},
        {"lista_same_puste_linie", Plik::tekst, std::string(13, '\n'), "3\n4\n",
         MENU + lista({"", "", "", "0", "0", "0"}) + lista({"", "", "", "0", "0", "0"}) + MENU, ""},
        {"lista_puste_imie", Plik::tekst, "\nNowak\nKrotka\n1\n2\n3\n", "3\n4\n",
         MENU + lista({"", "Nowak", "Krotka", "1", "2", "3"}) + MENU, ""},
        {"lista_liczby_z_linii", Plik::tekst, "A\nB\nC\n12a\nabc\n  +7 8\nD\nE\nF\n-0\n\n-\n", "3\n4\n",
         MENU + lista({"A", "B", "C", "12", "0", "7"}) + lista({"D", "E", "F", "0", "0", "0"}) + MENU, ""},
        {"lista_liczby_ponad_zakres", Plik::tekst,
         "A\nB\nC\n99999999999\n-99999999999\n2147483648\nD\nE\nF\n-"
         "2147483649\n123456789012345678901234567890\n"
         "-98765432109876543210987654321\n"
         "2147483647\n",
         "3\n4\n",
         MENU + lista({"A", "B", "C", "2147483647", "-2147483648", "2147483647"}) +
             lista({"D", "E", "F", "-2147483648", "2147483647", "-2147483648"}) + MENU,
         ""},
        {"lista_liczby_dziesietne", Plik::tekst, "A\nB\nC\n010\n0x1F\n08\n", "3\n4\n",
         MENU + lista({"A", "B", "C", "10", "0", "8"}) + MENU, ""},
        // The end-of-file mark copy a+b leaves stays in the file, at the start of the next first
        // name, and is dropped there by the load: no reply can hold one.
        {"lista_ctrl_z_potem_dopisany", Plik::tekst, rekord(JAN) + "\x1a",
         "1\n1\n" + wpisana(ANNA) + "3\n2\n2\n4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + lista(ANNA) + MENU + NR + pokaz(ANNA) + MENU, rekord(ANNA)},
        {"lista_ctrl_z_w_srodku", Plik::tekst,
         "Jan\nKow\x1a"
         "alski\nDluga\n12\n3\n123456789\n" +
             rekord(ANNA),
         "3\n4\n",
         MENU +
             lista({"Jan",
                    "Kow\x1a"
                    "alski",
                    "Dluga", "12", "3", "123456789"}) +
             lista(ANNA) + MENU,
         ""},
        {"lista_cr_cr_lf", Plik::tekst, "Jan\r\r\nKowalski\r\nDluga\r\r\n12\r\r\n3\r\n123456789\r\n",
         "3\n4\n", MENU + lista({"Jan\r", "Kowalski", "Dluga\r", "12", "3", "123456789"}) + MENU, ""},
        {"lista_tekst_ze_spacjami", Plik::tekst, "Jan Maria\n Nowak \nAleje Jerozolimskie\n1\n2\n3\n",
         "3\n4\n", MENU + lista({"Jan Maria", " Nowak ", "Aleje Jerozolimskie", "1", "2", "3"}) + MENU, ""},
        {"lista_bajty_bez_zmian", Plik::tekst, "Zo\0fia\n\xff\xc3\x28\nA\rB\n1\n2\n3\n"s, "3\n4\n",
         MENU + lista({"Zo\0fia"s, "\xff\xc3\x28", "A\rB", "1", "2", "3"}) + MENU, ""},
        {"lista_plik_crlf", Plik::tekst, rekord_crlf(JAN) + rekord_crlf(ANNA), "3\n4\n",
         MENU + lista(JAN) + lista(ANNA) + MENU, ""},
        {"lista_plik_crlf_bez_konca", Plik::tekst,
         rekord_crlf(JAN) + "Anna\r\nNowak\r\nKrotka\r\n1\r\n2\r\n600100200", "3\n4\n",
         MENU + lista(JAN) + lista(ANNA) + MENU, ""},
        {"lista_crlf_pusty_tekst", Plik::tekst, "Jan\r\n\r\n\r\n1\r\n2\r\n3\r\n", "3\n2\n1\n4\n",
         MENU + lista({"Jan", "", "", "1", "2", "3"}) + MENU + NR + pokaz({"Jan", "", "", "1", "2", "3"}) +
             MENU,
         ""},
        {"lista_crlf_i_dopisany", Plik::tekst, rekord_crlf(ANNA), "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(ANNA) + lista(JAN) + MENU, rekord(JAN)},
        {"lista_najwyzej_dwadziescia", Plik::tekst, powtorz(rekord, 1, 25), "3\n3\n4\n",
         MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU, ""},
        {"lista_dwadziescia_i_uciety", Plik::tekst, powtorz(rekord, 1, 20) + "Imie21\nNazwisko21\n", "3\n4\n",
         MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU, ""},
        {"lista_dokladnie_dwadziescia", Plik::tekst, powtorz(rekord, 1, 20), "3\n2\n21\n4\n",
         MENU + powtorz(lista, 1, 20) + MENU + NR + BRAK + MENU, ""},
        {"lista_dwadziescia_jeden", Plik::tekst, powtorz(rekord, 1, 21), "3\n2\n21\n2\n0\n4\n",
         MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU + NR + TYLKO_20 + MENU + NR + BRAK + MENU, ""},
        {"lista_dwadziescia_i_pusta_linia", Plik::tekst, powtorz(rekord, 1, 20) + "\n", "3\n4\n",
         MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU, ""},
        {"lista_dwadziescia_crlf_i_reszta", Plik::tekst, razy(rekord_crlf(ANNA), 20) + rekord_crlf(JAN),
         "3\n4\n", MENU + razy(lista(ANNA), 20) + TYLKO_20 + MENU, ""},

        // What a user's system gives the run. Arguments are ignored, whatever they are.
        {"argumenty_wersja", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + MENU, rekord(JAN), z_argumentami("--version")},
        {"argumenty_pomoc", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + MENU, rekord(JAN), z_argumentami("-h --help")},
        {"argumenty_windows", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + MENU, rekord(JAN), z_argumentami("/? 1 2 3")},
        {"argumenty_nazwy_plikow", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + MENU, rekord(JAN),
         z_argumentami("ksiazkaadresowa.txt inny.txt")},
        // A file its user may read but not write (a read-only medium) lists, and refuses an entry
        // with the message, left as it was: the load must not open it for writing.
        {"tylko_do_odczytu_lista", Plik::tekst, rekord(JAN), "3\n2\n1\n4\n",
         MENU + lista(JAN) + MENU + NR + pokaz(JAN) + MENU, "", z_prawami(TYLKO_ODCZYT)},
        {"tylko_do_odczytu_dodaj", Plik::tekst, rekord(ANNA), "1\n1\n" + wpisana(JAN) + "3\n4\n",
         MENU + ILE + POLA + NIE_ZAPISZE + MENU + lista(ANNA) + MENU, "",
         z_prawami(TYLKO_ODCZYT, TYLKO_ODCZYT, BezWindows::jako_root, WINE_JAKO_ROOT)},
        // A file its user may write but not read takes appends.
        {"tylko_do_zapisu_dodaj", Plik::tekst, rekord(ANNA), "1\n1\n" + wpisana(JAN) + "4\n",
         MENU + ILE + POLA + MENU, rekord(JAN),
         z_prawami(fs::perms::owner_write, fs::perms::owner_write, BezWindows::jako_uzytkownik,
                   "Wine opens every file for reading too (each handle asks for its attributes), so no "
                   "Windows program can write a file of mode 0200; only root's wineserver can")},
        {"istniejacy_plik_zachowuje_prawa", Plik::tekst, rekord(ANNA), "1\n1\n" + wpisana(JAN) + "4\n",
         MENU + ILE + POLA + MENU, rekord(JAN), z_prawami(ZWYKLE, ZWYKLE)},
        {"nowy_plik_prywatny_umask_022", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "4\n",
         MENU + ILE + POLA + MENU, rekord(JAN), z_maska(022)},
        {"nowy_plik_prywatny_umask_002", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "4\n",
         MENU + ILE + POLA + MENU, rekord(JAN), z_maska(002)},
        {"nowy_plik_prywatny_umask_0", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "4\n",
         MENU + ILE + POLA + MENU, rekord(JAN), z_maska(0)},
        // The line end after the 4 is not part of the reply, so it is left too.
        {"reszta_wejscia_dla_nastepnego", Plik::brak, "", "1\n1\n" + wpisana(JAN) + "4\nreszta dla cat\n",
         MENU + ILE + POLA + MENU + "\nreszta dla cat\n", rekord(JAN), z_nastepnym("cat")},

        // Data files no person would write, and replies no person would type.
        {"wrogie_linie_po_8_mib", Plik::tekst,
         MEGA_X + "\nB\nC\n" + MEGA_9 + "\n" + std::string(8 << 20, ' ') + "\n-" + MEGA_9 + "\n",
         "3\n2\n1\n4\n",
         MENU + lista({MEGA_X, "B", "C", "2147483647", "0", "-2147483648"}) + MENU + NR +
             pokaz({MEGA_X, "B", "C", "2147483647", "0", "-2147483648"}) + MENU,
         ""},
        {"wrogie_slowo_4_mib", Plik::brak, "", "1\n1\n" + wpisana(MEGA_SLOWO) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(MEGA_SLOWO) + MENU, rekord(MEGA_SLOWO)},
        {"wrogie_tysiac_pustych_linii", Plik::tekst, std::string(1000, '\n'), "3\n2\n20\n4\n",
         MENU + razy(lista(PUSTA), 20) + TYLKO_20 + MENU + NR + pokaz(PUSTA) + MENU, ""},
        {"wrogie_milion_rekordow", Plik::tekst, razy(rekord(ANNA), 1000000), "3\n2\n20\n2\n21\n4\n",
         MENU + razy(lista(ANNA), 20) + TYLKO_20 + MENU + NR + pokaz(ANNA) + MENU + NR + TYLKO_20 + MENU, ""},

        // Showing one entry.
        {"jeden_brak_pliku", Plik::brak, "", "2\n1\n", MENU + NIE_OTWORZY, ""},
        {"jeden_pusty_plik", Plik::tekst, "", "2\n1\n4\n", MENU + NR + BRAK + MENU, ""},
        {"jeden_pierwszy", Plik::tekst, rekord(JAN) + rekord(ANNA), "2\n1\n4\n",
         MENU + NR + pokaz(JAN) + MENU, ""},
        {"jeden_drugi", Plik::tekst, rekord(JAN) + rekord(ANNA), "2\n2\n4\n", MENU + NR + pokaz(ANNA) + MENU,
         ""},
        {"jeden_liczby_ujemne", Plik::tekst, rekord(EWA), "2\n+1\n4\n", MENU + NR + pokaz(EWA) + MENU, ""},
        {"jeden_numer_w_linii_wyboru", Plik::tekst, rekord(JAN) + rekord(ANNA), "2 2 4\n",
         MENU + NR + pokaz(ANNA) + MENU, ""},
        {"jeden_za_duzy", Plik::tekst, rekord(JAN) + rekord(ANNA), "2\n3\n4\n", MENU + NR + BRAK + MENU, ""},
        {"jeden_zero", Plik::tekst, rekord(JAN), "2\n0\n4\n", MENU + NR + BRAK + MENU, ""},
        {"jeden_ujemny", Plik::tekst, rekord(JAN), "2\n-1\n4\n", MENU + NR + BRAK + MENU, ""},
        {"jeden_poza_tablica", Plik::tekst, rekord(JAN), "2\n21\n4\n", MENU + NR + BRAK + MENU, ""},
        {"jeden_najwiekszy", Plik::tekst, rekord(JAN), "2\n2147483647\n4\n", MENU + NR + BRAK + MENU, ""},
        {"jeden_najmniejszy", Plik::tekst, rekord(JAN), "2\n-2147483648\n4\n", MENU + NR + BRAK + MENU, ""},
        {"jeden_uciety_rekord", Plik::tekst, rekord(JAN) + "Anna\nNowak\n", "2\n2\n4\n",
         MENU + NR + BRAK + MENU, ""},
        {"jeden_nie_liczba", Plik::tekst, rekord(JAN), "2\nx\n4\n", MENU + NR + MENU, ""},
        {"jeden_ponad_zakres", Plik::tekst, rekord(JAN), "2\n99999999999\n4\n", MENU + NR + MENU, ""},
        {"jeden_koniec_wejscia", Plik::tekst, rekord(JAN), "2\n", MENU + NR + MENU, ""},
        {"jeden_numer_bez_konca_linii", Plik::tekst, rekord(JAN), "2\n1", MENU + NR + pokaz(JAN) + MENU, ""},
        {"jeden_liczba_z_literami", Plik::tekst, rekord(JAN), "2\n1abc\n", MENU + NR + pokaz(JAN) + MENU, ""},
        {"jeden_dwudziesty", Plik::tekst, powtorz(rekord, 1, 25), "2\n20\n2\n21\n2\n25\n2\n2147483647\n4\n",
         MENU + NR + pokaz(numer(20)) + MENU + NR + TYLKO_20 + MENU + NR + TYLKO_20 + MENU + NR + TYLKO_20 +
             MENU,
         ""},
        {"jeden_plik_crlf", Plik::tekst, rekord_crlf(JAN) + rekord_crlf(EWA), "2\n2\n4\n",
         MENU + NR + pokaz(EWA) + MENU, ""},

        // A data file that is not a regular file.
        {"katalog_lista", Plik::katalog, "", "3\n4\n", MENU + NIE_OTWORZY, ""},
        {"katalog_jeden", Plik::katalog, "", "2\n1\n", MENU + NIE_OTWORZY, ""},
        {"katalog_dodaj", Plik::katalog, "", "1\n2\n" + wpisana(JAN) + wpisana(ANNA) + "4\n",
         MENU + ILE + POLA + NIE_ZAPISZE + POLA + NIE_ZAPISZE + MENU, ""},
        {"pelny_dysk_dodaj", Plik::pelny, "", "1\n2\n" + wpisana(JAN) + wpisana(ANNA) + "4\n",
         MENU + ILE + POLA + NIE_ZAPISZE + POLA + NIE_ZAPISZE + MENU, ""},
        {"pelny_dysk_lista", Plik::pelny, "", "3\n4\n", MENU + NIE_OTWORZY, ""},
        {"dowiazanie_lista", Plik::dowiazanie, rekord(JAN), "3\n4\n", MENU + lista(JAN) + MENU, ""},
        {"dowiazanie_dodaj", Plik::dowiazanie, rekord(JAN), "1\n1\n" + wpisana(ANNA) + "3\n4\n",
         MENU + ILE + POLA + MENU + lista(JAN) + lista(ANNA) + MENU, rekord(ANNA)},
        {"wiszace_lista", Plik::wiszace, "", "3\n4\n", MENU + NIE_OTWORZY, ""},
        {"wiszace_jeden", Plik::wiszace, "", "2\n1\n", MENU + NIE_OTWORZY, ""},
        {"wiszace_dodaj_tworzy_cel", Plik::wiszace, "", "1\n1\n" + wpisana(ANNA) + "2\n1\n4\n",
         MENU + ILE + POLA + MENU + NR + pokaz(ANNA) + MENU, rekord(ANNA)},
        {"fifo_dodaj", Plik::fifo, "", "1\n2\n" + wpisana(JAN) + wpisana(ANNA) + "3\n",
         MENU + ILE + POLA + NIE_ZAPISZE + POLA + NIE_ZAPISZE + MENU + NIE_OTWORZY, ""},
        {"fifo_z_czytelnikiem_dodaj", Plik::fifo_z_czytelnikiem, "", "1\n1\n" + wpisana(JAN) + "4\n",
         MENU + ILE + POLA + NIE_ZAPISZE + MENU, ""},
        {"null_dodaj", Plik::null, "", "1\n1\n" + wpisana(JAN) + "3\n",
         MENU + ILE + POLA + NIE_ZAPISZE + MENU + NIE_OTWORZY, ""},
        {"null_jeden", Plik::null, "", "2\n1\n", MENU + NIE_OTWORZY, ""},
        {"wiszace_bez_katalogu_dodaj", Plik::wiszace_bez_katalogu, "", "1\n1\n" + wpisana(ANNA) + "3\n",
         MENU + ILE + POLA + NIE_ZAPISZE + MENU + NIE_OTWORZY, ""},
    };
}

// Where a symlinked data file points: outside the working directory.
fs::path cel(const Katalog& k) { return k.sciezka / "ksiazka.txt"; }

// Holds no state: the folder, the options and the pipe's descriptor are locals of the test body,
// so a row can be run alone or in any order.
class Dialog : public testing::TestWithParam<Przypadek> {};

// Skips rows that cannot apply, builds the state the row asks for, runs the program once, then
// checks from the outside in: exit status, console, mode, data file and the rest of the folder.
// The checks after the run are EXPECTs, so one failing row reports all that differs; the ASSERTs
// guard the set-up, without which the run would mean nothing.
TEST_P(Dialog, ConsoleAndFile)
{
    const Przypadek& p = GetParam();
    const Ustawienia& u = p.ustawienia;
    // Plik::pelny is not in this list, so its rows run under Wine as well.
    if (pod_wine() && (p.plik == Plik::fifo || p.plik == Plik::fifo_z_czytelnikiem || p.plik == Plik::null))
        GTEST_SKIP() << "Windows has no FIFOs or device files in a folder; Wine shows these as plain files";
    // The user running the tests decides which of two opposite rows Wine can play:
    // tylko_do_odczytu_dodaj is skipped for root and tylko_do_zapisu_dodaj for everyone else.
    const bool root = geteuid() == 0;
    // Outside Wine no row is skipped here, whatever its bez_windows says. Under Wine the value nie
    // matches none of the three conditions, so such a row runs.
    if (pod_wine() &&
        (u.bez_windows == BezWindows::zawsze || (u.bez_windows == BezWindows::jako_root && root) ||
         (u.bez_windows == BezWindows::jako_uzytkownik && !root)))
        GTEST_SKIP() << "not under Wine" << (u.bez_windows == BezWindows::jako_root ? " as root" : "")
                     << (u.bez_windows == BezWindows::jako_uzytkownik ? " as an ordinary user" : "") << ": "
                     << u.dlaczego;
    // Made only after the skips, so a skipped row sets nothing up. The data file lies in
    // k.praca(), while link targets lie in k.sciezka, outside the folder that is scanned at the
    // end.
    const Katalog k;
    // Stays -1 except under Plik::fifo_z_czytelnikiem, whose case in the second switch reads from
    // it and closes it.
    int czytelnik_fd = -1;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new kind that was forgotten here.
    switch (p.plik) {
    case Plik::brak: break;
    case Plik::tekst:
        // The bytes go in exactly as the row has them, since linie() here would spoil the rows
        // about line ends.
        zapisz(k.plik(), p.przed);
        // The mode comes after the content: an ordinary user could not open a file that is already
        // 0444 to fill it.
        if (u.prawa)
            fs::permissions(k.plik(), *u.prawa);
        break;
    case Plik::katalog: fs::create_directory(k.plik()); break;
    // On Linux this device accepts an open and answers each write with ENOSPC, which gives a full
    // disk without needing one.
    case Plik::pelny: fs::create_symlink("/dev/full", k.plik()); break;
    case Plik::dowiazanie:
        // The target is written first and outside the working folder, so the folder itself holds
        // nothing but the link.
        zapisz(cel(k), p.przed);
        fs::create_symlink(cel(k), k.plik());
        break;
    // The same link as above without its target. The target's folder exists, so creating a file
    // through the link can succeed.
    case Plik::wiszace: fs::create_symlink(cel(k), k.plik()); break;
    // Nothing creates the folder "brak", so even an open that may create the file fails.
    case Plik::wiszace_bez_katalogu: fs::create_symlink(k.sciezka / "brak" / "ksiazka.txt", k.plik()); break;
    case Plik::fifo: ASSERT_EQ(mkfifo(k.plik().c_str(), 0600), 0); break;
    case Plik::fifo_z_czytelnikiem:
        ASSERT_EQ(mkfifo(k.plik().c_str(), 0600), 0);
        // O_NONBLOCK lets this open return at once though nobody writes yet, and O_CLOEXEC keeps
        // the program from inheriting the reading end. With a reader present, a non-blocking open
        // for writing succeeds instead of failing with ENXIO, so the refusal the row expects
        // cannot come from the open alone.
        czytelnik_fd = open(k.plik().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(czytelnik_fd, 0);
        break;
    case Plik::null: fs::create_symlink("/dev/null", k.plik()); break;
    }

    // Permission bits hold for the program as for the user, root too.
    Opcje opcje;
    // Root normally passes over permission bits. Without this, a run as root would append to the
    // 0444 file, and tylko_do_odczytu_dodaj would find the entry kept instead of NIE_ZAPISZE.
    opcje.zwykle_uprawnienia = true;
    opcje.argumenty = u.argumenty;
    opcje.maska = u.maska;
    opcje.potem = u.potem;
    // The only run of the row. Everything below looks at what it left, so the set-up must be
    // complete by here.
    const Wynik wynik = uruchom(k, p.wejscie, opcje);

    // The same for each row: a refused entry, a data file that cannot be opened and input that
    // breaks off all end with status 0.
    EXPECT_EQ(wynik.status, 0);
    // Only the expected side is converted to the build's line ends. The program's output is
    // compared as it came, so a wrong line end fails the row.
    EXPECT_TRUE(bajt_w_bajt(wynik.wyjscie, linie(p.wyjscie)));
    if (u.po) {
        // Must come before the read bit is added below: a file that has to stay 0200 would by then
        // be 0600. The call follows links and so gives the mode of the file, not of a link.
        EXPECT_EQ(fs::status(k.plik()).permissions(), *u.po);
    }
    // Read back as its owner can, a write-only file after giving the read bit back.
    if (u.prawa)
        fs::permissions(k.plik(), fs::perms::owner_read, fs::perm_options::add);
    // Each case checks its path in a way that suits its kind, because reading a pipe or a device
    // like a regular file could block or never end.
    switch (p.plik) {
    case Plik::brak:
        // symlink_status does not follow links, so even a dangling link left at this path would
        // count as something created. This is how rows with a rejected entry show that the file is
        // not made before there is a record to write.
        if (p.dopisane.empty())
            EXPECT_FALSE(fs::exists(fs::symlink_status(k.plik()))) << "the data file was created";
        else
            EXPECT_TRUE(bajt_w_bajt(czytaj(k.plik()), linie(p.dopisane)));
        break;
    // The old content is compared as it was and only the appended part is converted. A CRLF file
    // that gets a record on Linux therefore ends up with both kinds of line end, as
    // lista_crlf_i_dopisany expects.
    case Plik::tekst: EXPECT_TRUE(bajt_w_bajt(czytaj(k.plik()), p.przed + linie(p.dopisane))); break;
    case Plik::katalog: EXPECT_TRUE(fs::is_directory(k.plik())); break;
    // Checks that the link itself survived and was not replaced by a regular file.
    case Plik::pelny: EXPECT_EQ(fs::read_symlink(k.plik()), "/dev/full"); break;
    case Plik::dowiazanie:
    case Plik::wiszace:
        EXPECT_TRUE(fs::is_symlink(k.plik()));
        // For a dangling link `przed` is empty, so the comparison below works for both kinds: old
        // plus new bytes for an existing target, and just the new record for one the program
        // created.
        if (p.plik == Plik::wiszace && p.dopisane.empty())
            EXPECT_FALSE(fs::exists(cel(k))) << "the link's target was created";
        else
            EXPECT_EQ(czytaj(cel(k)), p.przed + linie(p.dopisane));
        break;
    case Plik::wiszace_bez_katalogu: EXPECT_FALSE(fs::exists(k.sciezka / "brak")); break;
    // Only the type is checked. Opening the pipe to read it would wait for a writer that never
    // comes.
    case Plik::fifo: EXPECT_TRUE(fs::is_fifo(fs::symlink_status(k.plik()))); break;
    // The braces are needed because `ile` is initialised here: without a scope of its own, the
    // jump to the case label after it would not compile.
    case Plik::fifo_z_czytelnikiem: {
        char bufor[4096];
        // The descriptor is non-blocking, so this returns at once. It gives 0 when no writer has
        // the pipe open and -1 when one does but sent nothing; both pass, and only a positive
        // count means that bytes of the entry reached the reader.
        const ssize_t ile = read(czytelnik_fd, bufor, sizeof bufor);
        close(czytelnik_fd);
        EXPECT_LE(ile, 0) << "the reader received "
                          << std::string(bufor, static_cast<size_t>(std::max<ssize_t>(ile, 0)));
        break;
    }
    case Plik::null: EXPECT_EQ(fs::read_symlink(k.plik()), "/dev/null"); break;
    }
    // Anything beside the data file, such as a temporary or a lock file, fails the row. An empty
    // folder passes, since whether the data file must exist has been settled above.
    for (const auto& wpis : fs::directory_iterator(k.praca()))
        EXPECT_EQ(wpis.path(), k.plik()) << "the program left another file behind";
}

// The last argument gives each row its test name. googletest wants these names unique within the
// suite and made of letters, digits and underscores, so keep to that when naming a row.
INSTANTIATE_TEST_SUITE_P(Ksiazka, Dialog, testing::ValuesIn(przypadki()), NazwaWiersza());
;

} // namespace
