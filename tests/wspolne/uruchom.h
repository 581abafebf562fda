// Runs the address book from outside: given bytes on stdin, stdout read back whole or a
// conversation typed as it goes, on pipes or a terminal, the exit status; and the watch over each
// run, which fails a hang, an early end or a run past its time at once. The folder a run works in
// is katalog.h's; a world of its own for a run (a small disk, a wineserver) izolacja.h's.
#pragma once

#include "izolacja.h"
#include "katalog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <linux/capability.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// How long one run may take, the replies typed as it goes included: a program still running then
// hangs, whatever it does, as one that spins never sleeps.
constexpr std::chrono::seconds CZAS_PRZEBIEGU{60};

struct Wynik {
    std::string wyjscie;
    int status = -1;  // exit status, or -1 when the program did not exit on its own
    std::string rura; // its stdout as strace -y names it, "pipe:[inode]", when that is a pipe
};

struct Opcje {
    std::optional<rlim_t> limit_pliku; // RLIMIT_FSIZE of the child; SIGXFSZ as a user's shell leaves it
    // Permission bits hold for the child: run as root, it loses the capabilities that bypass them,
    // so the file's owner bits apply, and the program stays reachable wherever the build tree is.
    bool zwykle_uprawnienia = false;
    std::string argumenty;       // command-line arguments, as the shell splits them
    std::string opakowanie;      // a command the program runs under, such as strace with its options
    std::optional<mode_t> maska; // the umask the child starts with, as a user's shell sets it
    std::string potem;           // a shell command run after the program, on the same stdin
    std::chrono::seconds czas = CZAS_PRZEBIEGU; // killed after this long: a hang fails the case
    std::vector<std::string> otoczenie;         // NAME=value set for the child only
    fs::path bledy;                             // where the child's stderr goes, when not the test's own
    // On a terminal, in a session of its own: a single run's stdout (raw, its bytes as written), a
    // conversation's stdin and stdout (as a login leaves it, the terminal its controlling one).
    bool terminal = false;
    std::string program; // the program to run instead of program(), as a shell command
    // The working folder is a filesystem of this many bytes that fills up, holding a data file
    // with the given bytes; see maly_dysk() below.
    std::optional<size_t> maly_dysk;
    std::string na_dysku;
    // Under Wine: the run gets a wineserver of its own, started through this command (strace with
    // its injections), so that the opens and locks the server makes for the program can fail.
    std::string serwer_wine;
};

// Starts the program in k.praca() with the given descriptors as its stdin and
// stdout; gives its pid.
inline pid_t start(const Katalog& k, int wejscie_fd, int wyjscie_fd, const Opcje& opcje = {})
{
    const std::string wywolanie =
        opcje.opakowanie + " " + (opcje.program.empty() ? program() : opcje.program) + " " + opcje.argumenty;
    std::string polecenie = "exec " + wywolanie;
    if (!opcje.potem.empty())
        polecenie = wywolanie + "; " + opcje.potem;
    if (opcje.maly_dysk) {
        // The copy is taken before the disk goes; a server started here stops with the run.
        const std::string serwer = pod_wine() ? start_serwera_wine() : "";
        const std::string stop = pod_wine() ? koniec_serwera_wine() : "";
        polecenie = serwer + wywolanie + "; s=$?; cp " + NAZWA_PLIKU + " '" + po_malym_dysku(k).string() +
                    "' 2>/dev/null" + stop + "; exit $s";
    } else if (!opcje.serwer_wine.empty()) {
        polecenie = start_serwera_wine(opcje.serwer_wine) + wywolanie + "; s=$?" + koniec_serwera_wine() +
                    "; exit $s";
    }
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // A group of its own, so that a hang is seen in whichever of its processes it is; on a
    // terminal a session of its own, whose controlling terminal it is, as a login gives.
    if (opcje.terminal)
        setsid();
    else
        setpgid(0, 0);
    if (opcje.maly_dysk && !maly_dysk(k, *opcje.maly_dysk, opcje.na_dysku).empty())
        _exit(125);
    if (!opcje.serwer_wine.empty() && !wlasny_serwer_wine().empty())
        _exit(125);
    if (chdir(k.praca().c_str()) != 0)
        _exit(127);
    // A descriptor that cannot be set up fails the run here, saying which, before the program starts.
    auto przekieruj = [](int fd, int na, const char* co) {
        if (fd >= 0 && dup2(fd, na) == na)
            return;
        const std::string blad = std::string("cannot give the program its ") + co + "\n";
        // Said where it can be; the status tells the test either way.
        if (write(STDERR_FILENO, blad.data(), blad.size()) < 0)
            _exit(125);
        _exit(124);
    };
    przekieruj(wejscie_fd, STDIN_FILENO, "standard input");
    przekieruj(wyjscie_fd, STDOUT_FILENO, "standard output");
    if (opcje.terminal && isatty(STDIN_FILENO) != 0 && ioctl(STDIN_FILENO, TIOCSCTTY, 0) != 0)
        przekieruj(-1, STDIN_FILENO, "controlling terminal");
    if (!opcje.bledy.empty())
        przekieruj(open(opcje.bledy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), STDERR_FILENO,
                   "standard error");
    for (const std::string& zmienna : opcje.otoczenie)
        putenv(const_cast<char*>(zmienna.c_str()));
    // The default a login shell gives: a program that writes past the limit is killed.
    signal(SIGXFSZ, SIG_DFL);
    if (opcje.maska)
        umask(*opcje.maska);
    if (opcje.limit_pliku) {
        const rlimit limit{*opcje.limit_pliku, *opcje.limit_pliku};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Dropped from the bounding set, so that the exec cannot give them back to root.
    if (opcje.zwykle_uprawnienia && geteuid() == 0)
        for (const int zdolnosc : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            if (prctl(PR_CAPBSET_DROP, zdolnosc, 0, 0, 0) != 0)
                _exit(126);
    execl("/bin/sh", "sh", "-c", polecenie.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Starts the program reading from a pipe, its output discarded; gives its pid, and in *wejscie_fd
// the pipe's end to type into.
inline pid_t start_z_rury(const Katalog& k, int* wejscie_fd)
{
    int rura[2];
    if (pipe2(rura, O_CLOEXEC) != 0)
        std::abort();
    const int wyjscie_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = start(k, rura[0], wyjscie_fd);
    close(rura[0]);
    close(wyjscie_fd);
    *wejscie_fd = rura[1];
    return pid;
}

// Kills the program and whatever it started (its process group), and waits for it.
inline void zabij(pid_t pid, int* stan = nullptr)
{
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, stan, 0);
}

// The program's exit status once it has ended, left for a wait; nothing while it runs.
inline std::optional<int> zakonczony(pid_t pid)
{
    siginfo_t koniec{};
    if (waitid(P_PID, static_cast<id_t>(pid), &koniec, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        koniec.si_pid == pid)
        return koniec.si_status;
    return std::nullopt;
}

// How long a program may sleep without using the processor before it counts as hung: it reads
// its replies from a file or from a test that has typed them all, so a sound one never waits that long.
constexpr std::chrono::seconds CZAS_ZAWIESZENIA{5};

// The processes of one group as /proc shows them: the processor time they have used, and
// whether every one of them is asleep, with where the first one sleeps that is not a shell
// waiting for its child.
struct StanGrupy {
    long takty = 0;
    bool spi = true;
    std::string gdzie;
};

inline std::optional<StanGrupy> stan_grup(const std::vector<pid_t>& grupy)
{
    StanGrupy stan;
    bool jest = false;
    std::error_code blad;
    for (const auto& wpis : fs::directory_iterator("/proc", blad)) {
        std::ifstream opis(wpis.path() / "stat");
        std::string tresc;
        if (!std::getline(opis, tresc) || tresc.rfind(')') == std::string::npos)
            continue;
        // After the name: state, ppid, pgrp, six fields that do not matter here, utime, stime.
        std::istringstream pola(tresc.substr(tresc.rfind(')') + 1));
        char stan_procesu = '?';
        long rodzic = 0;
        long jego_grupa = 0;
        std::string pominiete;
        pola >> stan_procesu >> rodzic >> jego_grupa;
        if (std::find(grupy.begin(), grupy.end(), jego_grupa) == grupy.end())
            continue;
        for (int n = 0; n < 8; ++n)
            pola >> pominiete;
        long uzytkownik = 0;
        long system = 0;
        pola >> uzytkownik >> system;
        jest = true;
        stan.takty += uzytkownik + system;
        if (stan_procesu != 'S' && stan_procesu != 'Z')
            stan.spi = false;
        // A shell waiting for its child (a runner such as wine.sh) says nothing of the hang.
        if (stan.gdzie.empty() || stan.gdzie == "do_wait") {
            std::ifstream kanal(wpis.path() / "wchan");
            std::getline(kanal, stan.gdzie);
        }
    }
    if (!jest)
        return std::nullopt;
    return stan;
}

// Watches a program's process group for a hang: all of it asleep, using no processor time, for
// CZAS_ZAWIESZENIA. A test then fails at once, saying so, instead of waiting out its clock. Several
// copies hang together when each waits for another. A program that spins is caught by the run's
// time instead (`koniec`, CZAS_PRZEBIEGU unless the run sets another).
struct Zawieszenie {
    std::vector<pid_t> grupy;
    std::optional<StanGrupy> ostatni;
    std::chrono::steady_clock::time_point od = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point nastepne = od; // /proc is read ten times a second
    std::chrono::steady_clock::time_point koniec = od + CZAS_PRZEBIEGU;

    // Empty while the run is within its time; then that it is not.
    std::string po_czasie() const
    {
        return std::chrono::steady_clock::now() > koniec ? "the program did not end within its time" : "";
    }

    // Empty while the program lives; then what it hangs in.
    std::string sprawdz()
    {
        if (std::string poza = po_czasie(); !poza.empty())
            return poza;
        const auto chwila = std::chrono::steady_clock::now();
        if (chwila < nastepne)
            return "";
        nastepne = chwila + std::chrono::milliseconds(100);
        const std::optional<StanGrupy> teraz = stan_grup(grupy);
        if (!teraz || !teraz->spi || !ostatni || teraz->takty != ostatni->takty) {
            ostatni = teraz;
            od = chwila;
            return "";
        }
        if (chwila - od < CZAS_ZAWIESZENIA)
            return "";
        return "the program hangs: asleep in " + (teraz->gdzie.empty() ? "?" : teraz->gdzie) +
               ", using no CPU for " + std::to_string(CZAS_ZAWIESZENIA.count()) + " s";
    }
};

// The exit status, or -1 when killed: after the given time, or at once when it hangs and
// pilnuj is set (its replies are all there, so it has nothing to wait for).
inline int czekaj(pid_t pid, std::chrono::steady_clock::duration czas, bool pilnuj = false)
{
    Zawieszenie zawieszenie{{pid}, std::nullopt};
    zawieszenie.koniec = zawieszenie.od + czas;
    int stan = 0;
    bool zabity = false;
    while (waitpid(pid, &stan, WNOHANG) == 0) {
        const std::string zawieszony = pilnuj ? zawieszenie.sprawdz() : zawieszenie.po_czasie();
        if (!zawieszony.empty()) {
            std::cerr << zawieszony << "\n";
            zabij(pid, &stan);
            zabity = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !zabity && WIFEXITED(stan) ? WEXITSTATUS(stan) : -1;
}

// The size of the terminals the tests give the program: room for a whole session without scrolling.
constexpr unsigned short WIERSZE_TERMINALA = 200;
constexpr unsigned short KOLUMNY_TERMINALA = 200;

// Reads more of a program's output into `wyjscie`, waiting a tenth of a second at most: the one
// way every run reads it. False at its end, or when the program hangs or runs past its time (one
// that spins may print all the while), with why in *blad.
inline bool czytaj_dalej(int fd, std::string& wyjscie, Zawieszenie& zawieszenie, std::string* blad)
{
    pollfd czeka{fd, POLLIN, 0};
    if (poll(&czeka, 1, 100) <= 0) {
        *blad = zawieszenie.sprawdz();
        return blad->empty();
    }
    char bufor[65536];
    const ssize_t ile = read(fd, bufor, sizeof bufor);
    if (ile <= 0)
        return ile < 0 && (errno == EINTR || errno == EAGAIN);
    wyjscie.append(bufor, static_cast<size_t>(ile));
    *blad = zawieszenie.po_czasie();
    return blad->empty();
}

// A pseudo-terminal of WIERSZE_TERMINALA by KOLUMNY_TERMINALA, as a person has one: [0] the side the
// test types into and reads, [1] the program's. In the mode a login leaves it (a line typed is
// echoed and read once Enter ends it), or raw, so that the program's bytes arrive as written.
inline bool terminal(int strony[2], bool surowy)
{
    strony[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (strony[0] < 0 || grantpt(strony[0]) != 0 || unlockpt(strony[0]) != 0)
        return false;
    strony[1] = open(ptsname(strony[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const winsize rozmiar{WIERSZE_TERMINALA, KOLUMNY_TERMINALA, 0, 0};
    termios tryb{};
    if (strony[1] < 0 || ioctl(strony[0], TIOCSWINSZ, &rozmiar) != 0 || tcgetattr(strony[1], &tryb) != 0)
        return false;
    if (surowy)
        cfmakeraw(&tryb);
    return tcsetattr(strony[1], TCSANOW, &tryb) == 0;
}

// Waits while the program runs until the condition holds: "" then; otherwise why it cannot:
// the program ended first (it is left to be waited for), or it hangs or spins past CZAS_PRZEBIEGU.
inline std::string czekaj_az(pid_t pid, const std::function<bool()>& warunek)
{
    Zawieszenie zawieszenie{{pid}, std::nullopt};
    for (;;) {
        if (warunek())
            return "";
        if (const std::optional<int> status = zakonczony(pid))
            return "the program ended first, with status " + std::to_string(*status);
        std::string zawieszony = zawieszenie.sprawdz();
        if (!zawieszony.empty())
            return zawieszony;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Stdin comes from a file, stdout goes through a pipe (no file size limit applies to it), or a
// terminal when asked for; a terminal reports EIO once the program's side is closed.
inline Wynik uruchom(const Katalog& k, const std::string& wejscie, const Opcje& opcje = {})
{
    const fs::path plik_wejscia = k.sciezka / "wejscie";
    zapisz(plik_wejscia, wejscie);
    const int wejscie_fd = open(plik_wejscia.c_str(), O_RDONLY | O_CLOEXEC);
    int rura[2];
    if (opcje.terminal ? !terminal(rura, true) : pipe2(rura, O_CLOEXEC) != 0)
        std::abort();
    Wynik wynik;
    struct stat opis = {};
    if (!opcje.terminal && fstat(rura[0], &opis) == 0)
        wynik.rura = "pipe:[" + std::to_string(opis.st_ino) + "]";
    const pid_t pid = start(k, wejscie_fd, rura[1], opcje);
    close(wejscie_fd);
    close(rura[1]);
    // Its replies are all there, so it has nothing to wait for: a sleep is a hang.
    Zawieszenie zawieszenie{{pid}, std::nullopt};
    zawieszenie.koniec = zawieszenie.od + opcje.czas;
    std::string blad;
    while (czytaj_dalej(rura[0], wynik.wyjscie, zawieszenie, &blad)) {
    }
    close(rura[0]);
    if (!blad.empty()) {
        std::cerr << blad << "\n";
        zabij(pid);
        return wynik;
    }
    wynik.status =
        czekaj(pid, zawieszenie.koniec - std::chrono::steady_clock::now() + std::chrono::seconds(1), true);
    return wynik;
}

// A run whose replies are typed as it goes, through pipes or on a terminal (Opcje::terminal): the
// test reads the output up to a text it expects, looks at the files or at the live process, and
// types on. The whole conversation is within the run's time (Opcje::czas).
struct Rozmowa {
    pid_t pid = -1;
    int wejscie_fd = -1;  // the program's stdin
    int wyjscie_fd = -1;  // its stdout
    int terminal_fd = -1; // on a terminal, the program's side, kept to see what waits in its input
    bool na_terminalu = false;
    std::string wyjscie;                          // all it has printed so far
    std::chrono::steady_clock::time_point koniec; // the end of the run's time

    explicit Rozmowa(const Katalog& k, const Opcje& opcje = {})
        : koniec(std::chrono::steady_clock::now() + opcje.czas)
    {
        signal(SIGPIPE, SIG_IGN);
        if (opcje.terminal) {
            int strony[2];
            if (!terminal(strony, false))
                std::abort();
            pid = start(k, strony[1], strony[1], opcje);
            // Never blocking: a read that finds nothing says so (see doczytaj in sesja.h).
            if (fcntl(strony[0], F_SETFL, O_NONBLOCK) != 0)
                std::abort();
            wejscie_fd = strony[0];
            wyjscie_fd = fcntl(strony[0], F_DUPFD_CLOEXEC, 0);
            terminal_fd = strony[1];
            na_terminalu = true;
            return;
        }
        int do_programu[2];
        int z_programu[2];
        if (pipe2(do_programu, O_CLOEXEC) != 0 || pipe2(z_programu, O_CLOEXEC) != 0)
            std::abort();
        pid = start(k, do_programu[0], z_programu[1], opcje);
        close(do_programu[0]);
        close(z_programu[1]);
        wejscie_fd = do_programu[1];
        wyjscie_fd = z_programu[0];
    }
    Rozmowa(const Rozmowa&) = delete;
    Rozmowa& operator=(const Rozmowa&) = delete;
    ~Rozmowa()
    {
        if (pid > 0)
            zabij(pid);
        close(wejscie_fd);
        close(wyjscie_fd);
        close(terminal_fd);
    }

    // The watch over this run: a hang, or the end of its time.
    Zawieszenie straz() const
    {
        Zawieszenie zawieszenie{{pid}, std::nullopt};
        zawieszenie.koniec = koniec;
        return zawieszenie;
    }

    // Waits for the program's end within the run's time; its exit status, or -1 (killed).
    int czekaj_konca()
    {
        const int status = czekaj(pid, koniec - std::chrono::steady_clock::now(), true);
        pid = -1;
        return status;
    }

    bool pisz(const std::string& tekst) const
    {
        return write(wejscie_fd, tekst.data(), tekst.size()) == static_cast<ssize_t>(tekst.size());
    }

    // Reads more of the output; false at its end or when the program hangs, with why in *blad.
    bool czytaj_dalej(Zawieszenie& zawieszenie, std::string* blad)
    {
        return ::czytaj_dalej(wyjscie_fd, wyjscie, zawieszenie, blad);
    }

    // Reads until all the program has printed is the expected text: "" then. Otherwise what went
    // wrong, as soon as it shows: a byte that differs, the program's end or its hang.
    std::string czekaj_na(const std::string& oczekiwane)
    {
        Zawieszenie zawieszenie = straz();
        std::string blad;
        while (wyjscie.size() < oczekiwane.size() && oczekiwane.compare(0, wyjscie.size(), wyjscie) == 0 &&
               czytaj_dalej(zawieszenie, &blad)) {
        }
        if (wyjscie == oczekiwane)
            return "";
        const auto rozne =
            std::mismatch(wyjscie.begin(), wyjscie.end(), oczekiwane.begin(), oczekiwane.end());
        if (rozne.first != wyjscie.end())
            blad = "the output differs from the expected at byte " +
                   std::to_string(rozne.first - wyjscie.begin());
        else if (blad.empty())
            blad = "the program ended or closed its output early";
        return blad + "; it printed:\n" + wyjscie;
    }

    // Closes its input, reads the rest of its output, and gives its exit status (-1 when it hangs
    // or runs past its time, what it printed then said with why).
    int zakoncz()
    {
        close(wejscie_fd);
        wejscie_fd = -1;
        Zawieszenie zawieszenie = straz();
        std::string blad;
        while (czytaj_dalej(zawieszenie, &blad)) {
        }
        if (!blad.empty()) {
            std::cerr << blad << "; it printed:\n" << wyjscie << "\n";
            return -1;
        }
        return czekaj_konca();
    }
};

// Runs the program on a pipe, types the replies, and once it has printed the given output (it
// then waits for its next reply) looks at the live process; then types "4" and waits for it. For
// what only a running process shows, in /proc.
inline Wynik uruchom_i_podejrzyj(const Katalog& k, const std::string& wejscie, const std::string& wyjscie,
                                 const std::function<void(pid_t)>& podglad)
{
    Rozmowa rozmowa(k);
    const std::string blad = rozmowa.pisz(wejscie) ? rozmowa.czekaj_na(wyjscie) : "cannot type the replies";
    if (blad.empty())
        podglad(rozmowa.pid);
    else
        std::cerr << blad << "\n";
    (void)rozmowa.pisz("4\n");
    Wynik wynik;
    wynik.status = rozmowa.zakoncz();
    wynik.wyjscie = rozmowa.wyjscie;
    return wynik;
}

// A field of /proc/<pid>/status or /proc/<pid>/io, such as "VmHWM:" or "syscw:"; -1 when absent.
inline long z_proc(pid_t pid, const char* plik, const std::string& pole)
{
    std::ifstream opis("/proc/" + std::to_string(pid) + "/" + plik);
    std::string linia;
    while (std::getline(opis, linia))
        if (linia.compare(0, pole.size(), pole) == 0)
            return std::strtol(linia.c_str() + pole.size(), nullptr, 10);
    return -1;
}
