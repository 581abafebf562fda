// Each record goes out in one write and is on the disk before the program says more.

#include "awarie.h"

#include <cstdint>
#include <regex>

namespace {

using namespace awarie;

// A write or a sync as strace -y shows it: the call, and the file, folder or pipe it went to.
struct Zapis {
    std::string nazwa;
    std::string cel;
};

std::vector<Zapis> zapisy(const fs::path& slad)
{
    // Lines of calls that another thread interrupted begin the same; their "resumed" ends do not.
    static const std::regex WZOR(
        R"(^[0-9]+ +(write|writev|pwrite64|pwritev2?|fsync|fdatasync|sync)\((?:[0-9]+<([^>]*)>)?)");
    std::ifstream plik(slad);
    std::vector<Zapis> wynik;
    std::smatch pasuje;
    for (std::string linia; std::getline(plik, linia);)
        if (std::regex_search(linia, pasuje, WZOR))
            wynik.push_back({pasuje[1], pasuje[2]});
    return wynik;
}

// How the data file is there before the batch: missing, empty, ending without its line end, a
// dangling symlink, whose target's folder gets the new name, or missing in a folder its user may
// write and enter but not read (mode 0300), which cannot be opened for its sync.
enum class Poczatek : std::uint8_t { brak, pusty, bez_konca, wiszace, folder_bez_odczytu };

struct Utrwalany {
    const char* nazwa;
    Poczatek poczatek;
    int wpisow;
};

KSIAZKA_WIERSZ(Utrwalany)

class Utrwalenie : public testing::TestWithParam<Utrwalany> {};

// Each record goes out in one write and is synced before the program writes anything more (its
// next prompt, its menu or its next record); a new or empty file's folder is synced too, before
// the next prompt. Seen by strace on every build: under Wine, FlushFileBuffers is an fsync.
TEST_P(Utrwalenie, EachRecordIsOneWriteSyncedBeforeAnythingMore)
{
    const std::string sledzacy = strace();
    if (sledzacy.empty())
        GTEST_SKIP() << BEZ_STRACE;
    const Utrwalany& p = GetParam();
    const Katalog k;
    // Records of 3,000 bytes: more than the Windows runtime writes at once in text mode and than
    // libstdc++ copies into its buffer; less than the page that libc++'s C library buffers.
    auto osoba = [](int n) {
        Osoba o = numer(n);
        o.imie += std::string(3000, 'x');
        return o;
    };
    fs::path plik = k.plik();
    std::string przed;
    switch (p.poczatek) {
    case Poczatek::brak: break;
    case Poczatek::pusty: zapisz(plik, ""); break;
    case Poczatek::bez_konca:
        przed = bez_konca_linii(linie(rekord(EWA)));
        zapisz(plik, przed);
        break;
    case Poczatek::wiszace:
        plik = k.sciezka / "ksiazka.txt";
        fs::create_symlink(plik, k.plik());
        break;
    case Poczatek::folder_bez_odczytu:
        NIE_NA_WINDOWS("Wine reads a folder to find a file's name in it");
        fs::permissions(k.praca(), fs::perms::owner_write | fs::perms::owner_exec);
        break;
    }
    std::string wejscie = "1\n" + std::to_string(p.wpisow) + "\n";
    std::string po = przed + (p.poczatek == Poczatek::bez_konca ? linie("\n") : "");
    for (int n = 1; n <= p.wpisow; ++n) {
        wejscie += wpisana(osoba(n));
        po += linie(rekord(osoba(n)));
    }
    const fs::path slad = k.sciezka / "slad";
    Opcje opcje;
    opcje.opakowanie = pod_strace("-y -o '" + slad.string() +
                                  "' -e trace=write,writev,pwrite64,pwritev,pwritev2,fsync,fdatasync,sync");
    opcje.otoczenie = {"ASAN_OPTIONS=detect_leaks=0"}; // LeakSanitizer cannot run under a tracer
    opcje.zwykle_uprawnienia = p.poczatek == Poczatek::folder_bez_odczytu;
    const Wynik wynik = uruchom(k, wejscie + "4\n", opcje);
    fs::permissions(k.praca(), fs::perms::owner_all);
    EXPECT_EQ(wynik.status, 0);
    EXPECT_TRUE(wynik.wyjscie == linie(MENU + ILE + razy(POLA, p.wpisow) + MENU));
    EXPECT_TRUE(czytaj(plik) == po);

    const std::string dane = fs::canonical(plik).string();
    const std::string folder = fs::canonical(plik).parent_path().string();
    // Windows has no sync of a folder for a program.
    const bool z_folderem = !pod_wine() && p.poczatek != Poczatek::bez_konca;
    int zapisow = 0;
    bool niezsynchronizowany = false;
    bool folder_zsynchronizowany = false;
    for (const Zapis& w : zapisy(slad)) {
        const bool zapis = w.nazwa.find("write") != std::string::npos;
        if (w.cel == dane && zapis) {
            ASSERT_FALSE(niezsynchronizowany)
                << "record " << zapisow
                << " is written in pieces, or the next one is written before its sync";
            ++zapisow;
            niezsynchronizowany = true;
        } else if (w.cel == dane) {
            niezsynchronizowany = false;
        } else if ((w.cel == folder && !zapis) || w.nazwa == "sync") {
            // The whole system's sync covers a folder that cannot be opened for its own.
            folder_zsynchronizowany = true;
        } else if (w.cel == wynik.rura && zapis) {
            ASSERT_FALSE(niezsynchronizowany)
                << "the console gets more before record " << zapisow << " is synced";
            ASSERT_TRUE(!z_folderem || zapisow == 0 || folder_zsynchronizowany)
                << "the new file's folder is not synced before the next prompt";
        }
    }
    EXPECT_FALSE(niezsynchronizowany) << "the last record is never synced";
    EXPECT_EQ(zapisow, p.wpisow) << "writes to the data file for " << p.wpisow << " records";
}

INSTANTIATE_TEST_SUITE_P(Ksiazka, Utrwalenie,
                         testing::Values(Utrwalany{"nowy_plik", Poczatek::brak, 3},
                                         Utrwalany{"pusty_plik", Poczatek::pusty, 2},
                                         Utrwalany{"bez_konca_linii", Poczatek::bez_konca, 2},
                                         Utrwalany{"wiszace_dowiazanie", Poczatek::wiszace, 2},
                                         Utrwalany{"folder_bez_odczytu", Poczatek::folder_bez_odczytu, 2}),
                         NazwaWiersza());

} // namespace
