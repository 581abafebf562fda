// The shapes of entries and of the program's output, shared by the test suites, so that each
// expected output reads as the dialogue it checks; the texts themselves are in tests/teksty.h.
#pragma once

#include "teksty.h"

#include <string>

namespace dialog {

inline const std::string POLA = IMIE + NAZWISKO + ULICA + DOM + LOKAL + TELEFON;

// One entry as text: the numbers as they are written and shown.
struct Osoba {
    std::string imie, nazwisko, ulica, dom, lokal, telefon;
};

inline const Osoba JAN{"Jan", "Kowalski", "Dluga", "12", "3", "123456789"};
inline const Osoba ANNA{"Anna", "Nowak", "Krotka", "1", "2", "600100200"};
inline const Osoba EWA{"Ewa", "Zielinska", "Polna", "-7", "0", "-42"};

inline std::string wpisana(const Osoba& o)
{
    return o.imie + " " + o.nazwisko + " " + o.ulica + " " + o.dom + " " + o.lokal + " " + o.telefon + "\n";
}

inline std::string rekord(const Osoba& o)
{
    return o.imie + "\n" + o.nazwisko + "\n" + o.ulica + "\n" + o.dom + "\n" + o.lokal + "\n" + o.telefon +
           "\n";
}

inline std::string rekord_crlf(const Osoba& o)
{
    return o.imie + "\r\n" + o.nazwisko + "\r\n" + o.ulica + "\r\n" + o.dom + "\r\n" + o.lokal + "\r\n" +
           o.telefon + "\r\n";
}

// What choice 3 prints for one entry.
inline std::string lista(const Osoba& o)
{
    return LISTA_IMIE + o.imie + "\n" + LISTA_NAZWISKO + o.nazwisko + "\n" + LISTA_ULICA + o.ulica + "\n" +
           LISTA_DOM + o.dom + "\n" + LISTA_LOKAL + o.lokal + "\n" + LISTA_TELEFON + o.telefon + "\n";
}

// What choice 2 prints for one entry.
inline std::string pokaz(const Osoba& o)
{
    return POKAZ_IMIE + o.imie + "\n" + POKAZ_NAZWISKO + o.nazwisko + "\n" + POKAZ_ULICA + o.ulica + "\n" +
           POKAZ_DOM + o.dom + "\n" + POKAZ_LOKAL + o.lokal + "\n" + POKAZ_TELEFON + o.telefon + "\n";
}

// Numbered entries, for files and batches longer than the table.
inline Osoba numer(int n)
{
    const std::string s = std::to_string(n);
    return {"Imie" + s, "Nazwisko" + s,          "Ulica" + s,
            s,          std::to_string(n + 100), std::to_string(n + 500000000)};
}

inline std::string razy(const std::string& tekst, int ile)
{
    std::string wynik;
    for (int n = 0; n < ile; ++n)
        wynik += tekst;
    return wynik;
}

inline std::string powtorz(std::string (*jak)(const Osoba&), int od, int ile)
{
    std::string wynik;
    for (int n = od; n < od + ile; ++n)
        wynik += jak(numer(n));
    return wynik;
}

} // namespace dialog
