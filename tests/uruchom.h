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
#include <iterator>
#include <linux/capability.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
    int status = -1;     // exit status, or -1 when the program did not exit on its own
    long pamiec_kib = 0; // the child's peak resident memory
};

struct Opcje {
    std::optional<rlim_t> limit_pliku; // RLIMIT_FSIZE of the child; SIGXFSZ as a user's shell leaves it
    // Permission bits hold for the child: run as root, it loses the capabilities that bypass them,
    // so the file's owner bits apply, and the program stays reachable wherever the build tree is.
    bool zwykle_uprawnienia = false;
    std::string argumenty;         // command-line arguments, as the shell splits them
    std::optional<mode_t> maska;   // the umask the child starts with, as a user's shell sets it
    std::string potem;             // a shell command run after the program, on the same stdin
    std::chrono::seconds czas{60}; // killed after this long: a hang fails the case
};

// Starts the program in k.praca() with the given descriptors as its stdin and
// stdout; gives its pid.
inline pid_t start(const Katalog& k, int wejscie_fd, int wyjscie_fd, const Opcje& opcje = {})
{
    const std::string polecenie = opcje.potem.empty()
                                      ? "exec " + program() + " " + opcje.argumenty
                                      : program() + " " + opcje.argumenty + "; " + opcje.potem;
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (chdir(k.praca().c_str()) != 0)
        _exit(127);
    dup2(wejscie_fd, STDIN_FILENO);
    dup2(wyjscie_fd, STDOUT_FILENO);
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

// The exit status, or -1 when killed; the child's peak memory goes to *pamiec_kib.
inline int czekaj(pid_t pid, std::chrono::seconds czas, long* pamiec_kib = nullptr)
{
    const auto koniec = std::chrono::steady_clock::now() + czas;
    int stan = 0;
    bool zabity = false;
    rusage zuzycie{};
    while (wait4(pid, &stan, WNOHANG, &zuzycie) == 0) {
        if (std::chrono::steady_clock::now() > koniec) {
            kill(pid, SIGKILL);
            wait4(pid, &stan, 0, &zuzycie);
            zabity = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pamiec_kib != nullptr)
        *pamiec_kib = zuzycie.ru_maxrss;
    return !zabity && WIFEXITED(stan) ? WEXITSTATUS(stan) : -1;
}

// Stdin comes from a file, stdout goes through a pipe (no file size limit applies to it).
inline Wynik uruchom(const Katalog& k, const std::string& wejscie, const Opcje& opcje = {})
{
    const fs::path plik_wejscia = k.sciezka / "wejscie";
    zapisz(plik_wejscia, wejscie);
    const int wejscie_fd = open(plik_wejscia.c_str(), O_RDONLY | O_CLOEXEC);
    int rura[2];
    if (pipe2(rura, O_CLOEXEC) != 0)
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
    wynik.status = czekaj(pid, opcje.czas, &wynik.pamiec_kib);
    czytelnik.join();
    close(rura[0]);
    return wynik;
}
