// Failed saves: a write, a close, a sync or a lock that fails, a write cut short, a file size limit,
// a disk that fills up. The file as before with the message, or the entry kept where a filesystem
// has no locks or no folder sync.

#include "awarie.h"

#include <cstdint>

namespace {

using namespace awarie;

const char* const LIMIT_PLIKU =
    "a file size limit (ulimit -f) is a POSIX limit; PelnyDysk fails the write there";

// The failed-save family: a write, a close or a sync that fails must leave the file as it was,
// with the message, the failed write never sent again; a filesystem that has no locks or no sync
// for folders (a network share) must keep the entry, without a word. How it fails is a column:
// - the filesystem's answer to one call of an append, planted by the preloaded faults;
// - a write cut by a file size limit, which brings its signal;
// - a real disk that fills up (a small filesystem of the run's own), as users meet it, and the one
//   fault that reaches the .exe's writes under Wine.
enum class Przed : std::uint8_t {
    rekord,    // the data file holds one record
    brak,      // no data file, so that the folder is synced too
    bez_konca, // one record without its last line end, as Notepad saves a file
};

// How a row's save fails.
enum class Jak : std::uint8_t {
    zaklocenie,  // the preloaded faults answer one call as the row says (KSIAZKA_AWARIA)
    limit_pliku, // a file size limit cuts the write, with its signal at the default
    maly_dysk,   // the working folder is a small filesystem that fills up
};

// A row, built as a sentence: a fault (zaklocenie, limit, na_malym_dysku), then what differs from
// the defaults: the file before (z_plikiem), the batch (partia), which of its entries are kept
// (zapisuje), what the file holds when the program is held at its cut-back (przy_cieciu).
struct Odpowiedz {
    std::string nazwa;
    Jak jak = Jak::zaklocenie;
    std::string awaria; // KSIAZKA_AWARIA for tests/zaklocenia/zaklocenia.cpp
    long ponad = 0;     // the bytes the file may grow by under the size limit
    size_t dysk = 0;    // the size of the small disk the file is on
    Przed przed = Przed::rekord;
    Osoba zapisana = ANNA; // the record the file holds before
    std::vector<Osoba> partia = {JAN, EWA};
    std::vector<bool> zapisane; // whether each entry of the batch is kept
    // The data file's bytes at the moment of the cut-back, past those it had: the test holds the
    // program there. Empty: not looked at.
    std::optional<std::string> przy_cieciu = std::nullopt;
    // Under Wine, where strace plays the preload's part: the calls it watches on the data file, the
    // injection, and whether the call is made by the wineserver (the opens and locks it makes for
    // the program, in a server of the run's own) rather than by Wine's process. None: the row is
    // Linux's alone.
    struct PodWine {
        std::string wywolania;
        std::string wstrzykniecie;
        bool w_serwerze = false;
    };
    std::optional<PodWine> wine = std::nullopt;

    Odpowiedz z_plikiem(Przed jaki, const Osoba& rekord_przed = ANNA) const
    {
        Odpowiedz o = *this;
        o.przed = jaki;
        o.zapisana = rekord_przed;
        return o;
    }
    Odpowiedz z_partia(const std::vector<Osoba>& wpisy) const
    {
        Odpowiedz o = *this;
        o.partia = wpisy;
        return o;
    }
    Odpowiedz zapisuje(const std::vector<bool>& ktore) const
    {
        Odpowiedz o = *this;
        o.zapisane = ktore;
        return o;
    }
    Odpowiedz przy_cieciu_dopisane(const std::string& bajty) const
    {
        Odpowiedz o = *this;
        o.przy_cieciu = bajty;
        return o;
    }
    Odpowiedz pod_wine(const std::string& wywolania, const std::string& wstrzykniecie) const
    {
        Odpowiedz o = *this;
        o.wine = PodWine{wywolania, wstrzykniecie, false};
        return o;
    }
    Odpowiedz w_serwerze_wine(const std::string& wywolania, const std::string& wstrzykniecie) const
    {
        Odpowiedz o = *this;
        o.wine = PodWine{wywolania, wstrzykniecie, true};
        return o;
    }
};

Odpowiedz zaklocenie(const std::string& nazwa, const std::string& awaria)
{
    Odpowiedz o;
    o.nazwa = nazwa;
    o.awaria = awaria;
    return o;
}

Odpowiedz limit(const std::string& nazwa, long ponad)
{
    Odpowiedz o;
    o.nazwa = nazwa;
    o.jak = Jak::limit_pliku;
    o.ponad = ponad;
    return o;
}

Odpowiedz na_malym_dysku(const std::string& nazwa, size_t bajty)
{
    Odpowiedz o;
    o.nazwa = nazwa;
    o.jak = Jak::maly_dysk;
    o.dysk = bajty;
    return o;
}

KSIAZKA_WIERSZ(Odpowiedz)

class Odpowiedzi : public testing::TestWithParam<Odpowiedz> {};

// strace as a row's fault under Wine, also on the name through Wine's drive Z:, by which the
// server opens the data file.
std::string wstrzykniecie_pod_wine(const Katalog& k, const Odpowiedz::PodWine& w)
{
    const char* prefiks = std::getenv("WINEPREFIX");
    return strace_na_pliku(k, w.wywolania,
                           "-P '" + std::string(prefiks != nullptr ? prefiks : "") + "/dosdevices/z:" +
                               k.plik().string() + "' -o /dev/null -e inject=" + w.wstrzykniecie);
}

TEST_P(Odpowiedzi, FileAsBeforeWithTheMessageOrTheEntryKept)
{
    const Odpowiedz& o = GetParam();
    Opcje opcje;
    switch (o.jak) {
    case Jak::maly_dysk:
        if (const std::string powod = mozna_maly_dysk(); !powod.empty())
            GTEST_SKIP() << "cannot mount a small disk: " << powod;
        break;
    case Jak::limit_pliku: NIE_NA_WINDOWS(LIMIT_PLIKU); break;
    case Jak::zaklocenie:
        if (pod_wine()) {
            if (!o.wine)
                GTEST_SKIP() << "no such fault under Wine: its call is Wine's, answered otherwise";
            if (strace().empty())
                GTEST_SKIP() << BEZ_STRACE << " for the .exe";
            if (const std::string powod = mozna_maly_dysk(); o.wine->w_serwerze && !powod.empty())
                GTEST_SKIP() << "cannot give the run a wineserver of its own: " << powod;
            break;
        }
        ZE_SHIMEM(shim);
        opcje.otoczenie = {shim, "KSIAZKA_AWARIA=" + o.awaria};
        if (o.awaria.rfind("write:", 0) == 0)
            PRZEZ_STDIO();
        break;
    }
    const Katalog k;
    if (o.jak == Jak::zaklocenie && pod_wine() && o.wine.has_value()) {
        const Odpowiedz::PodWine& wine = *o.wine;
        (wine.w_serwerze ? opcje.serwer_wine : opcje.opakowanie) = wstrzykniecie_pod_wine(k, wine);
    }
    std::string przed = o.przed == Przed::brak ? "" : linie(rekord(o.zapisana));
    if (o.przed == Przed::bez_konca)
        przed = bez_konca_linii(przed);
    if (o.jak == Jak::maly_dysk) {
        opcje.maly_dysk = o.dysk;
        opcje.na_dysku = przed;
    } else if (o.przed != Przed::brak) {
        zapisz(k.plik(), przed);
    }
    if (o.jak == Jak::limit_pliku)
        opcje.limit_pliku = przed.size() + static_cast<rlim_t>(o.ponad);
    const fs::path fifo = k.sciezka / "przed_cieciem";
    if (o.przy_cieciu) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        opcje.otoczenie.push_back("KSIAZKA_PRZED_CIECIEM=" + fifo.string());
    }
    std::string wejscie = "1\n" + std::to_string(o.partia.size()) + "\n";
    for (const Osoba& osoba : o.partia)
        wejscie += wpisana(osoba);
    Rozmowa rozmowa(k, opcje);
    ASSERT_TRUE(rozmowa.pisz(wejscie + "3\n4\n"));
    if (o.przy_cieciu) {
        const int wstrzymany = przed_cieciem(rozmowa.pid, fifo);
        ASSERT_GE(wstrzymany, 0);
        EXPECT_TRUE(czytaj(k.plik()) == przed + *o.przy_cieciu)
            << "before the cut-back the file holds " << czytaj(k.plik()).size() - przed.size()
            << " bytes more: the failed write was sent again";
        close(wstrzymany);
    }
    EXPECT_EQ(rozmowa.zakoncz(), 0);
    std::string po = przed;
    std::string pokazane = o.przed == Przed::brak ? "" : lista(o.zapisana);
    std::string wyjscie = MENU + ILE;
    for (size_t n = 0; n < o.partia.size(); ++n) {
        wyjscie += POLA + (o.zapisane[n] ? "" : NIE_ZAPISZE);
        if (!o.zapisane[n])
            continue;
        // A missing last line end goes in before the first record kept.
        po += (po.empty() || po.back() == '\n' ? "" : linie("\n")) + linie(rekord(o.partia[n]));
        pokazane += lista(o.partia[n]);
    }
    EXPECT_TRUE(rozmowa.wyjscie == linie(wyjscie + MENU + pokazane + MENU)) << rozmowa.wyjscie;
    if (o.jak == Jak::maly_dysk) {
        EXPECT_TRUE(czytaj(po_malym_dysku(k)) == po) << "the file on the full disk is not as expected";
        EXPECT_FALSE(fs::exists(k.plik())) << "the run wrote to the folder under the small disk";
    } else {
        EXPECT_TRUE(czytaj(k.plik()) == po) << "the file holds " << czytaj(k.plik());
    }
}

const size_t JAN_DLUGOSC = rekord(JAN).size();

// A write that fails having put this many bytes in the file, each time.
std::string ucieta_po(size_t bajty) { return "write:ENOSPC:" + std::to_string(bajty); }

// An entry whose record takes exactly the given number of bytes in the build's line ends.
Osoba o_dlugosci(size_t bajty)
{
    Osoba o{"", "B", "C", "1", "2", "3"};
    o.imie.assign(bajty - linie(rekord(o)).size(), 'x');
    return o;
}

// Full disks of this many bytes.
const size_t DYSK = 8192;

INSTANTIATE_TEST_SUITE_P(
    Ksiazka, Odpowiedzi,
    testing::Values(
        // A failed save: the file as before, with the message.
        zaklocenie("zapis_eio", "write:EIO").zapisuje({false, false}),
        zaklocenie("zapis_ucinany_bez_miejsca", "write:ENOSPC:10").zapisuje({false, false}),
        zaklocenie("zamkniecie_eio", "fclose:EIO").zapisuje({false, false}),
        // Wine makes FlushFileBuffers an fsync of the Unix file.
        zaklocenie("synchronizacja_eio", "fdatasync:EIO")
            .zapisuje({false, false})
            .pod_wine("fsync,fdatasync", "fsync,fdatasync:error=EIO"),
        zaklocenie("synchronizacja_nowego_eio", "fdatasync:EIO")
            .z_plikiem(Przed::brak)
            .zapisuje({false, false})
            .pod_wine("fsync,fdatasync", "fsync,fdatasync:error=EIO"),
        // An open that fails otherwise than for want of the right to read: no open for writing
        // alone is tried, which would append the entry uncounted, glued to a last line without its
        // end. Wine's server makes the opens, the listing's too, which must not fail.
        zaklocenie("otwarcie_eio", "open:EIO@1")
            .z_plikiem(Przed::bez_konca)
            .z_partia({JAN})
            .zapisuje({false})
            .w_serwerze_wine("openat", "openat:error=EIO:when=1"),
        zaklocenie("synchronizacja_folderu_eio", "fsync_folderu:EIO")
            .z_plikiem(Przed::brak)
            .zapisuje({false, false}),
        zaklocenie("zamek_ebadf", "flock:EBADF").zapisuje({false, false}),
        zaklocenie("zamek_ewouldblock", "flock:EWOULDBLOCK").zapisuje({false, false}),
        // A lock that fails for real beside the answers that mean "no locks here" below. Wine's
        // server locks with fcntl and takes its EIO for a filesystem without locks, as the program
        // takes ENOLCK; it passes EDEADLK on as a failure.
        zaklocenie("zamek_eio", "flock:EIO")
            .zapisuje({false, false})
            .w_serwerze_wine("fcntl", "fcntl:error=EDEADLK"),
        // A write cut short at each kind of place in its record: nothing of it is left behind.
        zaklocenie("zapis_uciety_po_bajcie", ucieta_po(1)).zapisuje({false, false}),
        zaklocenie("zapis_uciety_w_polowie", ucieta_po(JAN_DLUGOSC / 2)).zapisuje({false, false}),
        zaklocenie("zapis_bez_ostatniego_bajtu", ucieta_po(JAN_DLUGOSC - 1)).zapisuje({false, false}),
        zaklocenie("zapis_uciety_drugi", "write:ENOSPC:5@2").zapisuje({true, false}),
        // With no file before, no fragment is left for the next entry to be glued to.
        zaklocenie("zapis_uciety_bez_pliku", ucieta_po(10)).z_plikiem(Przed::brak).zapisuje({false, false}),
        // With no last line end, the one added before the record goes with it.
        zaklocenie("bez_konca_linii_eio", "write:EIO").z_plikiem(Przed::bez_konca).zapisuje({false, false}),
        zaklocenie("bez_konca_linii_po_bajcie", ucieta_po(1))
            .z_plikiem(Przed::bez_konca)
            .zapisuje({false, false}),
        zaklocenie("bez_konca_linii_po_5_bajtach", ucieta_po(5))
            .z_plikiem(Przed::bez_konca)
            .zapisuje({false, false}),
        // The size limit, at its default signal as a login shell leaves it: the first entry fits,
        // the second is cut 5 bytes in. Its other shapes are the preloaded rows above.
        limit("limit_pliku", static_cast<long>(JAN_DLUGOSC) + 5).zapisuje({true, false}),
        // A disk that fills up during a batch: the next entry after a failed one fails again, or
        // fits and starts on a line of its own.
        na_malym_dysku("pelny_dysk_w_partii", DYSK)
            .z_plikiem(Przed::rekord, o_dlugosci(DYSK - linie(rekord(JAN)).size()))
            .z_partia({JAN, ANNA, EWA})
            .zapisuje({true, false, false}),
        na_malym_dysku("pelny_dysk_bez_pliku", DYSK)
            .z_plikiem(Przed::brak)
            .z_partia({o_dlugosci(DYSK + 1000), ANNA})
            .zapisuje({false, true}),
        na_malym_dysku("pelny_dysk_bez_konca_linii", DYSK)
            .z_plikiem(Przed::bez_konca, o_dlugosci(DYSK - 1))
            .z_partia({JAN})
            .zapisuje({false}),
        // A write that put its first bytes in the file and then failed is not sent again.
        zaklocenie("zapis_uciety_niewyslany_ponownie", "write:EIO:10@1")
            .zapisuje({false, true})
            .przy_cieciu_dopisane(linie(rekord(JAN)).substr(0, 10)),
        // A filesystem without a folder sync or without locks: the entry is kept. One row for each
        // answer that means so; a real failure of each is a row above.
        zaklocenie("folder_bez_synchronizacji_einval", "fsync_folderu:EINVAL")
            .z_plikiem(Przed::brak)
            .zapisuje({true, true}),
        zaklocenie("folder_bez_synchronizacji_enotsup", "fsync_folderu:ENOTSUP")
            .z_plikiem(Przed::brak)
            .zapisuje({true, true}),
        zaklocenie("folder_bez_synchronizacji_eopnotsupp", "fsync_folderu:EOPNOTSUPP")
            .z_plikiem(Przed::brak)
            .zapisuje({true, true}),
        // A read of the count that finds the end of the file, cut short meanwhile: what is there is
        // the file, and the entry is kept (Windows answers that read with an error of its own).
        zaklocenie("odczyt_do_konca", "pread:zero")
            .zapisuje({true, true})
            .pod_wine("pread64", "pread64:retval=0"),
        zaklocenie("bez_zamkow_enolck", "flock:ENOLCK").zapisuje({true, true}),
        zaklocenie("bez_zamkow_enotsup", "flock:ENOTSUP").zapisuje({true, true}),
        zaklocenie("bez_zamkow_eopnotsupp", "flock:EOPNOTSUPP").zapisuje({true, true}),
        zaklocenie("bez_zamkow_enosys", "flock:ENOSYS").zapisuje({true, true}),
        zaklocenie("bez_zamkow_einval", "flock:EINVAL").zapisuje({true, true}),
        zaklocenie("bez_zamkow_nowy_plik", "flock:ENOSYS").z_plikiem(Przed::brak).zapisuje({true, true})),
    NazwaWiersza());

} // namespace
