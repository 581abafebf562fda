// The program's own texts and the shapes of entries, shared by the test suites,
// so that each expected output reads as the dialogue it checks.
#pragma once

#include <string>

namespace dialog {

inline const std::string MENU = "-----------------------------------------------\n"
                                "MENU                                           |\n"
                                "1.Dodaj wpis do ksiazki adresowej              |\n"
                                "2.Odczytaj wpis z ksiazki adresowej            |\n"
                                "3.Odczytaj wszystkie wpisy z ksiazki adresowej |\n"
                                "4.Wyjscie z programu                           |\n"
                                "-----------------------------------------------\n";
inline const std::string ILE = "Ile wpisow chcesz dodac ? \n";
inline const std::string IMIE = "Podaj Imie : ";
inline const std::string NAZWISKO = "Podaj Nazwisko : ";
inline const std::string ULICA = "Podaj Ulice : ";
inline const std::string DOM = "Podaj nr. domu : ";
inline const std::string LOKAL = "Podaj nr. lokalu : ";
inline const std::string TELEFON = "Podaj nr. telefonu : ";
inline const std::string POLA = IMIE + NAZWISKO + ULICA + DOM + LOKAL + TELEFON;
inline const std::string NR = "Podaj nr. wpisu\n";
inline const std::string BRAK = "Brak wpisu o podanym numerze\n";
inline const std::string NIE_OTWORZY = "Nie mozna otworzyc pliku!";
inline const std::string NIE_ZAPISZE = "Nie mozna zapisac wpisu!\n";
inline const std::string ZLA_LICZBA = "Niepoprawna liczba, wpis nie zostal zapisany!\n";
inline const std::string TYLKO_20 = "Mozna pokazac tylko 20 pierwszych wpisow\n";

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
    return "imie : " + o.imie + "\nnazwisko : " + o.nazwisko + "\nulica : " + o.ulica +
           "\nnr_domu : " + o.dom + "\nnr_lokalu : " + o.lokal + "\ntelefon : " + o.telefon + "\n";
}

// What choice 2 prints for one entry.
inline std::string pokaz(const Osoba& o)
{
    return "Imie : " + o.imie + "\nNazwisko : " + o.nazwisko + "\nUlica : " + o.ulica +
           "\nNr. Domu : " + o.dom + "\nNr. Lokalu : " + o.lokal + "\nNr. Telefonu : " + o.telefon + "\n";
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
