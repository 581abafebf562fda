// The calls the program (or its C++ library) makes on the data file, its descriptors or its folder,
// one row each: the one list that the preloaded faults (tests/zaklocenia/zaklocenia.cpp) hook and count, the
// sweep fails in turn and the census matches to a system-call trace. A call the program gains is a
// row here; the preload names any symbol of a row it has no hook for, and the census any call made
// on the file that no row shows. A call an append makes is also a line of the benchmark's list,
// bench/wywolania_wpisu.txt, which names its rows here; WywolaniaWpisu
// (tests/zestawy/awarie_wywolania_wpisu.cpp) holds the two to each other and to the calls of this build's own
// program, in the quick suites.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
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

// How the sweep fails the n-th call: that call alone, it and every later one; and the further ways
// a row may allow: a write having put half its bytes in the file, a read finding the end of a
// file cut short meanwhile. The sweep sets ZMIENNA_AWARII_NR to awaria_nr's text, and the preload
// reads it back with z_awarii_nr: the names below are the one copy of the text between them.
enum class Sposob : unsigned char { raz, odtad, polowa, zero };

inline constexpr const char* ZMIENNA_AWARII_NR = "KSIAZKA_AWARIA_NR";

inline constexpr std::pair<Sposob, const char*> NAZWY_SPOSOBOW[] = {
    {Sposob::raz, "raz"}, {Sposob::odtad, "odtad"}, {Sposob::polowa, "polowa"}, {Sposob::zero, "zero"}};

inline const char* nazwa_sposobu(Sposob sposob)
{
    for (const auto& [jaki, nazwa] : NAZWY_SPOSOBOW)
        if (jaki == sposob)
            return nazwa;
    return "?";
}

// The variable's value: <n>:<the way's name>.
inline std::string awaria_nr(long nr, Sposob sposob)
{
    return std::to_string(nr) + ":" + nazwa_sposobu(sposob);
}

// The call's number and the way back from the variable's value; nothing for a way of no name.
inline std::optional<std::pair<long, Sposob>> z_awarii_nr(const std::string& wartosc)
{
    const std::string nazwa = wartosc.substr(wartosc.find(':') + 1);
    for (const auto& [jaki, znana] : NAZWY_SPOSOBOW)
        if (nazwa == znana)
            return std::make_pair(std::strtol(wartosc.c_str(), nullptr, 10), jaki);
    return std::nullopt;
}

// A row, built as a sentence: the call (wywolanie), then what differs from the defaults: one call
// that makes several system calls (wiele), the further ways it fails (moze), an answer that is an
// error number (zwraca).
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
    std::vector<Sposob> inne_sposoby = {}; // beside once and from then on
    Zwraca zwraca = Zwraca::blad_w_errno;

    Wywolanie wiele() const
    {
        Wywolanie w = *this;
        w.slad = Slad::wiele;
        return w;
    }
    Wywolanie moze(Sposob sposob) const
    {
        Wywolanie w = *this;
        w.inne_sposoby.push_back(sposob);
        return w;
    }
    Wywolanie zwraca_jak(Zwraca jak) const
    {
        Wywolanie w = *this;
        w.zwraca = jak;
        return w;
    }
};

inline Wywolanie wywolanie(const char* nazwa, Cel cel, const std::vector<const char*>& symbole,
                           const std::vector<const char*>& w_sladzie)
{
    return {nazwa, cel, symbole, w_sladzie};
}

inline const std::vector<Wywolanie>& wszystkie()
{
    static const std::vector<const char*> OTWARCIA = {"open", "open64", "openat", "openat64"};
    static const std::vector<const char*> OTWARCIA_W_SLADZIE = {"openat", "open"};
    static const std::vector<const char*> OPISY_W_SLADZIE = {"fstat", "newfstatat", "statx", "fstat64",
                                                             "fstatat64"};
    static const std::vector<Wywolanie> WSZYSTKIE = {
        wywolanie("open", Cel::plik, OTWARCIA, OTWARCIA_W_SLADZIE),
        wywolanie("open_folderu", Cel::folder, OTWARCIA, OTWARCIA_W_SLADZIE),
        // glibc seeks to the end of a file it opens for appending.
        wywolanie("fopen", Cel::plik, {"fopen", "fopen64"}, {"openat", "open", "lseek", "_llseek"}).wiele(),
        wywolanie("flock", Cel::plik, {"flock"}, {"flock"}),
        wywolanie("fstat", Cel::plik, {"fstat", "fstat64", "__fstat64_time64"}, OPISY_W_SLADZIE),
        wywolanie("stat", Cel::plik, {"stat", "stat64", "__stat64_time64"}, OPISY_W_SLADZIE),
        wywolanie("pread", Cel::plik, {"pread", "pread64"}, {"pread64"}).moze(Sposob::zero),
        wywolanie("read", Cel::plik, {"read"}, {"read"}),
        wywolanie("lseek", Cel::plik, {"lseek", "lseek64", "fseek", "fseeko", "fseeko64"},
                  {"lseek", "_llseek"}),
        wywolanie("write", Cel::plik_do_zapisu, {"write", "writev"}, {"write", "writev"})
            .moze(Sposob::polowa),
        // libc++ hands a record to the C library, which looks at the file before its first write and
        // may hold the bytes for a later one.
        wywolanie("fwrite", Cel::plik_do_zapisu, {"fwrite"},
                  {"write", "fstat", "newfstatat", "statx", "fstat64"})
            .wiele()
            .moze(Sposob::polowa),
        // NFS or a full quota may report a failed write only at its close.
        wywolanie("fclose", Cel::plik_do_zapisu, {"fclose"}, {"close"}),
        wywolanie("fclose_odczytu", Cel::plik_do_odczytu, {"fclose"}, {"close"}),
        wywolanie("close", Cel::plik, {"close"}, {"close"}),
        wywolanie("close_folderu", Cel::folder, {"close"}, {"close"}),
        wywolanie("fdatasync", Cel::plik, {"fdatasync"}, {"fdatasync"}),
        wywolanie("fsync", Cel::plik, {"fsync"}, {"fsync"}),
        wywolanie("fsync_folderu", Cel::folder, {"fsync"}, {"fsync"}),
        // It flushes every file, so it names none.
        wywolanie("sync", Cel::kazdy, {"sync"}, {}).zwraca_jak(Zwraca::nic),
        // The working folder, then a readlink of each part of the path; 64-bit ARM has no readlink.
        wywolanie("realpath", Cel::plik, {"realpath"}, {"getcwd", "readlink", "readlinkat"}).wiele(),
        wywolanie("truncate", Cel::plik, {"truncate", "truncate64"}, {"truncate", "truncate64"}),
        wywolanie("ftruncate", Cel::plik, {"ftruncate", "ftruncate64"}, {"ftruncate", "ftruncate64"}),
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
