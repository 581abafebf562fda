# The program's texts as the tests expect them, the one copy every suite takes them from: the
# C++ suites as dialog::NAME (tests/CMakeLists.txt turns this file into a header), terminal.sh
# by sourcing it. Each is NAME=$'text' in bash's quoting, over as many lines as the text has:
# \n is a line end, \\ a backslash; a text holds no ' and no ;.

MENU=$'-----------------------------------------------
MENU                                           |
1.Dodaj wpis do ksiazki adresowej              |
2.Odczytaj wpis z ksiazki adresowej            |
3.Odczytaj wszystkie wpisy z ksiazki adresowej |
4.Wyjscie z programu                           |
-----------------------------------------------
'

# Choice 1: the count, then the six fields of each entry, each reply typed after its prompt.
ILE=$'Ile wpisow chcesz dodac ? \n'
IMIE=$'Podaj Imie : '
NAZWISKO=$'Podaj Nazwisko : '
ULICA=$'Podaj Ulice : '
DOM=$'Podaj nr. domu : '
LOKAL=$'Podaj nr. lokalu : '
TELEFON=$'Podaj nr. telefonu : '

# Choice 2: the number asked for, then the entry's fields, each label before its value.
NR=$'Podaj nr. wpisu\n'
POKAZ_IMIE=$'Imie : '
POKAZ_NAZWISKO=$'Nazwisko : '
POKAZ_ULICA=$'Ulica : '
POKAZ_DOM=$'Nr. Domu : '
POKAZ_LOKAL=$'Nr. Lokalu : '
POKAZ_TELEFON=$'Nr. Telefonu : '

# Choice 3: each entry's fields, each label before its value.
LISTA_IMIE=$'imie : '
LISTA_NAZWISKO=$'nazwisko : '
LISTA_ULICA=$'ulica : '
LISTA_DOM=$'nr_domu : '
LISTA_LOKAL=$'nr_lokalu : '
LISTA_TELEFON=$'telefon : '

# The messages.
BRAK=$'Brak wpisu o podanym numerze\n'
NIE_OTWORZY=$'Nie mozna otworzyc pliku!'
NIE_ZAPISZE=$'Nie mozna zapisac wpisu!\n'
ZLA_LICZBA=$'Niepoprawna liczba, wpis nie zostal zapisany!\n'
TYLKO_20=$'Mozna pokazac tylko 20 pierwszych wpisow\n'
