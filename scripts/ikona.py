#!/usr/bin/env python3
"""Draws the program's icon, a blue address book with a white label and the pages' edge, at the
sizes Windows asks for (16, 32, 48 and 256 pixels), into packaging/windows/ksiazka_adresowa.ico.
The small sizes are bitmaps, the 256-pixel one a PNG, as in Windows' own icons.
Usage: scripts/ikona.py (from the root of the clone; standard library only)."""
import struct
import zlib

SPOD = (16, 48, 96, 255)  # the spine
OKLADKA = (32, 80, 176, 255)  # the cover
STRONY = (232, 240, 240, 255)  # the pages' edge
NAKLEJKA = (240, 240, 240, 255)  # the label
# Rectangles on a 32-pixel grid, [x0, x1) x [y0, y1) from the top left, drawn in order.
PROSTOKATY = [
    (4, 7, 3, 29, SPOD),
    (7, 28, 3, 29, OKLADKA),
    (24, 28, 5, 27, STRONY),
    (10, 21, 8, 12, NAKLEJKA),
]
ROZMIARY = (16, 32, 48, 256)


def piksele(rozmiar):
    """Rows from the top, each a list of (r, g, b, a)."""
    obraz = [[(0, 0, 0, 0)] * rozmiar for _ in range(rozmiar)]
    skala = rozmiar / 32
    for x0, x1, y0, y1, kolor in PROSTOKATY:
        for y in range(round(y0 * skala), round(y1 * skala)):
            for x in range(round(x0 * skala), round(x1 * skala)):
                obraz[y][x] = kolor
    return obraz


def bitmapa(rozmiar):
    """A 32-bit DIB as an icon holds it: bottom-up BGRA, then an AND mask of zeros."""
    obraz = piksele(rozmiar)
    naglowek = struct.pack("<IiiHHIIiiII", 40, rozmiar, 2 * rozmiar, 1, 32, 0, 0, 0, 0, 0, 0)
    dane = b"".join(bytes((b, g, r, a)) for wiersz in reversed(obraz) for (r, g, b, a) in wiersz)
    maska = b"\0" * (((rozmiar + 31) // 32) * 4 * rozmiar)
    return naglowek + dane + maska


def png(rozmiar):
    obraz = piksele(rozmiar)
    surowe = b"".join(b"\0" + b"".join(bytes(p) for p in wiersz) for wiersz in obraz)

    def kawalek(rodzaj, tresc):
        return struct.pack(">I", len(tresc)) + rodzaj + tresc + struct.pack(">I", zlib.crc32(rodzaj + tresc))

    return (b"\x89PNG\r\n\x1a\n" + kawalek(b"IHDR", struct.pack(">IIBBBBB", rozmiar, rozmiar, 8, 6, 0, 0, 0)) +
            kawalek(b"IDAT", zlib.compress(surowe, 9)) + kawalek(b"IEND", b""))


def main():
    obrazy = [png(r) if r == 256 else bitmapa(r) for r in ROZMIARY]
    wynik = struct.pack("<HHH", 0, 1, len(obrazy))
    przesuniecie = 6 + 16 * len(obrazy)
    for rozmiar, obraz in zip(ROZMIARY, obrazy):
        wynik += struct.pack("<BBBBHHII", rozmiar % 256, rozmiar % 256, 0, 0, 1, 32, len(obraz), przesuniecie)
        przesuniecie += len(obraz)
    with open("packaging/windows/ksiazka_adresowa.ico", "wb") as plik:
        plik.write(wynik + b"".join(obrazy))


if __name__ == "__main__":
    main()
