// A session typed as a person types it: the test waits until the program waits for its reply,
// looks at what it printed so far, and types the next reply. One rule says when the program waits:
// it sleeps in a read of its stdin with nothing typed left unread (czeka_na_odpowiedz). Under Wine
// the console host reads for the program, so there the rule is the screen reaching what the session
// shows before the reply (odtworz). What hangs is said by Zawieszenie, in uruchom.h.
#pragma once

#include "uruchom.h"

#include <sys/ioctl.h>
#include <sys/syscall.h>

// A terminal's screen as the bytes sent to it draw it: text, CR, LF, and the few escape sequences
// Wine's console host sends (cursor hidden or shown, the line erased to its end, the cursor moved
// right). Any other control byte or sequence is an error, so that nothing drawn goes unseen.
struct Ekran {
    std::vector<std::string> wiersze{""};
    size_t x = 0;
    size_t y = 0;
    std::string blad;      // the first byte or sequence it cannot draw
    std::string sekwencja; // an escape sequence begun and not yet ended

    void rysuj(const std::string& bajty)
    {
        for (const char znak : bajty)
            rysuj(znak);
    }

    void rysuj(char znak)
    {
        if (!sekwencja.empty() || znak == '\x1b') {
            sekwencja += znak;
            const auto koncowy = static_cast<unsigned char>(znak);
            if (sekwencja.size() > 2 && koncowy >= 0x40 && koncowy <= 0x7e)
                wykonaj();
            else if (sekwencja.size() == 2 && znak != '[')
                nieznane(sekwencja);
            return;
        }
        if (znak == '\r') {
            x = 0;
        } else if (znak == '\n') {
            ++y;
            if (y == wiersze.size())
                wiersze.emplace_back();
        } else if (static_cast<unsigned char>(znak) < 0x20 || znak == '\x7f') {
            nieznane(std::string(1, znak));
        } else {
            std::string& wiersz = wiersze[y];
            if (wiersz.size() <= x)
                wiersz.resize(x + 1, ' ');
            wiersz[x++] = znak;
        }
    }

    void wykonaj()
    {
        const std::string cialo = sekwencja.substr(2);
        sekwencja.clear();
        if (cialo == "?25l" || cialo == "?25h")
            return;
        if (cialo == "K" || cialo == "0K") {
            if (wiersze[y].size() > x)
                wiersze[y].resize(x);
        } else if (cialo.back() == 'C' && cialo.find_first_not_of("0123456789") == cialo.size() - 1) {
            x += cialo.size() == 1 ? 1 : std::stoul(cialo);
        } else {
            nieznane("\x1b[" + cialo);
        }
    }

    void nieznane(const std::string& co)
    {
        if (blad.empty())
            blad = "the screen model cannot draw the bytes " + widoczne(co);
        sekwencja.clear();
    }

    // The bytes with their control characters as C escapes.
    static std::string widoczne(const std::string& tekst)
    {
        std::string wynik;
        for (const char znak : tekst) {
            if (znak == '\x1b')
                wynik += "\\e";
            else if (static_cast<unsigned char>(znak) < 0x20)
                wynik += "\\x" + std::string(1, "0123456789abcdef"[(znak >> 4) & 0xf]) +
                         "0123456789abcdef"[znak & 0xf];
            else
                wynik += znak;
        }
        return wynik;
    }

    // The rows as a person sees them: without the blanks at their ends, without empty rows below
    // the last text and the cursor.
    std::vector<std::string> widok() const
    {
        std::vector<std::string> wynik(wiersze.size());
        std::transform(wiersze.begin(), wiersze.end(), wynik.begin(), [](const std::string& wiersz) {
            return wiersz.substr(0, wiersz.find_last_not_of(' ') + 1);
        });
        while (wynik.size() > y + 1 && wynik.back().empty())
            wynik.pop_back();
        return wynik;
    }

    bool operator==(const Ekran& inny) const { return widok() == inny.widok() && x == inny.x && y == inny.y; }

    std::string opis() const
    {
        std::string wynik;
        for (const std::string& wiersz : widok())
            wynik += wiersz + "\n";
        return wynik + "(the cursor on row " + std::to_string(y) + ", column " + std::to_string(x) + ")";
    }
};

// The screen a transcript draws, each line ended as a terminal ends it.
inline Ekran ekran_z(const std::string& zapis)
{
    Ekran ekran;
    for (const char znak : zapis) {
        if (znak == '\n')
            ekran.rysuj('\r');
        ekran.rysuj(znak);
    }
    return ekran;
}

// How many times the process has gone to sleep, while it is asleep; nothing while it runs.
inline std::optional<long> ile_zasniec(pid_t pid)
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

// Whether the program waits for a reply: nothing typed waits in its input (the pipe, or the
// terminal's line) and it sleeps in a read of its stdin, the same sleep before and after the system
// call is looked at. Then it has printed all it will before the reply. Nothing when /proc does not
// tell.
inline std::optional<bool> czeka_na_odpowiedz(const Rozmowa& rozmowa)
{
    const pid_t pid = rozmowa.pid;
    int w_wejsciu = 0;
    if (ioctl(rozmowa.terminal_fd >= 0 ? rozmowa.terminal_fd : rozmowa.wejscie_fd, FIONREAD, &w_wejsciu) != 0)
        return std::nullopt;
    if (w_wejsciu > 0)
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

// Reads what the program has printed, without waiting for more: all it wrote before it began
// waiting. On a terminal a read that finds nothing first moves on what the program's writes left
// on their way to the test's side, so there too that is all of it.
inline void doczytaj(Rozmowa& rozmowa)
{
    char bufor[65536];
    for (;;) {
        pollfd gotowe{rozmowa.wyjscie_fd, POLLIN, 0};
        ssize_t ile = 0;
        if ((!rozmowa.na_terminalu && poll(&gotowe, 1, 0) <= 0) ||
            (ile = read(rozmowa.wyjscie_fd, bufor, sizeof bufor)) <= 0)
            return;
        rozmowa.wyjscie.append(bufor, static_cast<size_t>(ile));
    }
}

// A transcript of a session as a terminal shows it: the program's output with the replies typed,
// and where each reply begins.
struct Zapis {
    std::string tekst;
    std::vector<size_t> odpowiedzi;
    bool do_konca = false; // the program ended on its own where the transcript ends
};

// Where in the document the transcript ends when the document is matched against it: a line
// "..." stands for any whole lines of output the document leaves out, never for a reply. The
// document's end when it is all matched and the transcript goes on; nothing when they differ.
// Recursive at each "...", once per line it leaves out: as deep as the transcript has lines.
// NOLINTNEXTLINE(misc-no-recursion)
inline std::optional<size_t> dopasuj(const std::string& dokument, size_t d, const Zapis& zapis, size_t z)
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

// A terminal's bytes as lines: each CR LF it ends a line with is the LF of the transcript.
inline std::string bez_cr(const std::string& bajty)
{
    std::string wynik;
    for (size_t n = 0; n < bajty.size(); ++n)
        if (bajty[n] != '\r' || n + 1 >= bajty.size() || bajty[n + 1] != '\n')
            wynik += bajty[n];
    return wynik;
}

inline std::string wynik_rozmowy(int status)
{
    return status == 0 ? "" : "the program ended with status " + std::to_string(status);
}

// Reads until the program's output has grown by the given number of bytes; "" then, or why not.
inline std::string czytaj_az_urosnie(Rozmowa& rozmowa, size_t ile, Zawieszenie& zawieszenie)
{
    const size_t cel = rozmowa.wyjscie.size() + ile;
    std::string blad;
    while (rozmowa.wyjscie.size() < cel)
        if (!rozmowa.czytaj_dalej(zawieszenie, &blad))
            return blad.empty() ? "the program ended before its terminal echoed the reply" : blad;
    return "";
}

// Runs the session a document shows, as a person at the keyboard: each time the program waits for
// a reply, the transcript so far (its output and the replies, as a terminal shows them) must match
// the document, and the rest of the document's line is typed. On a terminal (Opcje::terminal) the
// terminal echoes each reply and the screen it draws must be the transcript's, the cursor where the
// reply goes. "" when the whole document is what the program printed and it then ended with status
// 0, at a reply or at the end of its input; otherwise what went wrong. The transcript, with where
// each reply went, is left in z.
inline std::string sesja(const Katalog& k, const std::string& dokument, const Opcje& opcje, Zapis& z)
{
    Rozmowa rozmowa(k, opcje);
    Zawieszenie zawieszenie = rozmowa.straz();
    size_t przeczytane = 0;
    for (;;) {
        const bool skonczony = zakonczony(rozmowa.pid).has_value();
        const std::optional<bool> czeka = skonczony ? true : czeka_na_odpowiedz(rozmowa);
        if (!czeka)
            return "cannot tell from /proc/<pid>/syscall when the program waits for a reply";
        if (!*czeka) {
            // Read on meanwhile, so that a long output never fills the pipe or the terminal and
            // leaves the program waiting to write.
            doczytaj(rozmowa);
            std::string zawieszony = zawieszenie.sprawdz();
            if (!zawieszony.empty())
                return zawieszony;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // It waits or has ended, so all it printed before is there to read.
        doczytaj(rozmowa);
        const std::string nowe = rozmowa.wyjscie.substr(przeczytane);
        przeczytane = rozmowa.wyjscie.size();
        z.tekst += rozmowa.na_terminalu ? bez_cr(nowe) : nowe;
        if (rozmowa.na_terminalu) {
            Ekran ekran;
            ekran.rysuj(rozmowa.wyjscie);
            if (!ekran.blad.empty())
                return ekran.blad;
            if (!(ekran == ekran_z(z.tekst)))
                return "the terminal shows\n" + ekran.opis() + "\nwhere the transcript is\n" +
                       ekran_z(z.tekst).opis();
        }
        const std::optional<size_t> miejsce = dopasuj(dokument, 0, z, 0);
        if (!miejsce)
            return "the session departs from the document; as a terminal shows it:\n" + z.tekst;
        if (*miejsce == dokument.size()) {
            z.do_konca = skonczony;
            break;
        }
        if (skonczony)
            return "the program ended before the document did; as a terminal shows it:\n" + z.tekst;
        const size_t koniec_linii = dokument.find('\n', *miejsce);
        const std::string odpowiedz = dokument.substr(*miejsce, koniec_linii + 1 - *miejsce);
        z.odpowiedzi.push_back(z.tekst.size());
        if (!rozmowa.na_terminalu) {
            if (!rozmowa.pisz(odpowiedz))
                return "cannot type the reply " + odpowiedz;
            z.tekst += odpowiedz;
            continue;
        }
        // Enter ends the line on a terminal. Once it has echoed the line, the line waits in the
        // program's input, where the rule above sees it.
        if (!rozmowa.pisz(odpowiedz.substr(0, odpowiedz.size() - 1) + "\r"))
            return "cannot type the reply " + odpowiedz;
        if (std::string blad = czytaj_az_urosnie(rozmowa, odpowiedz.size() + 1, zawieszenie); !blad.empty())
            return blad + "; the terminal shows:\n" + z.tekst;
    }
    if (!rozmowa.na_terminalu)
        return wynik_rozmowy(rozmowa.zakoncz());
    // The end of input, typed at the start of a line: Ctrl+D.
    if (!zakonczony(rozmowa.pid) && !rozmowa.pisz("\x04"))
        return "cannot type the end of input";
    return wynik_rozmowy(rozmowa.czekaj_konca());
}

// Waits until Wine's console host has taken the terminal, its line mode off, so that a reply
// typed reaches the console and not the terminal's own line editing; "" then, or why not.
inline std::string czekaj_na_konsole(const Rozmowa& rozmowa, Zawieszenie& zawieszenie)
{
    const std::string nazwa = ptsname(rozmowa.wejscie_fd);
    for (;;) {
        const int strona = open(nazwa.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        termios tryb{};
        const bool wziety = strona >= 0 && tcgetattr(strona, &tryb) == 0 && (tryb.c_lflag & ICANON) == 0;
        close(strona);
        if (wziety)
            return "";
        if (zakonczony(rozmowa.pid))
            return "the program ended before its console took the terminal";
        if (std::string zawieszony = zawieszenie.sprawdz(); !zawieszony.empty())
            return zawieszony + ", before its console took the terminal";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Replays a transcript under Wine, whose console host reads the terminal for the program: before
// each reply the screen must come to be what the transcript shows up to it, the cursor where the
// reply goes, and the reply is typed then; at the end the program must have ended with status 0 and
// the screen be the whole transcript. A screen that departs from it fails at once, when a row above
// the cursor differs or the cursor passes the row it should stop on. "" then, or what went wrong.
// A transcript that ends at a prompt ends there; one that ends with the program must end with
// status 0.
inline std::string odtworz(const Katalog& k, const Zapis& zapis, Opcje opcje = {})
{
    opcje.terminal = true;
    Rozmowa rozmowa(k, opcje);
    // Only the program's side may keep the terminal open, so that its end ends the output.
    close(rozmowa.terminal_fd);
    rozmowa.terminal_fd = -1;
    Zawieszenie zawieszenie = rozmowa.straz();
    Ekran ekran;
    size_t narysowane = 0;
    for (size_t krok = 0; krok <= zapis.odpowiedzi.size(); ++krok) {
        const bool ostatni = krok == zapis.odpowiedzi.size();
        const Ekran oczekiwany =
            ekran_z(zapis.tekst.substr(0, ostatni ? zapis.tekst.size() : zapis.odpowiedzi[krok]));
        for (bool otwarte = true;;) {
            ekran.rysuj(rozmowa.wyjscie.substr(narysowane));
            narysowane = rozmowa.wyjscie.size();
            if (!ekran.blad.empty())
                return ekran.blad;
            const std::vector<std::string> widok = ekran.widok();
            const std::vector<std::string> ma_byc = oczekiwany.widok();
            bool rozne = ekran.y > oczekiwany.y;
            for (size_t wiersz = 0; wiersz < ekran.y && wiersz < widok.size() && !rozne; ++wiersz)
                rozne = wiersz >= ma_byc.size() || widok[wiersz] != ma_byc[wiersz];
            if (ekran == oczekiwany)
                break;
            if (rozne || !otwarte)
                return "the console shows\n" + ekran.opis() + "\nwhere the transcript is\n" +
                       oczekiwany.opis();
            std::string blad;
            otwarte = rozmowa.czytaj_dalej(zawieszenie, &blad);
            if (!blad.empty())
                return blad + "; the console shows\n" + ekran.opis();
        }
        if (ostatni)
            break;
        const size_t od = zapis.odpowiedzi[krok];
        const std::string odpowiedz = zapis.tekst.substr(od, zapis.tekst.find('\n', od) - od);
        if (std::string blad = czekaj_na_konsole(rozmowa, zawieszenie); !blad.empty())
            return blad;
        if (!rozmowa.pisz(odpowiedz + "\r"))
            return "cannot type the reply " + odpowiedz;
    }
    // A transcript that ends at a prompt leaves the program waiting, as a person leaves a window
    // open: it is closed then, its status unasked.
    if (!zapis.do_konca)
        return "";
    return wynik_rozmowy(rozmowa.czekaj_konca());
}
