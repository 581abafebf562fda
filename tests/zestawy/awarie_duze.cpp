// Large and hostile books: the end of a book across the pieces an append reads, a sparse tail of
// 64 GiB, an append past 2 GiB.

#include "awarie.h"

#include <climits>
#include <cstdint>

namespace {

using namespace awarie;

// A book larger than the piece an append reads at a time (64 KiB), whose end lies across the
// boundary of two pieces: what follows the last line end, and the kind of the last byte, must
// carry from one piece to the next, and every line end of a piece full of them must count. The
// file must hold the book, then exactly the line ends given, then the new record.
struct DuzaKsiazka {
    std::string nazwa;
    std::string przed;           // the book before, in LF line ends
    size_t konce_przed_rekordem; // the line ends that complete the last record before the new one
};

KSIAZKA_WIERSZ(DuzaKsiazka)

constexpr size_t KAWALEK = size_t{64} * 1024;

// Whole records of numbered entries, the last one's first name as long as it takes for them to end
// at byte `koniec`.
std::string ksiazka_do(size_t koniec)
{
    std::string wynik;
    int n = 1;
    while (wynik.size() + 2 * rekord(numer(n)).size() < koniec)
        wynik += rekord(numer(n++));
    Osoba ostatnia = numer(n);
    ostatnia.imie += std::string(koniec - wynik.size() - rekord(ostatnia).size(), 'x');
    return wynik + rekord(ostatnia);
}

// A line for each byte but a line end, the byte 1 to `najwiecej` times in turn: each lies beside a
// line end, the line ends fall at many places of a word, and a count that took a byte for a line
// end, or missed a line end beside it, is off by a number of lines that six need not divide.
std::string kazdy_bajt_w_linii(std::size_t najwiecej)
{
    std::string wynik;
    std::size_t linii = 0;
    for (int bajt = 0; bajt <= UCHAR_MAX; ++bajt)
        if (bajt != '\n')
            wynik += std::string(1 + (linii++ % najwiecej), static_cast<char>(bajt)) + "\n";
    return wynik;
}

std::vector<DuzaKsiazka> duze_ksiazki()
{
    const std::string imie = KRZYSZTOF.imie + "\n";
    const std::string nazwisko = KRZYSZTOF.nazwisko;
    return {
        // The surname begins in the first piece and ends in the second, without its line end: one
        // line end for it, four empty lines.
        {"duza_linia_przez_granice", ksiazka_do(KAWALEK - imie.size() - 4) + imie + nazwisko, 5},
        // The surname fills the first piece to its end; the second holds a Ctrl+Z glued to it.
        {"duza_ctrl_z_przyklejony_w_drugim_kawalku",
         ksiazka_do(KAWALEK - imie.size() - nazwisko.size()) + imie + nazwisko + "\x1a", 5},
        // The same on a record's first line, the one place where a glued Ctrl+Z taken for a lone
        // one changes what goes before the record: its line end and five empty lines, not nothing.
        {"duza_imie_z_ctrl_z_przez_granice",
         ksiazka_do(KAWALEK - KRZYSZTOF.imie.size()) + KRZYSZTOF.imie + "\x1a", 6},
        // The first piece ends in the surname's line end; a lone Ctrl+Z in the second is no line.
        {"duza_sam_ctrl_z_w_drugim_kawalku",
         ksiazka_do(KAWALEK - imie.size() - nazwisko.size() - 1) + imie + nazwisko + "\n\x1a", 4},
        // Whole records filling the first piece, then a lone Ctrl+Z: nothing to complete.
        {"duza_sam_ctrl_z_po_rekordach", ksiazka_do(KAWALEK) + "\x1a", 0},
        // The first piece ends in a record's last line end; the second is a first name cut short.
        {"duza_imie_w_drugim_kawalku", ksiazka_do(KAWALEK) + "Krz", 6},
        // Whole records whose last byte, the telephone's line end, is all the second piece holds:
        // that piece's one line end, not the first piece's last, ends the book.
        {"duza_jedyny_koniec_linii_w_drugim_kawalku", ksiazka_do(KAWALEK + 1), 0},
        // Empty lines only, past one piece: 66,001 of them, whole records and a first line; five more
        // make its record whole. A count that wrapped at 256 in a block or a piece would be off by
        // a number of lines that is no multiple of six.
        {"duza_same_konce_linii", std::string(66001, '\n'), 5},
        // Whole records, then across the two pieces the 255 lines of every other byte, in two layouts
        // that catch different miscounts: three empty lines make their last record whole.
        {"duza_kazdy_bajt_przy_koncu_linii", ksiazka_do(KAWALEK - 100) + kazdy_bajt_w_linii(4), 3},
        {"duza_kazdy_bajt_raz_przy_koncu_linii", ksiazka_do(KAWALEK - 101) + kazdy_bajt_w_linii(1), 3},
    };
}

class DuzeKsiazki : public testing::TestWithParam<DuzaKsiazka> {};

TEST_P(DuzeKsiazki, LastRecordIsCompletedAcrossPieces)
{
    const DuzaKsiazka& d = GetParam();
    ASSERT_GT(d.przed.size(), KAWALEK) << "the row's book fits in one piece";
    const Katalog k;
    zapisz(k.plik(), d.przed);
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, linie(MENU + ILE + POLA + MENU));
    EXPECT_TRUE(bajt_w_bajt(czytaj(k.plik()),
                            d.przed + linie(std::string(d.konce_przed_rekordem, '\n') + rekord(JAN))));
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, DuzeKsiazki, testing::ValuesIn(duze_ksiazki()), NazwaWiersza());

// Twenty records, then 64 GiB of NUL bytes (a sparse file): a load that read past the
// table would hold one enormous line in memory and never return.
TEST(Wrogie, HugeFileBeyondTheTable)
{
    // The program's own peak (VmHWM), read while it waits for its last reply: the same listing
    // of twenty records, without and with the tail.
    auto szczyt_kib = [](bool z_ogonem, const std::string& wyjscie) {
        const Katalog k;
        zapisz(k.plik(), rekordy_numerowane(20));
        if (z_ogonem)
            fs::resize_file(k.plik(), std::uintmax_t{64} << 30);
        long szczyt = -1;
        const Wynik wynik = uruchom_i_podejrzyj(
            k, "3\n2\n20\n", wyjscie, [&szczyt](pid_t pid) { szczyt = z_proc(pid, "status", "VmHWM:"); });
        EXPECT_EQ(wynik.status, 0);
        EXPECT_EQ(wynik.wyjscie, wyjscie);
        return szczyt;
    };
    const std::string bez_ogona = linie(MENU + powtorz(lista, 1, 20) + MENU + NR + pokaz(numer(20)) + MENU);
    const std::string z_ogonem =
        linie(MENU + powtorz(lista, 1, 20) + TYLKO_20 + MENU + NR + pokaz(numer(20)) + MENU);
    const long bez = szczyt_kib(false, bez_ogona);
    const long z = szczyt_kib(true, z_ogonem);
    ASSERT_GT(bez, 0);
    ASSERT_GT(z, 0);
    // The output alone would not show it: a line read past the table fails quietly once memory runs out.
    EXPECT_LT(z - bez, 1024) << "the tail took " << z - bez
                             << " KiB: the load read past the twentieth record";
}

// A book past 2 GiB, which a 32-bit system's file offsets reach only when the program asks for
// 64-bit ones: twenty records, then a sparse hole of NUL bytes, one line without its end. The
// entry goes after that line's end and the empty lines that complete its record.
TEST(Wrogie, EntryAppendedPastTwoGiB)
{
    const Katalog k;
    zapisz(k.plik(), rekordy_numerowane(20));
    const std::uintmax_t rozmiar = (std::uintmax_t{2} << 30) + 4096;
    fs::resize_file(k.plik(), rozmiar);
    const Wynik wynik = uruchom(k, "1\n1\n" + wpisana(JAN) + "4\n");
    EXPECT_EQ(wynik.status, 0);
    EXPECT_EQ(wynik.wyjscie, linie(MENU + ILE + POLA + MENU));
    const std::string dopisane = linie(std::string(6, '\n') + rekord(JAN));
    ASSERT_EQ(fs::file_size(k.plik()), rozmiar + dopisane.size());
    std::ifstream plik(k.plik(), std::ios::binary);
    plik.seekg(static_cast<std::streamoff>(rozmiar));
    std::string koniec(dopisane.size(), '\0');
    plik.read(koniec.data(), static_cast<std::streamsize>(koniec.size()));
    EXPECT_EQ(koniec, dopisane);
}

} // namespace
