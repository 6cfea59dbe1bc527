#!/usr/bin/env python3
"""Generates moteur/src/polices_donnees.cpp, the glyph tables of the badge fonts.

The shapes come from the X11 misc-fixed fonts of xfonts-base (public domain), read as BDF
through pcf2bdf. Each glyph is placed in the 11-row cell with the font's baseline on a fixed
row, then fitted:
- a letter that reaches below row 10 first loses repeated rows (the longest run of identical
  rows, under the baseline first, then anywhere), then, unless it is a capital, moves up; what
  still sticks out is cut;
- any other glyph taller than 11 rows loses repeated rows, then moves into the cell;
- accents above capitals that rise past row 0 are cut.
Glyphs a source lacks are drawn in DESSINS below, with the font's metrics.

Usage:
  python3 tools/generer_polices.py moteur/src/polices_donnees.cpp
  python3 tools/generer_polices.py --apercu grand 'ÇA,'   (prints glyphs, writes nothing)
"""

import argparse
import gzip
import pathlib
import subprocess
import sys
import unicodedata

DOSSIER_X11 = "/usr/share/fonts/X11/misc"
LIGNES = 11

COMMUN = (
    set(range(0x20, 0x7F))
    | set(range(0xA0, 0x180))
    | {0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E}
    | {0x2022, 0x2026, 0x20AC, 0x2122}
)
SYMBOLES = {0x2190, 0x2191, 0x2192, 0x2193, 0x2194, 0x263A, 0x263B}
SYMBOLES |= {0x2660, 0x2663, 0x2665, 0x2666, 0x266A, 0x266B}
FLECHES_GRAS = {0x2190, 0x2191, 0x2192, 0x2193, 0x266A}

# (name, source, baseline row, cell width, coverage); order = value of Police, "gras" excluded
# (it is drawn from the "standard" table at run time).
POLICES = [
    ("standard", "6x10", 8, 6, COMMUN | SYMBOLES | {0x2600}),
    ("grand", "9x15B", 10, 9, COMMUN | FLECHES_GRAS),
    ("petite", "5x8", 8, 5, COMMUN | SYMBOLES),
    ("ronde", "clR6x12", 8, 6, set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {0x2665, 0x2666}),
    ("machine", "7x13", 8, 7, COMMUN | SYMBOLES | {0x2600, 0x2601, 0x2602, 0x2605, 0x2606}),
    ("large", "7x13B", 8, 7, COMMUN | FLECHES_GRAS),
    ("haute", "8x13B", 9, 8, COMMUN | FLECHES_GRAS),
    ("etroite", "6x9", 8, 6, COMMUN | SYMBOLES | {0x2600}),
]
EFFECTIFS = {"standard": 345, "grand": 336, "petite": 344, "ronde": 193, "machine": 349,
             "large": 336, "haute": 336, "etroite": 345}

# Hand-drawn glyphs, (font, code point) -> 11 rows of '#'/'.', for characters a source lacks.
DESSINS = {}


def lire_bdf(texte):
    """{code point: (bbx, rows)} of a BDF font; bbx = (w, h, xoff, yoff), rows top first."""
    glyphes = {}
    code, bbx, lignes, dans_bitmap = None, None, [], False
    for ligne in texte.splitlines():
        mots = ligne.split()
        if not mots:
            continue
        if mots[0] == "STARTCHAR":
            code, bbx, lignes, dans_bitmap = None, None, [], False
        elif mots[0] == "ENCODING":
            code = int(mots[1])
        elif mots[0] == "BBX":
            bbx = tuple(int(m) for m in mots[1:5])
        elif mots[0] == "BITMAP":
            dans_bitmap = True
        elif mots[0] == "ENDCHAR":
            if code is not None and code >= 0:
                glyphes[code] = (bbx, lignes)
            dans_bitmap = False
        elif dans_bitmap:
            lignes.append(int(mots[0], 16))
    return glyphes


def charger_source(dossier, source):
    pcf = gzip.decompress((pathlib.Path(dossier) / f"{source}.pcf.gz").read_bytes())
    bdf = subprocess.run(["pcf2bdf"], input=pcf, capture_output=True, check=True).stdout
    return lire_bdf(bdf.decode("latin-1"))


def pixels(bbx, rangees, base, largeur):
    """{cell row: bits} of a BDF glyph, bit 15 = column 0; rows may lie outside 0..10."""
    w, h, xoff, yoff = bbx
    octets = (w + 7) // 8 * 8
    resultat = {}
    for i, rangee in enumerate(rangees):
        ligne = base - (yoff + h - 1 - i)
        for j in range(w):
            x = xoff + j
            if rangee >> (octets - 1 - j) & 1:
                if not 0 <= x < largeur:
                    raise ValueError(f"colonne {x} hors de la cellule")
                resultat[ligne] = resultat.get(ligne, 0) | 1 << (15 - x)
    return resultat


def retirer_repetition(pile, debut_zone):
    """Removes one row of the longest run of identical rows starting at or after debut_zone
    (lowest run on a tie). False when no row repeats there."""
    meilleur, longueur_max = None, 1
    i = debut_zone
    while i < len(pile):
        j = i
        while j + 1 < len(pile) and pile[j + 1] == pile[i]:
            j += 1
        if j - i + 1 >= longueur_max and j > i:
            meilleur, longueur_max = j, j - i + 1
        i = j + 1
    if meilleur is None:
        return False
    del pile[meilleur]
    return True


def ajuster(encre, base, code):
    """Fits the lit rows of a glyph into rows 0..10; returns (11 rows, what was done)."""
    if not encre:
        return [0] * LIGNES, []
    haut = min(encre)
    pile = [encre.get(r, 0) for r in range(haut, max(encre) + 1)]
    categorie = unicodedata.category(chr(code))
    lettre = categorie.startswith("L")
    notes = []
    if lettre:
        if haut + len(pile) - 1 > 10:
            sous_base = max(0, base + 1 - haut)
            while haut + len(pile) - 1 > 10 and retirer_repetition(pile, sous_base):
                notes.append("tassée")
            while haut + len(pile) - 1 > 10 and retirer_repetition(pile, 0):
                notes.append("tassée")
            if categorie not in ("Lu", "Lt"):
                decalage = min(haut + len(pile) - 1 - 10, max(0, haut))
                if decalage > 0:
                    haut -= decalage
                    notes.append(f"remontée de {decalage}")
    else:
        while len(pile) > LIGNES and retirer_repetition(pile, 0):
            notes.append("tassée")
        bas = haut + len(pile) - 1
        if haut < 0:
            decalage = min(-haut, max(0, 10 - bas))
            haut += decalage
            notes.append(f"descendue de {decalage}")
        elif bas > 10:
            decalage = min(bas - 10, haut)
            haut -= decalage
            notes.append(f"remontée de {decalage}")
    lignes = [0] * LIGNES
    for k, bits in enumerate(pile):
        if 0 <= haut + k < LIGNES:
            lignes[haut + k] = bits
        elif bits:
            notes.append("coupée")
    return lignes, sorted(set(notes))


def dessin(rangs, largeur):
    lignes = []
    for rang in rangs:
        assert len(rang) == largeur, rang
        lignes.append(sum(1 << (15 - x) for x, p in enumerate(rang) if p == "#"))
    assert len(lignes) == LIGNES
    return lignes


def construire(dossier):
    """{font name: [(code, rows)]}, sorted by code, and the notes on fitted glyphs."""
    tables, journal = {}, []
    for nom, source, base, largeur, couverture in POLICES:
        glyphes = charger_source(dossier, source)
        table = []
        for code in sorted(couverture):
            if (nom, code) in DESSINS:
                lignes = dessin(DESSINS[(nom, code)], largeur)
                journal.append(f"{nom} U+{code:04X} dessinée à la main")
            elif code in glyphes:
                bbx, rangees = glyphes[code]
                lignes, notes = ajuster(pixels(bbx, rangees, base, largeur), base, code)
                if notes:
                    journal.append(f"{nom} U+{code:04X} {', '.join(notes)}")
            else:
                raise SystemExit(f"{nom} : U+{code:04X} absent de {source}, à dessiner")
            masque = (0xFFFF << (16 - largeur)) & 0xFFFF
            assert all(l & ~masque == 0 for l in lignes)
            table.append((code, lignes))
        if len(table) != EFFECTIFS[nom]:
            raise SystemExit(f"{nom} : {len(table)} glyphes au lieu de {EFFECTIFS[nom]}")
        tables[nom] = table
    return tables, journal


def commentaire(code):
    c = chr(code)
    visible = unicodedata.category(c)[0] in "LNPS" and c != "\\"
    return f"U+{code:04X} {c}" if visible else f"U+{code:04X}"


def ecrire_cpp(tables):
    sortie = [
        "// GENERATED FILE: do not edit by hand.",
        "// Produced by tools/generer_polices.py from the X11 misc-fixed fonts of xfonts-base:",
        "//   python3 tools/generer_polices.py moteur/src/polices_donnees.cpp",
        "// clang-format off",
        '#include "polices_donnees.hpp"',
        "",
        "namespace moteur::donnees {",
        "namespace {",
        "",
    ]
    for nom, source, base, largeur, _ in POLICES:
        table = tables[nom]
        sortie.append(f"// \"{nom}\": {source}, baseline on row {base}, {largeur} columns.")
        sortie.append(f"constexpr Glyphe {nom.upper()}[{len(table)}] = {{")
        for code, lignes in table:
            rangs = ", ".join(f"0x{l:04X}" for l in lignes)
            sortie.append(f"    {{0x{code:04X}, {largeur}, {{{rangs}}}}},  // {commentaire(code)}")
        sortie.append("};")
        sortie.append("")
    sortie.append("}  // namespace")
    sortie.append("")
    sortie.append("// Indexed by the value of Police; \"gras\" is drawn from the \"standard\" table.")
    sortie.append("constinit const std::array<std::span<const Glyphe>, NOMBRE_POLICES> TABLES = {")
    ordre = ["standard", "standard", "grand", "petite", "ronde", "machine", "large", "haute",
             "etroite"]
    for nom in ordre:
        sortie.append(f"    std::span<const Glyphe>({nom.upper()}),")
    sortie.append("};")
    sortie.append("")
    sortie.append("}  // namespace moteur::donnees")
    return "\n".join(sortie) + "\n"


def apercu(tables, nom, texte):
    largeur = next(p[3] for p in POLICES if p[0] == nom)
    index = dict(tables[nom])
    glyphes = [index.get(ord(c)) for c in texte]
    for r in range(LIGNES):
        print(f"{r:2d} " + " ".join(
            "".join("#" if g and g[r] >> (15 - x) & 1 else "." for x in range(largeur))
            for g in glyphes))


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("sortie", nargs="?", help="the .cpp file to write")
    arguments.add_argument("--dossier", default=DOSSIER_X11, help="folder of the .pcf.gz fonts")
    arguments.add_argument("--apercu", nargs=2, metavar=("POLICE", "TEXTE"))
    arguments.add_argument("--journal", action="store_true", help="list the fitted glyphs")
    options = arguments.parse_args()
    tables, journal = construire(options.dossier)
    if options.journal:
        print("\n".join(journal), file=sys.stderr)
    if options.apercu:
        apercu(tables, *options.apercu)
    elif options.sortie:
        pathlib.Path(options.sortie).write_text(ecrire_cpp(tables), encoding="utf-8")
    else:
        arguments.error("give the output file or --apercu")


if __name__ == "__main__":
    main()
