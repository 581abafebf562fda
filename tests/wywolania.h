// The calls the program (or its C++ library) makes on the data file, its descriptors or its folder,
// one row each: the one list that the preloaded faults (tests/zaklocenia.cpp) hook and count, the
// sweep fails in turn and the census matches to a system-call trace. A call the program gains is a
// row here; the preload names any symbol of a row it has no hook for, and the census any call made
// on the file that no row shows. A call an append makes is also a line of the benchmark's list,
// bench/wywolania_wpisu.txt, which names its rows here; WywolaniaWpisu (tests/awarie_wywolania_wpisu.cpp)
// holds the two to each other and to the calls of this build's own program, in the quick suites.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace wywolania {

// What a call is made on, as the preload tells it: the data file by its name or by a descriptor
// open for reading or for writing, a folder, or everything (sync); inny is all else, never counted.
enum class Cel : unsigned char { inny, plik, plik_do_odczytu, plik_do_zapisu, folder, kazdy };

// How a failed call answers, as the C library's does.
enum class Zwraca : unsigned char {
    blad_w_errno, // errno set, and -1, a null pointer or no items written, as its type has it
    kod_bledu,    // the error number itself, errno untouched (posix_fadvise, posix_fallocate)
    nic,          // it cannot fail (sync): counted, so that the calls after it are failed in turn
};

// How many system calls one call makes.
enum class Slad : unsigned char { jedno, wiele };

struct Wywolanie {
    const char* nazwa;                // the name it is counted, listed and failed by
    Cel cel;                          // a row plik counts the file by name and by either descriptor
    std::vector<const char*> symbole; // the C library's names for it, each hooked: the 64-bit
                                      // offset and time ones beside the plain
    // The system calls a trace shows for it, one list for every build: x86_64's as strace names them
    // (the census, Spis, on the native, libc++, size and .deb builds; WywolaniaWpisu for an append's
    // on the native build), arm64's and armhf's as qemu's QEMU_STRACE names them (Spis on
    // awarie_arm64 and awarie_armhf). A name only one of them makes (readlinkat, _llseek, the 64-bit
    // stats and truncates) is there for that build.
    std::vector<const char*> w_sladzie;
    Slad slad = Slad::jedno;
    // The ways it fails beside once and from then on: polowa, a write having put half its bytes
    // in the file; zero, a read finding the end of a file cut short meanwhile.
    std::vector<std::string> inne_sposoby = {};
    Zwraca zwraca = Zwraca::blad_w_errno;
};

inline const std::vector<Wywolanie>& wszystkie()
{
    static const std::vector<const char*> OTWARCIA = {"open", "open64", "openat", "openat64"};
    static const std::vector<const char*> OTWARCIA_W_SLADZIE = {"openat", "open"};
    static const std::vector<const char*> OPISY_W_SLADZIE = {"fstat", "newfstatat", "statx", "fstat64",
                                                             "fstatat64"};
    static const std::vector<Wywolanie> WSZYSTKIE = {
        {"open", Cel::plik, OTWARCIA, OTWARCIA_W_SLADZIE},
        {"open_folderu", Cel::folder, OTWARCIA, OTWARCIA_W_SLADZIE},
        // glibc seeks to the end of a file it opens for appending.
        {"fopen", Cel::plik, {"fopen", "fopen64"}, {"openat", "open", "lseek", "_llseek"}, Slad::wiele},
        {"flock", Cel::plik, {"flock"}, {"flock"}},
        {"fstat", Cel::plik, {"fstat", "fstat64", "__fstat64_time64"}, OPISY_W_SLADZIE},
        {"stat", Cel::plik, {"stat", "stat64", "__stat64_time64"}, OPISY_W_SLADZIE},
        {"pread", Cel::plik, {"pread", "pread64"}, {"pread64"}, Slad::jedno, {"zero"}},
        {"read", Cel::plik, {"read"}, {"read"}},
        {"lseek", Cel::plik, {"lseek", "lseek64", "fseek", "fseeko", "fseeko64"}, {"lseek", "_llseek"}},
        {"write", Cel::plik_do_zapisu, {"write", "writev"}, {"write", "writev"}, Slad::jedno, {"polowa"}},
        // libc++ hands a record to the C library, which looks at the file before its first write and
        // may hold the bytes for a later one.
        {"fwrite",
         Cel::plik_do_zapisu,
         {"fwrite"},
         {"write", "fstat", "newfstatat", "statx", "fstat64"},
         Slad::wiele,
         {"polowa"}},
        // NFS or a full quota may report a failed write only at its close.
        {"fclose", Cel::plik_do_zapisu, {"fclose"}, {"close"}},
        {"fclose_odczytu", Cel::plik_do_odczytu, {"fclose"}, {"close"}},
        {"close", Cel::plik, {"close"}, {"close"}},
        {"close_folderu", Cel::folder, {"close"}, {"close"}},
        {"fdatasync", Cel::plik, {"fdatasync"}, {"fdatasync"}},
        {"fsync", Cel::plik, {"fsync"}, {"fsync"}},
        {"fsync_folderu", Cel::folder, {"fsync"}, {"fsync"}},
        // It flushes every file, so it names none.
        {"sync", Cel::kazdy, {"sync"}, {}, Slad::jedno, {}, Zwraca::nic},
        // The working folder, then a readlink of each part of the path; 64-bit ARM has no readlink.
        {"realpath", Cel::plik, {"realpath"}, {"getcwd", "readlink", "readlinkat"}, Slad::wiele},
        {"truncate", Cel::plik, {"truncate", "truncate64"}, {"truncate", "truncate64"}},
        {"ftruncate", Cel::plik, {"ftruncate", "ftruncate64"}, {"ftruncate", "ftruncate64"}},
    };
    return WSZYSTKIE;
}

// The row of a counted name; nullptr for a name no row has.
inline const Wywolanie* o_nazwie(const std::string& nazwa)
{
    const auto w = std::find_if(wszystkie().begin(), wszystkie().end(),
                                [&nazwa](const Wywolanie& wiersz) { return nazwa == wiersz.nazwa; });
    return w == wszystkie().end() ? nullptr : &*w;
}

inline bool jest_wsrod(const std::vector<const char*>& nazwy, const char* nazwa)
{
    return std::any_of(nazwy.begin(), nazwy.end(),
                       [nazwa](const char* n) { return std::strcmp(n, nazwa) == 0; });
}

} // namespace wywolania
