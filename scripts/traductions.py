#!/usr/bin/env python3
"""The catalogues of po/: extraction of the marked texts, merging, and the page's form.

  traductions.py extraire        writes po/lumivane-led-badge.pot from the sources and
                                 merges it into every po/<code>.po (French is refilled
                                 from the sources: it is their own language)
  traductions.py json PO SORTIE  the catalogue PO as the page reads it (build step)

The marked texts: _("…"), N_("…") and n_("…", "…", n) in C++; t("…"), tn("…", "…", n) and
N_("…") in the page's script; elements and attributes marked data-t and data-t-attr in
index.html; Name, Comment and Keywords of the desktop entry; the metainfo's texts.
"""
import gettext
import html.parser
import json
import os
import subprocess
import sys
import tempfile

RACINE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PO = os.path.join(RACINE, "po")
DOMAINE = "lumivane-led-badge"
MODELE = os.path.join(PO, DOMAINE + ".pot")

# French plural rule: 0 and 1 take the singular.
PLURIEL_FRANCAIS = "nplurals=2; plural=(n > 1);"


def fichiers_suivis(*motifs):
    sortie = subprocess.run(["git", "ls-files", "--", *motifs], cwd=RACINE, check=True,
                            capture_output=True, text=True).stdout
    return sorted(l for l in sortie.splitlines() if l)


def sources_cpp():
    return [f for f in fichiers_suivis("moteur/*.cpp", "moteur/*.hpp", "app/*.cpp", "app/*.hpp")
            if "/tests/" not in f]


def langues():
    with open(os.path.join(PO, "LINGUAS"), encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


OPTIONS_XGETTEXT = ["--from-code=UTF-8", "--add-comments=TRANSLATORS:", "--sort-by-file",
                    "--package-name=lumivane-led-badge", "--msgid-bugs-address=support@lumivane.example"]


def xgettext(sortie, langage, fichiers, mots_cles, tous=False):
    """Runs xgettext on `fichiers` into `sortie`; False when none held a text."""
    commande = ["xgettext", "-o", sortie, *OPTIONS_XGETTEXT, "--force-po"]
    if langage:
        commande += ["-L", langage]
    if tous:
        commande += ["--extract-all", "--add-comments=NON-TRADUIT"]
    commande += ["--keyword=" + m for m in mots_cles]
    if mots_cles:
        commande.append("--keyword")  # no default keywords but ours
    subprocess.run(commande + fichiers, cwd=RACINE, check=True)


class TextesHtml(html.parser.HTMLParser):
    """The marked texts of index.html: the text of an element marked data-t (text only, no
    element inside), and the attributes named by data-t-attr. `tous` also collects every
    other text and attribute meant for the user, marked or not, for the check."""

    ATTRIBUTS_LUS = ("title", "aria-label", "aria-description", "aria-roledescription", "alt",
                     "placeholder", "aria-valuetext")

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.marques = []    # (texte, ligne)
        self.libres = []     # (texte, ligne): user texts that are not marked
        self._pile = []      # [marked?, text parts, line]

    def handle_starttag(self, balise, attributs):
        attributs = dict(attributs)
        ligne = self.getpos()[0]
        traduits = (attributs.get("data-t-attr") or "").split()
        for nom in self.ATTRIBUTS_LUS:
            valeur = attributs.get(nom)
            if valeur and valeur.strip():
                (self.marques if nom in traduits else self.libres).append((valeur, ligne))
        for nom in traduits:
            if nom not in self.ATTRIBUTS_LUS:
                raise SystemExit(f"ui/index.html:{ligne}: data-t-attr nomme « {nom} », "
                                 "qui n'est pas un attribut lu par l'utilisateur")
        if balise in ("meta", "link", "img", "input", "br", "hr"):
            return
        if self._pile and self._pile[-1][0]:
            raise SystemExit(f"ui/index.html:{ligne}: un élément marqué data-t ne contient "
                             "que du texte")
        self._pile.append(["data-t" in attributs, [], ligne])

    def handle_endtag(self, balise):
        if not self._pile or balise in ("meta", "link", "img", "input", "br", "hr"):
            return
        marque, morceaux, ligne = self._pile.pop()
        texte = " ".join("".join(morceaux).split())
        if texte:
            (self.marques if marque else self.libres).append((texte, ligne))

    def handle_data(self, donnees):
        if self._pile:
            self._pile[-1][1].append(donnees)
            if not self._pile[-1][0] and donnees.strip():
                # Text beside elements in an unmarked parent: kept with the parent's text.
                pass


def lire_html(chemin):
    lecteur = TextesHtml()
    with open(os.path.join(RACINE, chemin), encoding="utf-8") as f:
        lecteur.feed(f.read())
    return lecteur


def echapper_po(texte):
    return texte.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


def ecrire_pot_html(sortie, chemin, textes):
    with open(sortie, "w", encoding="utf-8") as f:
        f.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
        vus = {}
        for texte, ligne in textes:
            vus.setdefault(texte, []).append(ligne)
        for texte, lignes in vus.items():
            f.write("#: " + " ".join(f"{chemin}:{l}" for l in lignes) + "\n")
            f.write(f'msgid "{echapper_po(texte)}"\nmsgstr ""\n\n')


def extraire_modele(sortie):
    """Every marked text of the sources into the template `sortie`."""
    with tempfile.TemporaryDirectory() as dossier:
        morceaux = []

        def morceau(nom):
            chemin = os.path.join(dossier, nom)
            morceaux.append(chemin)
            return chemin

        xgettext(morceau("cpp.pot"), "C++", sources_cpp(), ["_", "N_", "n_:1,2"])
        xgettext(morceau("js.pot"), "JavaScript", ["ui/app.js"], ["t", "tn:1,2", "N_"])
        ecrire_pot_html(morceau("html.pot"), "ui/index.html", lire_html("ui/index.html").marques)
        bureau = fichiers_suivis("packaging/*.desktop.in")
        if bureau:
            xgettext(morceau("desktop.pot"), "Desktop", bureau, [])
        metainfo = fichiers_suivis("packaging/*.metainfo.xml.in")
        if metainfo:
            subprocess.run(["xgettext", "-o", morceau("metainfo.pot"), *OPTIONS_XGETTEXT,
                            "--force-po", "--its=/usr/share/gettext/its/metainfo.its", *metainfo],
                           cwd=RACINE, check=True)
        subprocess.run(["msgcat", "--use-first", "--sort-by-file", "-o", sortie, *morceaux],
                       check=True)
        # msgcat keeps the first header, xgettext's, which names the package; its date would
        # change the template at each extraction.
        with open(sortie, encoding="utf-8") as f:
            texte = f.read()
        texte = texte.replace("# SOME DESCRIPTIVE TITLE.", "# The texts of Lumivane LED Badge that the user reads.")
        texte = texte.replace("# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER\n", "")
        texte = texte.replace("# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n", "")
        texte = "".join(l for l in texte.splitlines(True) if not l.startswith('"POT-Creation-Date:'))
        with open(sortie, "w", encoding="utf-8") as f:
            f.write(texte)


def extraire():
    extraire_modele(MODELE)
    for code in langues():
        catalogue = os.path.join(PO, code + ".po")
        if code == "fr":
            ecrire_francais(catalogue)
        elif os.path.exists(catalogue):
            subprocess.run(["msgmerge", "--quiet", "--update", "--backup=none", "--previous",
                            catalogue, MODELE], check=True)
        else:
            # msginit knows the language's plural rule; it also copies every source as its
            # own translation for English, which would pass for translated: emptied.
            subprocess.run(["msginit", "--no-translator", "-l", code + ".UTF-8", "-i", MODELE,
                            "-o", catalogue], check=True)
            subprocess.run(["msgfilter", "--keep-header", "-i", catalogue, "-o", catalogue,
                            "sed", "-e", "d"], check=True)
    print(f"{MODELE} et les catalogues {', '.join(langues())} sont à jour.")


def ecrire_francais(catalogue):
    """French is the sources' language: its catalogue is the template with each text as its
    own translation, and the French plural rule."""
    with tempfile.TemporaryDirectory() as dossier:
        modele = os.path.join(dossier, "fr.pot")
        with open(MODELE, encoding="utf-8") as f:
            texte = f.read()
        texte = texte.replace('"Language: \\n"', '"Language: fr\\n"')
        texte = texte.replace('"Plural-Forms: nplurals=INTEGER; plural=EXPRESSION;\\n"',
                              f'"Plural-Forms: {PLURIEL_FRANCAIS}\\n"')
        texte = texte.replace('"Content-Type: text/plain; charset=CHARSET\\n"',
                              '"Content-Type: text/plain; charset=UTF-8\\n"')
        texte = texte.replace("#, fuzzy\n", "", 1)
        texte = texte.replace('"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n"',
                              '"Last-Translator: Lumivane <support@lumivane.example>\\n"')
        texte = texte.replace('"Language-Team: LANGUAGE <LL@li.org>\\n"',
                              '"Language-Team: French <support@lumivane.example>\\n"')
        # Made from the sources at each extraction: no revision of its own.
        texte = texte.replace('"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n"\n', "")
        with open(modele, "w", encoding="utf-8") as f:
            f.write(texte)
        subprocess.run(["msgen", "-o", catalogue, modele], check=True)


def page(catalogue_po, sortie):
    """The catalogue as the page's t() and tn() read it: {"langue", "textes": {source:
    translation}, "pluriels": {singular source: [forms…]}}. Untranslated and fuzzy entries
    are left out (msgfmt drops them): the page then shows the source."""
    with tempfile.TemporaryDirectory() as dossier:
        mo = os.path.join(dossier, "c.mo")
        subprocess.run(["msgfmt", "-o", mo, catalogue_po], check=True)
        with open(mo, "rb") as f:
            traductions = gettext.GNUTranslations(f)
    textes, pluriels = {}, {}
    for cle, valeur in sorted(traductions._catalog.items(), key=lambda e: str(e[0])):
        if isinstance(cle, tuple):
            source, rang = cle
            pluriels.setdefault(source, {})[rang] = valeur
        elif cle:
            textes[cle] = valeur
    pluriels = {s: [formes[i] for i in sorted(formes)] for s, formes in pluriels.items()}
    code = os.path.splitext(os.path.basename(catalogue_po))[0]
    with open(sortie, "w", encoding="utf-8") as f:
        json.dump({"langue": code, "textes": textes, "pluriels": pluriels}, f,
                  ensure_ascii=False, separators=(",", ":"))


def principal(arguments):
    if arguments[:1] == ["extraire"] and len(arguments) == 1:
        extraire()
    elif arguments[:1] == ["json"] and len(arguments) == 3:
        page(arguments[1], arguments[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    principal(sys.argv[1:])
