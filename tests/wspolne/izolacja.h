// A run's world of its own, where a row needs one: a mount namespace of its own (inside a user
// namespace for an ordinary user), a small disk that fills up on the working folder, and under Wine
// fresh server folders, so that a wineserver the run starts serves it alone.
#pragma once

#include "katalog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Why a run cannot have a wineserver of its own: its command does not go through scripts/wine.sh,
// which starts and ends that server with the settings of every other.
inline const char* const BEZ_WINE_SH = "the program's command does not run it by scripts/wine.sh's uruchom";

// Gives the calling process, under Wine, fresh server folders in a mount namespace of its own, so
// that the wineserver it starts serves its runs alone: "" then, or why not.
inline std::string wlasny_serwer_wine()
{
    if (wine_sh().empty())
        return BEZ_WINE_SH;
    if (std::string powod = prywatne_montowanie(); !powod.empty())
        return powod;
    return nowe_serwery_wine() ? "" : "cannot give Wine fresh server folders";
}

// The shell commands that start the run's own wineserver, through the given command (strace with its
// injections) or none, once it takes connections in the folders nowe_serwery_wine() emptied, and that
// end it: scripts/wine.sh's serwer and koniec.
inline std::string start_serwera_wine(const std::string& przez = "")
{
    return wine_sh() + " serwer " + przez + "; ";
}
inline std::string koniec_serwera_wine() { return "; " + wine_sh() + " koniec"; }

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
    if (pod_wine() && wine_sh().empty())
        return BEZ_WINE_SH;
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
