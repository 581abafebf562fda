// Nothing a suite starts outlives it, however the suite ends: its last test, a signal (Ctrl+C, a
// runner's TERM, a closed terminal's HUP, even KILL), or an assertion's abort. A run is a process
// group of its own (see start in uruchom.h), and a server that Wine or a test starts may be a
// session of its own, so neither a signal to the suite's group nor the end of its terminal reaches
// them. So each suite has a watcher: a process forked at its first working folder, which the
// suite tells of each folder it makes and removes, through a pipe that only the suite holds. Every
// process the suite starts carries the suite's mark in its environment. When the pipe closes, the
// suite has ended: the watcher kills every process with the mark and removes the folders still
// there, then ends. On a signal or an abort the suite waits for it before it dies, so that the
// shell or runner that sees it end finds nothing left; after a KILL the watcher cleans up alone.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sprzatanie {

// The mark, NAME=<the suite's pid>, in the environment of everything the suite starts.
constexpr const char* ZNAK = "KSIAZKA_ZESTAW";

// The watcher's name (/proc/<pid>/comm). A suite started by another suite carries the other's mark,
// and so does its watcher, forked before the suite set its own: the other's sweep spares it, so that
// it still cleans up after the suite that sweep kills.
constexpr const char* NAZWA_STRAZNIKA = "zestaw-straznik"; // at most 15 bytes, as comm holds

// What ends a suite early and can be caught: the suite waits for its watcher, then dies of it.
constexpr int SYGNALY_KONCA[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT};

// How often, and how long apart, the watcher looks for marked processes left: a process killed
// between a fork and the look may have started another.
constexpr int RUNDY_ZABIJANIA = 200;
constexpr std::chrono::milliseconds MIEDZY_RUNDAMI{5};

// The mark of the suite of the given pid, as NAME=value.
inline std::string znak_zestawu(pid_t zestaw) { return std::string(ZNAK) + "=" + std::to_string(zestaw); }

// Whether a process's environment, as /proc shows it, holds the given NAME=value.
inline bool ma_znak(const std::filesystem::path& proces, const std::string& znak)
{
    const int fd = open((proces / "environ").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string otoczenie(1, '\0');
    char bufor[4096];
    for (ssize_t ile = 0; (ile = read(fd, bufor, sizeof bufor)) > 0;)
        otoczenie.append(bufor, static_cast<size_t>(ile));
    close(fd);
    // Each variable ends in a NUL; the last one's is added should the process have dropped it.
    otoczenie += '\0';
    return otoczenie.find('\0' + znak + '\0') != std::string::npos;
}

// The running processes that carry the mark, watchers apart (a zombie shows no environment). The
// watcher must not end by an exception before its work is done, so every error is a code.
inline std::vector<pid_t> oznaczone(const std::string& znak)
{
    std::vector<pid_t> wynik;
    std::error_code blad;
    for (std::filesystem::directory_iterator proces("/proc", blad), koniec; !blad && proces != koniec;
         proces.increment(blad)) {
        const std::filesystem::path& sciezka = proces->path();
        const std::string nazwa = sciezka.filename().string();
        if (nazwa.find_first_not_of("0123456789") != std::string::npos || !ma_znak(sciezka, znak))
            continue;
        std::ifstream opis(sciezka / "comm");
        std::string nazwa_procesu;
        if (!std::getline(opis, nazwa_procesu) || nazwa_procesu != NAZWA_STRAZNIKA)
            wynik.push_back(static_cast<pid_t>(std::stol(nazwa)));
    }
    return wynik;
}

// Kills every process that carries the mark, until none is left.
inline void zabij_oznaczone(const std::string& znak)
{
    for (int runda = 0; runda < RUNDY_ZABIJANIA; ++runda) {
        bool byly = false;
        for (const pid_t pid : oznaczone(znak))
            byly = kill(pid, SIGKILL) == 0 || byly;
        if (!byly)
            break;
        std::this_thread::sleep_for(MIEDZY_RUNDAMI);
    }
}

// The watcher's life: the folders the suite reports, one a line, "+path" made and "-path" removed,
// until the pipe's end; then what is left goes.
[[noreturn]] inline void pilnuj(int rura, const std::string& znak)
{
    std::set<std::string> katalogi;
    std::string wiersze;
    char bufor[4096];
    for (;;) {
        const ssize_t ile = read(rura, bufor, sizeof bufor);
        if (ile < 0 && errno == EINTR)
            continue;
        if (ile <= 0)
            break;
        wiersze.append(bufor, static_cast<size_t>(ile));
        for (size_t koniec = 0; (koniec = wiersze.find('\n')) != std::string::npos;
             wiersze.erase(0, koniec + 1)) {
            const std::string sciezka = wiersze.substr(1, koniec - 1);
            if (wiersze[0] == '+')
                katalogi.insert(sciezka);
            else
                katalogi.erase(sciezka);
        }
    }
    zabij_oznaczone(znak);
    for (const std::string& katalog : katalogi) {
        std::error_code blad;
        std::filesystem::remove_all(katalog, blad);
    }
    _exit(0);
}

// The suite's end of the pipe, and its watcher.
inline int do_straznika = -1;
inline pid_t straznik = -1;

// Closes the pipe and waits until the watcher has cleaned up; only calls safe in a signal handler.
inline void czekaj_na_straznika()
{
    if (do_straznika >= 0) {
        close(do_straznika);
        do_straznika = -1;
    }
    if (straznik > 0)
        while (waitpid(straznik, nullptr, 0) < 0 && errno == EINTR) {
        }
    straznik = -1;
}

inline void przy_sygnale(int sygnal)
{
    czekaj_na_straznika();
    signal(sygnal, SIG_DFL);
    raise(sygnal);
}

// Starts the watcher, once per suite.
inline void uruchom_straznika()
{
    if (straznik > 0)
        return;
    int rura[2];
    if (pipe2(rura, O_CLOEXEC) != 0)
        std::abort();
    const std::string znak = znak_zestawu(getpid());
    const pid_t pid = fork();
    if (pid < 0)
        std::abort();
    if (pid == 0) {
        // A group of its own, and deaf to the signals that end the suite, so that what ends the suite
        // or its whole group (Ctrl+C reaches all of it) leaves the watcher to clean up.
        setpgid(0, 0);
        prctl(PR_SET_NAME, NAZWA_STRAZNIKA);
        for (const int sygnal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE})
            signal(sygnal, SIG_IGN);
        // Only the pipe stays open, and stderr, which a runner reads until it closes: the runner
        // that waits for the suite's output waits for the cleanup too.
        const int nic = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nic < 0 || dup2(nic, STDIN_FILENO) < 0 || dup2(nic, STDOUT_FILENO) < 0)
            _exit(1);
        const int koniec = rura[0];
        close_range(STDERR_FILENO + 1, static_cast<unsigned>(koniec) - 1, 0);
        close_range(static_cast<unsigned>(koniec) + 1, ~0U, 0);
        pilnuj(koniec, znak);
    }
    close(rura[0]);
    do_straznika = rura[1];
    straznik = pid;
    setenv(ZNAK, std::to_string(getpid()).c_str(), 1);
    std::atexit(czekaj_na_straznika);
    struct sigaction obsluga = {};
    obsluga.sa_handler = przy_sygnale;
    sigemptyset(&obsluga.sa_mask);
    for (const int sygnal : SYGNALY_KONCA)
        sigaction(sygnal, &obsluga, nullptr);
}

// Tells the watcher of a folder made ('+') or removed ('-'). A line shorter than a pipe's atomic
// write cannot be torn by another.
inline void zglos(char co, const std::filesystem::path& katalog)
{
    uruchom_straznika();
    const std::string wiersz = co + katalog.string() + "\n";
    if (write(do_straznika, wiersz.data(), wiersz.size()) != static_cast<ssize_t>(wiersz.size()))
        std::abort();
}

} // namespace sprzatanie
