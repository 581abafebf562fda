// The documents against the program: the sessions that README.md and the manual page show are
// run as they stand and must be what the program prints, the messages the manual page explains
// must be the program's, and every version the documents write must be the project's.
#include "dialog.h"
#include "uruchom.h"

#include <gtest/gtest.h>
#include <regex>
#include <sys/ioctl.h>
#include <sys/syscall.h>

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

// A transcript of a session as a terminal shows it: the program's output with the replies typed,
// and where each reply begins.
struct Zapis {
    std::string tekst;
    std::vector<size_t> odpowiedzi;
};

// Where in the document the transcript ends when the document is matched against it: a line
// "..." stands for any whole lines of output the document leaves out, never for a reply. The
// document's end when it is all matched and the transcript goes on; nothing when they differ.
// Recursive at each "...", once per line it leaves out: as deep as the transcript has lines.
// NOLINTNEXTLINE(misc-no-recursion)
std::optional<size_t> dopasuj(const std::string& dokument, size_t d, const Zapis& zapis, size_t z)
{
    for (; z < zapis.tekst.size() && d < dokument.size(); ++d, ++z) {
        if (dokument.compare(d, 4, "...\n") == 0 && (d == 0 || dokument[d - 1] == '\n')) {
            if (const std::optional<size_t> dalej = dopasuj(dokument, d + 4, zapis, z))
                return dalej;
            const size_t koniec_linii = zapis.tekst.find('\n', z);
            if (koniec_linii == std::string::npos)
                return d;
            if (std::any_of(zapis.odpowiedzi.begin(), zapis.odpowiedzi.end(),
                            [&](size_t odpowiedz) { return odpowiedz >= z && odpowiedz <= koniec_linii; }))
                return std::nullopt;
            return dopasuj(dokument, d, zapis, koniec_linii + 1);
        }
        if (dokument[d] != zapis.tekst[z])
            return std::nullopt;
    }
    return d;
}

// How many times the process has gone to sleep, while it is asleep; nothing while it runs.
std::optional<long> ile_zasniec(pid_t pid)
{
    std::ifstream opis("/proc/" + std::to_string(pid) + "/status");
    std::string pole;
    std::string stan;
    while (opis >> pole && pole != "State:") {
    }
    if (!(opis >> stan) || stan != "S")
        return std::nullopt;
    // The count from the same reading of the file as the state, further down it.
    while (opis >> pole && pole != "voluntary_ctxt_switches:") {
    }
    long ile = 0;
    if (!(opis >> ile))
        return std::nullopt;
    return ile;
}

// Whether the program waits for a reply: its input pipe is empty and it sleeps in a read of its
// stdin, the same sleep before and after the system call is looked at. Then it has printed all it
// will before the reply. Nothing when /proc does not tell.
std::optional<bool> czeka_na_wejscie(const Rozmowa& rozmowa)
{
    const pid_t pid = rozmowa.pid;
    int w_rurze = 0;
    if (ioctl(rozmowa.wejscie_fd, FIONREAD, &w_rurze) != 0)
        return std::nullopt;
    if (w_rurze > 0)
        return false;
    const std::optional<long> przed = ile_zasniec(pid);
    std::ifstream opis("/proc/" + std::to_string(pid) + "/syscall");
    std::string numer;
    std::string deskryptor;
    if (!(opis >> numer))
        return std::nullopt;
    opis >> deskryptor;
    const std::optional<long> po = ile_zasniec(pid);
    return przed && przed == po && numer == std::to_string(SYS_read) && deskryptor == "0x0";
}

// Reads what the program has printed and is in the pipe now, without waiting for more.
void doczytaj(Rozmowa& rozmowa)
{
    pollfd gotowe{rozmowa.wyjscie_fd, POLLIN, 0};
    char bufor[65536];
    ssize_t ile = 0;
    while (poll(&gotowe, 1, 0) > 0 && (ile = read(rozmowa.wyjscie_fd, bufor, sizeof bufor)) > 0)
        rozmowa.wyjscie.append(bufor, static_cast<size_t>(ile));
}

// Runs the session a document shows: each time the program waits for a reply, the transcript so
// far (its output and the replies, as a terminal shows them) must match the document, and the
// rest of the document's line is typed. "" when the whole document is what the program printed
// and it then ended with status 0, at a reply or at the end of its input; otherwise what went
// wrong.
std::string sesja(const std::string& dokument)
{
    const Katalog k;
    Rozmowa rozmowa(k);
    Zapis zapis;
    Zawieszenie zawieszenie{{rozmowa.pid}, std::nullopt};
    for (;;) {
        const bool skonczony = zakonczony(rozmowa.pid).has_value();
        const std::optional<bool> czeka = skonczony ? true : czeka_na_wejscie(rozmowa);
        if (!czeka)
            return "cannot tell from /proc/<pid>/syscall when the program waits for a reply";
        if (!*czeka) {
            std::string zawieszony = zawieszenie.sprawdz();
            if (!zawieszony.empty())
                return zawieszony;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // It waits or has ended, so all it printed before is in the pipe.
        const size_t bylo = rozmowa.wyjscie.size();
        doczytaj(rozmowa);
        zapis.tekst += rozmowa.wyjscie.substr(bylo);
        const std::optional<size_t> miejsce = dopasuj(dokument, 0, zapis, 0);
        if (!miejsce)
            return "the session departs from the document; as a terminal shows it:\n" + zapis.tekst;
        if (*miejsce == dokument.size())
            break;
        if (skonczony)
            return "the program ended before the document did; as a terminal shows it:\n" + zapis.tekst;
        const size_t koniec_linii = dokument.find('\n', *miejsce);
        const std::string odpowiedz = dokument.substr(*miejsce, koniec_linii + 1 - *miejsce);
        if (!rozmowa.pisz(odpowiedz))
            return "cannot type the reply " + odpowiedz;
        zapis.odpowiedzi.push_back(zapis.tekst.size());
        zapis.tekst += odpowiedz;
    }
    const int status = rozmowa.zakoncz();
    return status == 0 ? "" : "the program ended with status " + std::to_string(status);
}

TEST(Dokumenty, ReadmeSessionIsWhatTheProgramPrints)
{
    const std::string readme = czytaj(ZRODLA / "README.md");
    const std::string przyklad = wycinek(od_miejsca(readme, "A short session"), "```", "```");
    ASSERT_FALSE(przyklad.empty()) << "README.md has no sample session after \"A short session\"";
    EXPECT_EQ(sesja(przyklad), "");
}

TEST(Dokumenty, ManualPageExampleIsWhatTheProgramPrints)
{
    const std::string strona = czytaj(STRONA_MAN);
    const std::string zrodlo = wycinek(od_miejsca(strona, ".SH EXAMPLES"), ".nf", ".fi");
    ASSERT_FALSE(zrodlo.empty()) << STRONA_MAN << " has no example between .nf and .fi";
    std::string blad;
    const std::string przyklad = bez_roff(zrodlo, &blad);
    ASSERT_EQ(blad, "");
    EXPECT_EQ(sesja(przyklad), "");
}

// Each message the manual page explains is one the program prints, and each one it prints is
// explained there.
TEST(Dokumenty, ManualPageExplainsEveryMessage)
{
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
