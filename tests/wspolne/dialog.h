// The shapes of entries and of the program's output, shared by the test suites, so that each
// expected output reads as the dialogue it checks; the texts themselves are in tests/wspolne/teksty.h.
#pragma once

#include "teksty.h"

#include <array>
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

// The six fields of an entry, each after its label and followed by `po`: the one shape every text
// below has.
using Etykiety = std::array<std::string, 6>;

inline std::string pola(const Osoba& o, const Etykiety& etykiety, const std::string& po)
{
    const std::string* wartosci[] = {&o.imie, &o.nazwisko, &o.ulica, &o.dom, &o.lokal, &o.telefon};
    std::string wynik;
    for (size_t n = 0; n < etykiety.size(); ++n)
        wynik += etykiety[n] + *wartosci[n] + po;
    return wynik;
}

inline const Etykiety BEZ_ETYKIET{};

// An entry typed on one line.
inline std::string wpisana(const Osoba& o)
{
    std::string linia = pola(o, BEZ_ETYKIET, " ");
    linia.back() = '\n';
    return linia;
}

// As the data file holds it.
inline std::string rekord(const Osoba& o) { return pola(o, BEZ_ETYKIET, "\n"); }
inline std::string rekord_crlf(const Osoba& o) { return pola(o, BEZ_ETYKIET, "\r\n"); }

// Typed field by field, each reply after its prompt, as a terminal shows it.
inline std::string po_polu(const Osoba& o)
{
    return pola(o, {IMIE, NAZWISKO, ULICA, DOM, LOKAL, TELEFON}, "\n");
}

// What choice 3 prints for one entry.
inline std::string lista(const Osoba& o)
{
    return pola(o, {LISTA_IMIE, LISTA_NAZWISKO, LISTA_ULICA, LISTA_DOM, LISTA_LOKAL, LISTA_TELEFON}, "\n");
}

// What choice 2 prints for one entry.
inline std::string pokaz(const Osoba& o)
{
    return pola(o, {POKAZ_IMIE, POKAZ_NAZWISKO, POKAZ_ULICA, POKAZ_DOM, POKAZ_LOKAL, POKAZ_TELEFON}, "\n");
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
