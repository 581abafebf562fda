// The program's texts as the tests expect them, the one copy every suite takes them from, as
// dialog::NAME.
// Each text is written once, in one of the two lists below; the messages are those the manual
// page's DIAGNOSTICS explain.
#pragma once

#include <string>
#include <vector>

// NOLINTBEGIN(cppcoreguidelines-macro-usage): one list of names and texts, read by every suite

#define KSIAZKA_TEKSTY(TEKST)                                                                                \
    /* The menu, across its seven lines. */                                                                  \
    TEKST(MENU, "-----------------------------------------------\n"                                          \
                "MENU                                           |\n"                                         \
                "1.Dodaj wpis do ksiazki adresowej              |\n"                                         \
                "2.Odczytaj wpis z ksiazki adresowej            |\n"                                         \
                "3.Odczytaj wszystkie wpisy z ksiazki adresowej |\n"                                         \
                "4.Wyjscie z programu                           |\n"                                         \
                "-----------------------------------------------\n")                                         \
    /* Choice 1: the count, then the six fields of each entry, each reply typed after its prompt. */         \
    TEKST(ILE, "Ile wpisow chcesz dodac ? \n")                                                               \
    TEKST(IMIE, "Podaj Imie : ")                                                                             \
    TEKST(NAZWISKO, "Podaj Nazwisko : ")                                                                     \
    TEKST(ULICA, "Podaj Ulice : ")                                                                           \
    TEKST(DOM, "Podaj nr. domu : ")                                                                          \
    TEKST(LOKAL, "Podaj nr. lokalu : ")                                                                      \
    TEKST(TELEFON, "Podaj nr. telefonu : ")                                                                  \
    /* Choice 2: the number asked for, then the entry's fields, each label before its value. */              \
    TEKST(NR, "Podaj nr. wpisu\n")                                                                           \
    TEKST(POKAZ_IMIE, "Imie : ")                                                                             \
    TEKST(POKAZ_NAZWISKO, "Nazwisko : ")                                                                     \
    TEKST(POKAZ_ULICA, "Ulica : ")                                                                           \
    TEKST(POKAZ_DOM, "Nr. Domu : ")                                                                          \
    TEKST(POKAZ_LOKAL, "Nr. Lokalu : ")                                                                      \
    TEKST(POKAZ_TELEFON, "Nr. Telefonu : ")                                                                  \
    /* Choice 3: each entry's fields, each label before its value. */                                        \
    TEKST(LISTA_IMIE, "imie : ")                                                                             \
    TEKST(LISTA_NAZWISKO, "nazwisko : ")                                                                     \
    TEKST(LISTA_ULICA, "ulica : ")                                                                           \
    TEKST(LISTA_DOM, "nr_domu : ")                                                                           \
    TEKST(LISTA_LOKAL, "nr_lokalu : ")                                                                       \
    TEKST(LISTA_TELEFON, "telefon : ")

#define KSIAZKA_KOMUNIKATY(TEKST)                                                                            \
    TEKST(BRAK, "Brak wpisu o podanym numerze\n")                                                            \
    TEKST(NIE_OTWORZY, "Nie mozna otworzyc pliku!")                                                          \
    TEKST(NIE_ZAPISZE, "Nie mozna zapisac wpisu!\n")                                                         \
    TEKST(ZLA_LICZBA, "Niepoprawna liczba, wpis nie zostal zapisany!\n")                                     \
    TEKST(TYLKO_20, "Mozna pokazac tylko 20 pierwszych wpisow\n")

namespace dialog {

// The data file, in the folder the program runs in.
inline const std::string NAZWA_PLIKU = "ksiazkaadresowa.txt";

#define KSIAZKA_TEKST(nazwa, tekst) inline const std::string nazwa = tekst;
KSIAZKA_TEKSTY(KSIAZKA_TEKST)
KSIAZKA_KOMUNIKATY(KSIAZKA_TEKST)
#undef KSIAZKA_TEKST

// The messages, each as the program prints it.
inline const std::vector<std::string> KOMUNIKATY = {
#define KSIAZKA_KOMUNIKAT(nazwa, tekst) nazwa,
    KSIAZKA_KOMUNIKATY(KSIAZKA_KOMUNIKAT)
#undef KSIAZKA_KOMUNIKAT
};

} // namespace dialog

// NOLINTEND(cppcoreguidelines-macro-usage)
