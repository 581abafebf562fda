// Runs the address book from outside: a fresh working directory, given bytes on
// stdin, stdout and the data file read back whole, the exit status.
#pragma once

#include "sprzatanie.h"
#include "teksty.h"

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

// Where a run on a small disk leaves a copy of its data file: the disk goes with the run.
inline fs::path po_malym_dysku(const Katalog& k) { return k.sciezka / "z_malego_dysku"; }

// Empties, in the calling process's mount namespace, the folders where wine looks for a running
// wineserver: /tmp/.wine-<uid>, and the folder Debian's wine names in the prefix's file
// "wineserver".
inline bool nowe_serwery_wine()
{
    std::vector<std::string> serwery{"/tmp/.wine-" + std::to_string(getuid())};
    const char* prefiks = std::getenv("WINEPREFIX");
    std::ifstream nazwa(std::string(prefiks != nullptr ? prefiks : "") + "/wineserver");
    std::string katalog;
    if (nazwa >> katalog)
        serwery.push_back("/tmp/" + katalog);
    return std::all_of(serwery.begin(), serwery.end(), [](const std::string& serwer) {
        mkdir(serwer.c_str(), 0700);
        return mount("tmpfs", serwer.c_str(), "tmpfs", 0, "mode=0700") == 0;
    });
}

// Enters a mount namespace of the calling process's own. Root has the right to; an ordinary user
// gets it inside a user namespace that maps only itself, so that the program it then starts runs
// as that same user, without the namespace's rights.
inline bool wlasne_montowanie()
{
    if (geteuid() == 0)
        return unshare(CLONE_NEWNS) == 0;
    const std::string uzytkownik = std::to_string(geteuid());
    const std::string grupa = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    auto wpisz = [](const char* plik, const std::string& tresc) {
        std::ofstream wyjscie(plik);
        wyjscie << tresc;
        return static_cast<bool>(wyjscie.flush());
    };
    return wpisz("/proc/self/uid_map", uzytkownik + " " + uzytkownik + " 1") &&
           wpisz("/proc/self/setgroups", "deny") && wpisz("/proc/self/gid_map", grupa + " " + grupa + " 1");
}

// Enters a mount namespace of the calling process's own whose mounts stay there: "" then, or why
// not.
inline std::string prywatne_montowanie()
{
    if (!wlasne_montowanie())
        return std::string("no mount namespace of its own here (") + std::strerror(errno) +
               "): root has one; an ordinary user needs a user namespace, which the kernel refuses in a "
               "chroot and where they are switched off";
    // Only a mount point can be made private: / is none in a chroot.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "/ is not a mount point here (a chroot?), so its mounts cannot be kept private";
    return "";
}

// Gives the calling process, under Wine, fresh server folders in a mount namespace of its own, so
// that the wineserver it starts serves its runs alone: "" then, or why not.
inline std::string wlasny_serwer_wine()
{
    if (std::string powod = prywatne_montowanie(); !powod.empty())
        return powod;
    return nowe_serwery_wine() ? "" : "cannot give Wine fresh server folders";
}

// The shell command that starts a wineserver of the run's own through the given command and waits
// until it takes connections, its socket in one of the folders nowe_serwery_wine() emptied.
inline std::string start_serwera_wine(const std::string& przez)
{
    return przez + " wineserver -f -p </dev/null >/dev/null 2>&1 & for i in $(seq 1000); do ls "
                   "/tmp/.wine-$(id -u)/server-*/socket "
                   "\"/tmp/$(cat \"$WINEPREFIX/wineserver\" 2>/dev/null)\"/server-*/socket 2>/dev/null | "
                   "grep -q . && break; "
                   "sleep 0.01; done; ";
}

// Mounts, in a mount namespace of the calling process's own, a tmpfs of the given size on the
// working folder and writes the data file on it. Under Wine the file is opened by wineserver, so
// the run gets a server of its own, in the same namespace. False when this machine does not
// allow it: "" then, or why not.
inline std::string maly_dysk(const Katalog& k, size_t bajty, const std::string& tresc)
{
    if (std::string powod = prywatne_montowanie(); !powod.empty())
        return powod;
    const std::string rozmiar = "size=" + std::to_string(bajty) + ",mode=0755";
    if (mount("tmpfs", k.praca().c_str(), "tmpfs", 0, rozmiar.c_str()) != 0)
        return "cannot mount a tmpfs on the working folder";
    if (pod_wine() && !nowe_serwery_wine())
        return "cannot give Wine fresh server folders";
    if (tresc.empty())
        return "";
    const int fd = open(k.plik().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool zapisany =
        fd >= 0 && write(fd, tresc.data(), tresc.size()) == static_cast<ssize_t>(tresc.size());
    return close(fd) == 0 && zapisany ? "" : "cannot write the data file on the small disk";
}

// Whether this machine lets a test mount a small disk, tried once in a child of its own: "" then,
// or why not.
inline std::string mozna_maly_dysk()
{
    static const std::string powod = [] {
        const Katalog k;
        int rura[2];
        if (pipe2(rura, O_CLOEXEC) != 0)
            std::abort();
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string dlaczego = maly_dysk(k, 4096, "");
            // A reason cut short still says that the disk cannot be had; the exit status says nothing.
            const bool napisany = write(rura[1], dlaczego.data(), dlaczego.size()) >= 0;
            _exit(napisany ? 0 : 1);
        }
        close(rura[1]);
        std::string dlaczego;
        char bufor[256];
        for (ssize_t ile = 0; (ile = read(rura[0], bufor, sizeof bufor)) > 0;)
            dlaczego.append(bufor, static_cast<size_t>(ile));
        close(rura[0]);
        waitpid(pid, nullptr, 0);
        return dlaczego;
    }();
    return powod;
}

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
        const std::string serwer = pod_wine() ? "wineserver -p </dev/null >/dev/null 2>&1; " : "";
        const std::string stop = pod_wine() ? "; wineserver -k </dev/null >/dev/null 2>&1" : "";
        polecenie = serwer + wywolanie + "; s=$?; cp " + NAZWA_PLIKU + " '" + po_malym_dysku(k).string() +
                    "' 2>/dev/null" + stop + "; exit $s";
    } else if (!opcje.serwer_wine.empty()) {
        polecenie = start_serwera_wine(opcje.serwer_wine) + wywolanie +
                    "; s=$?; wineserver -k </dev/null >/dev/null 2>&1; wait; exit $s";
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
