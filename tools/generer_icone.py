#!/usr/bin/env python3
"""Draws the application icon: a dark rounded tile covered with a grid of dim LED dots,
of which lit orange dots draw the letter L. Standard library only.

    tools/generer_icone.py [ui/icone.png] [--taille 128]
"""
import argparse
import math
import struct
import zlib
from pathlib import Path

FOND_HAUT = (0x23, 0x26, 0x2F)
FOND_BAS = (0x10, 0x12, 0x18)
LED_ETEINTE = (0x3A, 0x32, 0x2E)
LED_ALLUMEE = (0xFF, 0x8A, 0x2A)
HALO = (0xFF, 0x78, 0x14)

GRILLE = 7  # dots per side
# The letter L on the 7 x 7 grid: (column, row) of each lit dot.
LETTRE = {(2, r) for r in range(1, 6)} | {(c, 5) for c in range(3, 5)}

SUR_ECHANTILLONNAGE = 4


def couverture_carre_arrondi(x, y, taille, rayon):
    """1 inside the rounded square [0, taille)^2 with corners of the given radius, else 0."""
    cx = min(max(x, rayon), taille - rayon)
    cy = min(max(y, rayon), taille - rayon)
    return 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= rayon * rayon else 0.0


def couleur_point(x, y, taille):
    """Colour (r, g, b, a) of the sub-sample at (x, y), in pixels of the final picture."""
    if not couverture_carre_arrondi(x, y, taille, taille * 0.18):
        return (0.0, 0.0, 0.0, 0.0)
    t = y / taille
    couleur = [FOND_HAUT[i] + (FOND_BAS[i] - FOND_HAUT[i]) * t for i in range(3)]

    marge = taille * 0.0625
    pas = (taille - 2 * marge) / GRILLE
    colonne = min(max(int((x - marge) // pas), 0), GRILLE - 1)
    rangee = min(max(int((y - marge) // pas), 0), GRILLE - 1)
    rayon_led = pas * 0.34
    # The halo of a lit dot reaches into its neighbours' cells: look at the cells around.
    for dc in (-1, 0, 1):
        for dr in (-1, 0, 1):
            c, r = colonne + dc, rangee + dr
            if (c, r) not in LETTRE:
                continue
            centre_x = marge + (c + 0.5) * pas
            centre_y = marge + (r + 0.5) * pas
            d = math.hypot(x - centre_x, y - centre_y)
            if d <= rayon_led * 1.7:
                force = 0.28 * (1 - d / (rayon_led * 1.7)) * 2
                couleur = [couleur[i] + (HALO[i] - couleur[i]) * min(force, 1) for i in range(3)]
    centre_x = marge + (colonne + 0.5) * pas
    centre_y = marge + (rangee + 0.5) * pas
    if math.hypot(x - centre_x, y - centre_y) <= rayon_led:
        couleur = list(LED_ALLUMEE if (colonne, rangee) in LETTRE else LED_ETEINTE)
    return (couleur[0], couleur[1], couleur[2], 255.0)


def dessiner(taille):
    """Rows of RGBA bytes, each pixel the average of its sub-samples."""
    n = SUR_ECHANTILLONNAGE
    lignes = []
    for py in range(taille):
        ligne = bytearray()
        for px in range(taille):
            somme = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = couleur_point(px + (sx + 0.5) / n, py + (sy + 0.5) / n, taille)
                    somme[0] += r * a
                    somme[1] += g * a
                    somme[2] += b * a
                    somme[3] += a
            alpha = somme[3] / (n * n)
            if somme[3] > 0:
                pixel = [round(somme[i] / somme[3]) for i in range(3)]
            else:
                pixel = [0, 0, 0]
            ligne += bytes(pixel + [round(alpha)])
        lignes.append(bytes(ligne))
    return lignes


def png(lignes, taille):
    def morceau(genre, donnees):
        corps = genre + donnees
        return struct.pack(">I", len(donnees)) + corps + struct.pack(">I", zlib.crc32(corps))

    brut = b"".join(b"\x00" + ligne for ligne in lignes)  # filter 0 on every row
    entete = struct.pack(">IIBBBBB", taille, taille, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + morceau(b"IHDR", entete)
            + morceau(b"IDAT", zlib.compress(brut, 9)) + morceau(b"IEND", b""))


def main():
    parametres = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parametres.add_argument("sortie", nargs="?", default=str(Path(__file__).resolve().parent.parent / "ui" / "icone.png"))
    parametres.add_argument("--taille", type=int, default=128)
    arguments = parametres.parse_args()
    Path(arguments.sortie).write_bytes(png(dessiner(arguments.taille), arguments.taille))


if __name__ == "__main__":
    main()
