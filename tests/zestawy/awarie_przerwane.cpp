// A suite ended early leaves nothing behind: no run of the program, no working folder. This
// program starts one row of its own as another suite would be started, with a program that never
// ends in place of the address book, ends that suite as a user or a runner would, and then looks
// for what is left of it.

#include "awarie.h"

#include <cstdint>
#include <sstream>
#include <sys/syscall.h>

namespace {

using namespace awarie;

// How a suite is ended, and the shape of the run it leaves hanging.
struct Przerwanie {
    std::string nazwa;
    int sygnal;          // sent to the suite's whole group, as a terminal's Ctrl+C reaches it
    std::string program; // what the row runs instead of the program, given the file it makes once started
    enum class Gdzie : std::uint8_t { linux, strace, wine } gdzie = Gdzie::linux; // what the run needs
};

KSIAZKA_WIERSZ(Przerwanie)

// The row the ended suite runs: one the program's output fills, which waits for it to end.
constexpr const char* WIERSZ =
    "Ksiazka/DuzeKsiazki.LastRecordIsCompletedAcrossPieces/duza_imie_w_drugim_kawalku";

// A program that spins, with a sleeping child in its group: the run neither ends nor hangs.
const std::string KRECI = "sleep 3600 & : > \"$GOTOWE\"; while :; do :; done";

// The shell command that runs `KRECI`, for a row's program.
std::string w_powloce(const std::string& przed = "") { return przed + "sh -c '" + KRECI + "'"; }

std::vector<Przerwanie> przerwania()
{
    const std::string w_sesji = "setsid sleep 3600 & " + KRECI;
    return {
        {"term", SIGTERM, w_powloce()},
        {"ctrl_c", SIGINT, w_powloce()},
        {"hup_terminala", SIGHUP, w_powloce()},
        {"asercja", SIGABRT, w_powloce()},
        {"quit", SIGQUIT, w_powloce()},
        // Nothing of the suite's own runs after a KILL: what it started is left to the watcher.
        {"kill", SIGKILL, w_powloce()},
        // The run's processes traced by strace, which a run's death would leave detached and running.
        {"pod_strace", SIGTERM, w_powloce(pod_strace("-o /dev/null ")), Przerwanie::Gdzie::strace},
        // A process of the run in a session of its own, out of the run's group, as Wine's server is.
        {"sesja_poza_grupa", SIGTERM, "sh -c '" + w_sesji + "'"},
        // The .exe's run: Wine's processes, cmd.exe among them spinning, once it has made the file
        // (Wine shows the Unix root as drive Z:).
        {"pod_wine", SIGTERM,
         pod_wine_bez_programu() + "cmd /c 'type nul > Z:%GOTOWE% & for /l %i in (0,0,1) do @rem'",
         Przerwanie::Gdzie::wine},
    };
}

// The processes that carry the given suite's mark, each with its command line.
std::vector<std::string> oznaczone(pid_t zestaw)
{
    std::vector<std::string> wynik;
    for (const pid_t pid : sprzatanie::oznaczone(sprzatanie::znak_zestawu(zestaw))) {
        std::string polecenie = czytaj("/proc/" + std::to_string(pid) + "/cmdline");
        std::replace(polecenie.begin(), polecenie.end(), '\0', ' ');
        wynik.push_back(std::to_string(pid) + ": " + polecenie);
    }
    return wynik;
}

// The suite's watcher: its child that carries no mark of the suite's (it was forked before the mark
// was set), or -1.
pid_t straznik_zestawu(pid_t zestaw)
{
    const std::string znak = sprzatanie::znak_zestawu(zestaw);
    std::error_code blad;
    for (const auto& wpis : fs::directory_iterator("/proc", blad)) {
        if (wpis.path().filename().string().find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::istringstream stat(czytaj(wpis.path() / "stat"));
        std::string pole;
        long rodzic = 0;
        // After the name: the state, then the parent.
        if (!std::getline(stat, pole, ')') || !(stat >> pole >> rodzic) || rodzic != zestaw)
            continue;
        if (!sprzatanie::ma_znak(wpis.path(), znak))
            return static_cast<pid_t>(std::stol(wpis.path().filename().string()));
    }
    return -1;
}

// Waits until the process has ended, within a run's time: true then. It need not be a child.
bool czekaj_na_koniec(pid_t pid)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd koniec{fd, POLLIN, 0};
    const bool skonczyl =
        poll(&koniec, 1, static_cast<int>(std::chrono::milliseconds(CZAS_PRZEBIEGU).count())) == 1;
    close(fd);
    return skonczyl;
}

class Przerwane : public testing::TestWithParam<Przerwanie> {};

TEST_P(Przerwane, NothingOfTheSuiteIsLeft)
{
    const Przerwanie& p = GetParam();
    if (p.gdzie == Przerwanie::Gdzie::wine && !pod_wine())
        GTEST_SKIP() << "the run under Wine is tried where the suites run the .exe";
    if (p.gdzie != Przerwanie::Gdzie::wine && !z_otoczenia("KSIAZKA_PROGRAM").empty())
        GTEST_SKIP() << "the suites' harness is the same for every build: tried on this build's own program";
    if (p.gdzie == Przerwanie::Gdzie::strace && strace().empty())
        GTEST_SKIP() << BEZ_STRACE;
    const Katalog k;
    const fs::path tmp = k.sciezka / "tmp";
    const fs::path gotowe = k.sciezka / "gotowe";
    fs::create_directory(tmp);
    int bledy[2];
    ASSERT_EQ(pipe2(bledy, O_CLOEXEC), 0);
    const pid_t zestaw = fork();
    ASSERT_GE(zestaw, 0);
    if (zestaw == 0) {
        // A group of its own, as a shell gives a command it starts.
        setpgid(0, 0);
        // An abort or a QUIT would leave a core file of the suite's in the test's folder.
        const rlimit bez_zrzutu{0, 0};
        setrlimit(RLIMIT_CORE, &bez_zrzutu);
        dup2(bledy[1], STDERR_FILENO);
        const int nic = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nic < 0 || dup2(nic, STDIN_FILENO) < 0 || dup2(nic, STDOUT_FILENO) < 0)
            _exit(126);
        setenv("KSIAZKA_PROGRAM", p.program.c_str(), 1);
        setenv("GOTOWE", gotowe.c_str(), 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        const std::string filtr = std::string("--gtest_filter=") + WIERSZ;
        execl("/proc/self/exe", "awarie", filtr.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(bledy[1]);
    const auto koniec = std::chrono::steady_clock::now() + CZAS_PRZEBIEGU;
    while (!fs::exists(gotowe) && !zakonczony(zestaw) && std::chrono::steady_clock::now() < koniec)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool uruchomiony = fs::exists(gotowe) && !zakonczony(zestaw);
    const pid_t straznik = straznik_zestawu(zestaw);
    // The run's program has started, so its folder is there: the suite is ended now.
    kill(-zestaw, uruchomiony ? p.sygnal : SIGKILL);
    int stan = 0;
    waitpid(zestaw, &stan, 0);
    // What it wrote, to say why, if its row did not start.
    std::string wypisane;
    char bufor[4096];
    fcntl(bledy[0], F_SETFL, O_NONBLOCK);
    for (ssize_t ile = 0; (ile = read(bledy[0], bufor, sizeof bufor)) > 0;)
        wypisane.append(bufor, static_cast<size_t>(ile));
    close(bledy[0]);
    ASSERT_TRUE(uruchomiony) << "the suite's row did not start its program; the suite wrote:\n" << wypisane;
    ASSERT_GT(straznik, 0) << "the suite has no watcher";
    EXPECT_TRUE(WIFSIGNALED(stan) && WTERMSIG(stan) == p.sygnal)
        << "the suite did not end of the signal, as its runner must see it; status " << stan;
    // A suite ended by a signal it can catch waits for its watcher; after a KILL the watcher works alone.
    EXPECT_TRUE(p.sygnal == SIGKILL || kill(straznik, 0) != 0) << "the suite ended before its watcher";
    ASSERT_TRUE(czekaj_na_koniec(straznik)) << "the suite's watcher did not end";
    EXPECT_EQ(oznaczone(zestaw), std::vector<std::string>{}) << "processes of the suite's runs are left";
    std::vector<std::string> pozostale;
    std::transform(fs::directory_iterator(tmp), fs::directory_iterator(), std::back_inserter(pozostale),
                   [](const fs::directory_entry& wpis) { return wpis.path().filename().string(); });
    EXPECT_EQ(pozostale, std::vector<std::string>{}) << "working folders of the suite are left";
}

INSTANTIATE_TEST_SUITE_P(Zestaw, Przerwane, testing::ValuesIn(przerwania()), NazwaWiersza());

} // namespace
