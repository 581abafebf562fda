// Runs the address book from outside: a fresh working directory, given bytes on
// stdin, stdout and the data file read back whole, the exit status.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/capability.h>
#include <optional>
#include <poll.h>
#include <string>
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

// The program under test, as a shell command: KSIAZKA_PROGRAM (for example
// "wine build/ksiazka_adresowa.exe"), or the executable this build made.
inline std::string program()
{
    const char* z_otoczenia = std::getenv("KSIAZKA_PROGRAM");
    if (z_otoczenia != nullptr && *z_otoczenia != '\0')
        return z_otoczenia;
    return std::string("'") + KSIAZKA_DOMYSLNY_PROGRAM + "'";
}

// A build for Windows writes CR LF wherever the Linux build writes LF.
inline bool koniec_crlf()
{
    const char* z_otoczenia = std::getenv("KSIAZKA_KONIEC_LINII");
    return z_otoczenia != nullptr && std::string(z_otoczenia) == "crlf";
}

// CR LF line ends mean the Windows build, run under Wine.
inline bool windows() { return koniec_crlf(); }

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

// A scratch directory, removed with everything in it.
struct Katalog {
    fs::path sciezka;
    Katalog()
    {
        std::string wzor = (fs::temp_directory_path() / "ksiazka-XXXXXX").string();
        if (mkdtemp(wzor.data()) == nullptr)
            std::abort();
        sciezka = wzor;
        fs::create_directory(sciezka / "praca");
    }
    ~Katalog()
    {
        std::error_code blad;
        fs::remove_all(sciezka, blad);
    }
    Katalog(const Katalog&) = delete;
    Katalog& operator=(const Katalog&) = delete;
    fs::path praca() const { return sciezka / "praca"; }
    fs::path plik() const { return praca() / "ksiazkaadresowa.txt"; }
};

struct Wynik {
    std::string wyjscie;
    int status = -1; // exit status, or -1 when the program did not exit on its own
};

struct Opcje {
    std::optional<rlim_t> limit_pliku; // RLIMIT_FSIZE of the child; SIGXFSZ as a user's shell leaves it
    // Permission bits hold for the child: run as root, it loses the capabilities that bypass them,
    // so the file's owner bits apply, and the program stays reachable wherever the build tree is.
    bool zwykle_uprawnienia = false;
    std::string argumenty;              // command-line arguments, as the shell splits them
    std::optional<mode_t> maska;        // the umask the child starts with, as a user's shell sets it
    std::string potem;                  // a shell command run after the program, on the same stdin
    std::chrono::seconds czas{60};      // killed after this long: a hang fails the case
    std::vector<std::string> otoczenie; // NAME=value set for the child only
    fs::path bledy;                     // where the child's stderr goes, when not the test's own
    bool terminal = false;              // stdout is a terminal instead of a pipe
    // The working folder is a filesystem of this many bytes that fills up, holding a data file
    // with the given bytes; see maly_dysk() below.
    std::optional<size_t> maly_dysk;
    std::string na_dysku;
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
    for (const std::string& serwer : serwery) {
        mkdir(serwer.c_str(), 0700);
        if (mount("tmpfs", serwer.c_str(), "tmpfs", 0, "mode=0700") != 0)
            return false;
    }
    return true;
}

// Mounts, in a mount namespace of the calling process's own, a tmpfs of the given size on the
// working folder and writes the data file on it. Under Wine the file is opened by wineserver, so
// the run gets a server of its own, in the same namespace. False when this machine does not
// allow it (not root, no namespaces).
inline bool maly_dysk(const Katalog& k, size_t bajty, const std::string& tresc)
{
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const std::string rozmiar = "size=" + std::to_string(bajty) + ",mode=0755";
    if (mount("tmpfs", k.praca().c_str(), "tmpfs", 0, rozmiar.c_str()) != 0)
        return false;
    if (windows() && !nowe_serwery_wine())
        return false;
    if (tresc.empty())
        return true;
    const int fd = open((k.praca() / "ksiazkaadresowa.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool zapisany =
        fd >= 0 && write(fd, tresc.data(), tresc.size()) == static_cast<ssize_t>(tresc.size());
    return close(fd) == 0 && zapisany;
}

// Whether this machine lets a test mount a small disk: tried once, in a child of its own.
inline bool mozna_maly_dysk()
{
    static const bool mozna = [] {
        const Katalog k;
        const pid_t pid = fork();
        if (pid == 0)
            _exit(maly_dysk(k, 4096, "") ? 0 : 1);
        int stan = 0;
        waitpid(pid, &stan, 0);
        return WIFEXITED(stan) && WEXITSTATUS(stan) == 0;
    }();
    return mozna;
}

// Starts the program in k.praca() with the given descriptors as its stdin and
// stdout; gives its pid.
inline pid_t start(const Katalog& k, int wejscie_fd, int wyjscie_fd, const Opcje& opcje = {})
{
    const std::string wywolanie = program() + " " + opcje.argumenty;
    std::string polecenie = "exec " + wywolanie;
    if (!opcje.potem.empty())
        polecenie = wywolanie + "; " + opcje.potem;
    if (opcje.maly_dysk) {
        // The copy is taken before the disk goes; a server started here stops with the run.
        const std::string serwer = windows() ? "wineserver -p </dev/null >/dev/null 2>&1; " : "";
        const std::string stop = windows() ? "; wineserver -k </dev/null >/dev/null 2>&1" : "";
        polecenie = serwer + wywolanie + "; s=$?; cp ksiazkaadresowa.txt '" + po_malym_dysku(k).string() +
                    "' 2>/dev/null" + stop + "; exit $s";
    }
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (opcje.maly_dysk && !maly_dysk(k, *opcje.maly_dysk, opcje.na_dysku))
        _exit(125);
    if (chdir(k.praca().c_str()) != 0)
        _exit(127);
    dup2(wejscie_fd, STDIN_FILENO);
    dup2(wyjscie_fd, STDOUT_FILENO);
    if (!opcje.bledy.empty()) {
        const int bledy_fd = open(opcje.bledy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(bledy_fd, STDERR_FILENO);
    }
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

// Starts the program reading from a pipe, its output discarded; gives its pid, and in *pisarz
// the pipe's end to type into.
inline pid_t start_z_rury(const Katalog& k, int* pisarz)
{
    int rura[2];
    if (pipe2(rura, O_CLOEXEC) != 0)
        std::abort();
    const int wyjscie_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = start(k, rura[0], wyjscie_fd);
    close(rura[0]);
    close(wyjscie_fd);
    *pisarz = rura[1];
    return pid;
}

// The exit status, or -1 when killed.
inline int czekaj(pid_t pid, std::chrono::seconds czas)
{
    const auto koniec = std::chrono::steady_clock::now() + czas;
    int stan = 0;
    bool zabity = false;
    while (waitpid(pid, &stan, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > koniec) {
            kill(pid, SIGKILL);
            waitpid(pid, &stan, 0);
            zabity = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !zabity && WIFEXITED(stan) ? WEXITSTATUS(stan) : -1;
}

// A terminal for stdout, as a person has it, in raw mode so that its bytes arrive as written:
// [0] the side the test reads, [1] the program's.
inline bool terminal(int strony[2])
{
    strony[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (strony[0] < 0 || grantpt(strony[0]) != 0 || unlockpt(strony[0]) != 0)
        return false;
    strony[1] = open(ptsname(strony[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tryb{};
    if (strony[1] < 0 || tcgetattr(strony[1], &tryb) != 0)
        return false;
    cfmakeraw(&tryb);
    return tcsetattr(strony[1], TCSANOW, &tryb) == 0;
}

// Stdin comes from a file, stdout goes through a pipe (no file size limit applies to it), or a
// terminal when asked for; a terminal reports EIO once the program's side is closed.
inline Wynik uruchom(const Katalog& k, const std::string& wejscie, const Opcje& opcje = {})
{
    const fs::path plik_wejscia = k.sciezka / "wejscie";
    zapisz(plik_wejscia, wejscie);
    const int wejscie_fd = open(plik_wejscia.c_str(), O_RDONLY | O_CLOEXEC);
    int rura[2];
    if (opcje.terminal ? !terminal(rura) : pipe2(rura, O_CLOEXEC) != 0)
        std::abort();
    const pid_t pid = start(k, wejscie_fd, rura[1], opcje);
    close(wejscie_fd);
    close(rura[1]);
    Wynik wynik;
    std::thread czytelnik([&wynik, fd = rura[0]] {
        char bufor[65536];
        ssize_t ile = 0;
        while ((ile = read(fd, bufor, sizeof bufor)) > 0 || (ile < 0 && errno == EINTR))
            wynik.wyjscie.append(bufor, static_cast<size_t>(std::max<ssize_t>(ile, 0)));
    });
    wynik.status = czekaj(pid, opcje.czas);
    czytelnik.join();
    close(rura[0]);
    return wynik;
}

// Runs the program on a pipe, types the replies, and once the output has grown to the given
// length (the program then waits for its next reply) looks at the live process; then types
// "4" and waits for it. For what only a running process shows, in /proc.
inline Wynik uruchom_i_podejrzyj(const Katalog& k, const std::string& wejscie, size_t dlugosc_wyjscia,
                                 const std::function<void(pid_t)>& podglad)
{
    int do_programu[2];
    int z_programu[2];
    if (pipe2(do_programu, O_CLOEXEC) != 0 || pipe2(z_programu, O_CLOEXEC) != 0)
        std::abort();
    const pid_t pid = start(k, do_programu[0], z_programu[1]);
    close(do_programu[0]);
    close(z_programu[1]);
    signal(SIGPIPE, SIG_IGN);
    Wynik wynik;
    const bool wpisane =
        write(do_programu[1], wejscie.data(), wejscie.size()) == static_cast<ssize_t>(wejscie.size());
    char bufor[65536];
    ssize_t ile = 0;
    // A program that stops short of the expected output is given a minute, then looked at anyway.
    pollfd czeka{z_programu[0], POLLIN, 0};
    while (wpisane && wynik.wyjscie.size() < dlugosc_wyjscia && poll(&czeka, 1, 60000) > 0 &&
           (ile = read(z_programu[0], bufor, sizeof bufor)) > 0)
        wynik.wyjscie.append(bufor, static_cast<size_t>(ile));
    if (wynik.wyjscie.size() == dlugosc_wyjscia)
        podglad(pid);
    const std::string koniec = "4\n";
    (void)!write(do_programu[1], koniec.data(), koniec.size());
    close(do_programu[1]);
    while ((ile = read(z_programu[0], bufor, sizeof bufor)) > 0)
        wynik.wyjscie.append(bufor, static_cast<size_t>(ile));
    close(z_programu[0]);
    wynik.status = czekaj(pid, std::chrono::seconds(60));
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
