#!/usr/bin/env python3
"""The catalogues of po/: extraction of the marked texts, merging, and the page's form.

  traductions.py extraire        writes po/lumivane-led-badge.pot from the sources and
                                 merges it into every po/<code>.po (French is refilled
                                 from the sources: it is their own language)
  traductions.py json PO SORTIE  the catalogue PO as the page reads it (build step)
  traductions.py verifier catalogues [--racine DOSSIER]
                                 every catalogue of po/LINGUAS holds each marked text of the
                                 sources, translated, not fuzzy, with the {places} of its
                                 source; the committed template is up to date
  traductions.py verifier non-marques [--racine DOSSIER] [FICHIER…]
                                 no French text the user reads is left unmarked in the C++
                                 sources, the page's scripts (ui/**/*.js) and ui/index.html
                                 (or in the FICHIERs given); a text that stays French is
                                 written to the journal (APPEL_POUR_LE_JOURNAL) or follows
                                 a comment NON-TRADUIT: <why>

The marked texts: _("…"), N_("…") and n_("…", "…", n) in C++; t("…"), tn("…", "…", n) and
N_("…") in the page's scripts; elements and attributes marked data-t and data-t-attr in
index.html; Name, Comment and Keywords of the desktop entry; the metainfo's texts.
"""
import fnmatch
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile

try:
    import polib
except ImportError:
    # A python3 other than Debian's (pyenv, a virtual environment): the polib that the
    # python3-polib package installs, a single pure-Python file.
    sys.path.append("/usr/lib/python3/dist-packages")
    import polib

RACINE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PO = os.path.join(RACINE, "po")
DOMAINE = "lumivane-led-badge"
MODELE = os.path.join(PO, DOMAINE + ".pot")

# French plural rule: 0 and 1 take the singular.
PLURIEL_FRANCAIS = "nplurals=2; plural=(n > 1);"


def fichiers_suivis(*motifs):
    """The files of the tree matching `motifs` (git pathspecs, whose * crosses folders): those
    git follows, or, in a copy without git (the tree checked on Debian 13), those on disk."""
    if os.path.exists(os.path.join(RACINE, ".git")):
        sortie = subprocess.run(["git", "ls-files", "--", *motifs], cwd=RACINE, check=True,
                                capture_output=True, text=True).stdout
        return sorted(l for l in sortie.splitlines() if l)
    trouves = []
    for dossier, sous_dossiers, fichiers in os.walk(RACINE):
        sous_dossiers[:] = [d for d in sous_dossiers if d not in (".git", "build", "node_modules")]
        for nom in fichiers:
            chemin = os.path.relpath(os.path.join(dossier, nom), RACINE).replace(os.sep, "/")
            if any(fnmatch.fnmatchcase(chemin, motif) for motif in motifs):
                trouves.append(chemin)
    return sorted(trouves)


def choisir_racine(dossier):
    """Works on the tree at `dossier` instead of this script's own (the checks' tests)."""
    global RACINE, PO, MODELE
    RACINE = os.path.abspath(dossier)
    PO = os.path.join(RACINE, "po")
    MODELE = os.path.join(PO, DOMAINE + ".pot")


def sources_cpp():
    return [f for f in fichiers_suivis("moteur/*.cpp", "moteur/*.hpp", "app/*.cpp", "app/*.hpp")
            if "/tests/" not in f]


def sources_page():
    return fichiers_suivis("ui/*.js", "ui/*.mjs")


def langues():
    with open(os.path.join(PO, "LINGUAS"), encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


OPTIONS_XGETTEXT = ["--from-code=UTF-8", "--add-comments=TRANSLATORS:", "--sort-by-file",
                    "--package-name=lumivane-led-badge", "--msgid-bugs-address=support@lumivane.example"]


def xgettext(sortie, langage, fichiers, mots_cles, tous=False, silence=False, joindre=False,
             autres=()):
    """Runs xgettext on `fichiers` into `sortie`. `tous`: every string literal, marked or not;
    `silence`: its warnings (empty strings, \\r…) are not shown, only its failure; `joindre`:
    added to what `sortie` already holds (a text found in both keeps both places)."""
    commande = ["xgettext", "-o", sortie, *OPTIONS_XGETTEXT, "--force-po", *autres]
    if joindre:
        commande.append("--join-existing")
    if langage:
        commande += ["-L", langage]
    if tous:
        commande += ["--extract-all", "--add-comments=NON-TRADUIT"]
    commande += ["--keyword=" + m for m in mots_cles]
    if mots_cles:
        commande.append("--keyword")  # no default keywords but ours
    resultat = subprocess.run(commande + fichiers, cwd=RACINE, capture_output=silence, text=True)
    if resultat.returncode != 0:
        if silence:
            sys.stderr.write(resultat.stderr)
        raise SystemExit(f"xgettext a échoué sur {' '.join(fichiers)}")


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
            # Text beside elements in an unmarked parent is kept with the parent's text.
            self._pile[-1][1].append(donnees)


def lire_html(chemin):
    lecteur = TextesHtml()
    with open(os.path.join(RACINE, chemin), encoding="utf-8") as f:
        lecteur.feed(f.read())
    return lecteur


def ecrire_pot_html(sortie, chemin, textes):
    pot = polib.POFile(wrapwidth=79)
    pot.metadata = {"Content-Type": "text/plain; charset=UTF-8"}
    entrees = {}
    for texte, ligne in textes:
        if texte not in entrees:
            entrees[texte] = polib.POEntry(msgid=texte, msgstr="")
            pot.append(entrees[texte])
        entrees[texte].occurrences.append((chemin, str(ligne)))
    pot.save(sortie)


MOTS_CLES_CPP = ["_", "N_", "n_:1,2"]
MOTS_CLES_JS = ["t", "tn:1,2", "N_"]
FORMAT_DES_PLACES = "python-brace-format"


def extraire_modele(sortie, silence=False):
    """Every marked text of the sources into the template `sortie`; `silence`: without
    xgettext's warnings."""
    with tempfile.TemporaryDirectory() as dossier:
        # One template joined file after file, so that a text marked in the C++ and in the
        # page (the gauge's words) keeps both places.
        html = os.path.join(dossier, "html.pot")
        ecrire_pot_html(html, "ui/index.html", lire_html("ui/index.html").marques)
        xgettext(sortie, "C++", sources_cpp(), MOTS_CLES_CPP, silence=silence)
        xgettext(sortie, "JavaScript", sources_page(), MOTS_CLES_JS, silence=silence, joindre=True)
        xgettext(sortie, "PO", [html], [], silence=silence, joindre=True)
        bureau = fichiers_suivis("packaging/*.desktop.in")
        if bureau:
            xgettext(sortie, "Desktop", bureau, [], silence=silence, joindre=True)
        metainfo = fichiers_suivis("packaging/*.metainfo.xml.in")
        if metainfo:
            xgettext(sortie, None, metainfo, [], silence=silence, joindre=True,
                     autres=["--its=/usr/share/gettext/its/metainfo.its"])
        marquer_places(sortie)
        subprocess.run(["msgcat", "--sort-by-file", "-o", sortie, sortie], check=True)
        # xgettext's header names the package; its date would change the template at each
        # extraction.
        with open(sortie, encoding="utf-8") as f:
            texte = f.read()
        texte = texte.replace("# SOME DESCRIPTIVE TITLE.", "# The texts of Lumivane LED Badge that the user reads.")
        texte = texte.replace("# Copyright (C) YEAR THE PACKAGE'S COPYRIGHT HOLDER\n", "")
        texte = texte.replace("# FIRST AUTHOR <EMAIL@ADDRESS>, YEAR.\n", "")
        texte = "".join(l for l in texte.splitlines(True) if not l.startswith('"POT-Creation-Date:'))
        with open(sortie, "w", encoding="utf-8") as f:
            f.write(texte)


def marquer_places(modele):
    """Flags python-brace-format each text that holds a {place}, so that msgfmt --check-format
    (the build's and the check's) and the translators' tools compare its places. xgettext's
    --flag=…:python-brace-format cannot: it keeps a format's flags for the languages of that
    format, and -L C++ or -L JavaScript ignore it (xgettext 0.21)."""
    # Written unwrapped: msgcat then wraps the texts as xgettext does, and keeps comments whole.
    pot = polib.pofile(modele, wrapwidth=0)
    for e in pot:
        # xgettext 0.23 (Debian 13) takes some texts with braces for std::format ones; our
        # places are not, and the template must be the same whichever release made it.
        if "c++-format" in e.flags:
            e.flags.remove("c++-format")
        if (places(e.msgid) or places(e.msgid_plural)) and FORMAT_DES_PLACES not in e.flags:
            e.flags.append(FORMAT_DES_PLACES)
    pot.save(modele)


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
    are left out, as msgfmt leaves them out of a .mo: the page then shows the source."""
    textes, pluriels = {}, {}
    for e in sorted(polib.pofile(catalogue_po).translated_entries(), key=lambda e: e.msgid):
        if e.msgid_plural:
            pluriels[e.msgid] = formes(e)
        else:
            textes[e.msgid] = e.msgstr
    code = os.path.splitext(os.path.basename(catalogue_po))[0]
    with open(sortie, "w", encoding="utf-8") as f:
        json.dump({"langue": code, "textes": textes, "pluriels": pluriels}, f,
                  ensure_ascii=False, separators=(",", ":"))


def formes(e):
    """The translations of an entry: its one msgstr, or its plural forms in order."""
    return [e.msgstr_plural[k] for k in sorted(e.msgstr_plural)] if e.msgid_plural else [e.msgstr]


def textes_po(catalogue):
    """The entries of a catalogue (its path or its polib.POFile) that are texts (not obsolete),
    by key."""
    if isinstance(catalogue, str):
        catalogue = polib.pofile(catalogue)
    return {(e.msgctxt, e.msgid, e.msgid_plural or None): e
            for e in catalogue if not e.obsolete and e.msgid != ""}


# ---------------------------------------------------------------- the catalogues' check

# How a text is cut at its places, the rule of the application and the page (the table of
# cases tests/cas/places.json): "{{" and "}}" write one brace; a place is "{", any characters
# but braces, "}", named by what is between without the spaces around it; any other brace is
# alone.
MORCEAU = re.compile(r"\{\{|\}\}|\{([^{}]*)\}|[{}]")


def morceaux(texte):
    """The pieces of `texte`: ("texte", written text), ("place", name) or ("seule", brace)."""
    resultat, fin = [], 0

    def ecrire(genre, valeur):
        if genre == "texte" and resultat and resultat[-1][0] == "texte":
            resultat[-1] = ("texte", resultat[-1][1] + valeur)
        elif valeur or genre == "place":
            resultat.append((genre, valeur))

    for m in MORCEAU.finditer(texte):
        ecrire("texte", texte[fin:m.start()])
        if m.group(0) in ("{{", "}}"):
            ecrire("texte", m.group(0)[0])
        elif m.group(1) is not None:
            ecrire("place", m.group(1).strip(" "))
        else:
            ecrire("seule", m.group(0))
        fin = m.end()
    ecrire("texte", texte[fin:])
    return resultat


def places(texte):
    return {nom for genre, nom in morceaux(texte or "") if genre == "place"}


def apercu(texte, longueur=90):
    texte = texte.replace("\n", "\\n")
    return texte if len(texte) <= longueur else texte[:longueur - 1] + "…"


# msgfmt --check-format reads a text flagged python-brace-format with Python's rule, which is
# ours for plain names ({nom}, {n}) in a text without a lone brace. What it misses, left to
# fautes_places:
# - a text Python's rule refuses: "{ nom }", "{Société 2}", a lone "{" (msgfmt then compares
#   nothing: "Bonjour {Société 2}" → "Hello" passes);
# - a place Python reads otherwise: "{n:>3}" is "n" to it (a place named "n:>3" to us), "{}"
#   a number;
# - the forms of a plural: msgfmt compares each to msgid_plural, and a form used for one
#   number only checks that it adds no place: "{nom} : un message" / "{nom} : {n} messages"
#   translated "One message" loses {nom} and passes.
NOM_SIMPLE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def lu_par_msgfmt(e):
    """Whether msgfmt --check-format compares the places of `e` as our rule does."""
    if FORMAT_DES_PLACES not in e.flags or e.msgid_plural:
        return False
    return all(m.group(0) in ("{{", "}}") or NOM_SIMPLE.fullmatch(m.group(1) or "")
               for texte in (e.msgid, e.msgstr) for m in MORCEAU.finditer(texte))


def fautes_places(entree, nombre_formes):
    """What the translations of `entree` do to the named places of its source."""
    if not entree.msgid_plural:
        attendues = places(entree.msgid)
        trouvees = places(entree.msgstr)
        return [faute_places(attendues, attendues, trouvees, "")] if attendues != trouvees else []
    singulier, pluriel = places(entree.msgid), places(entree.msgid_plural)
    fautes = []
    for rang, forme in enumerate(formes(entree)):
        trouvees = places(forme)
        # A form may drop a place that only one of the French forms carries (the singular
        # often says "un" where the plural says {n}); it may not invent or rename one, and
        # the forms that stand for several numbers keep every place of the plural.
        attendues = singulier & pluriel
        if rang > 0 or nombre_formes == 1:
            attendues |= pluriel
        else:
            attendues |= singulier
        if trouvees - (singulier | pluriel) or attendues - trouvees:
            fautes.append(faute_places(attendues, singulier | pluriel, trouvees, f" (msgstr[{rang}])"))
    return fautes


def faute_places(attendues, permises, trouvees, forme):
    manquantes = ", ".join("{" + p + "}" for p in sorted(attendues - trouvees))
    inconnues = ", ".join("{" + p + "}" for p in sorted(trouvees - permises))
    detail = "; ".join(x for x in (manquantes and f"il manque {manquantes}",
                                   inconnues and f"{inconnues} n'est pas dans la source") if x)
    return forme, detail


def relatif(chemin):
    return os.path.relpath(chemin, RACINE)


def verifier_modele(modele_frais):
    """The committed template against the one the sources give. The #: references are not
    compared: they move with every edit above a marked text, and nothing reads them but the
    translator looking for context."""
    frais = textes_po(modele_frais)
    if not os.path.exists(MODELE):
        return [f"{relatif(MODELE)} manque : lancez make traductions"]
    engage = textes_po(MODELE)

    def contenu(e):
        return (e.comment, sorted(e.flags))

    ajoutes = [e for k, e in frais.items() if k not in engage]
    retires = [e for k, e in engage.items() if k not in frais]
    changes = [e for k, e in frais.items() if k in engage and contenu(e) != contenu(engage[k])]
    if not (ajoutes or retires or changes):
        return []
    fautes = [f"{relatif(MODELE)} n'est pas à jour : lancez make traductions"]
    fautes += [f"  nouveau texte marqué ({e.occurrences[0][0]}:{e.occurrences[0][1]}) : "
               f"« {apercu(e.msgid)} »" for e in ajoutes if e.occurrences]
    fautes += [f"  texte qui n'est plus marqué : « {apercu(e.msgid)} »" for e in retires]
    fautes += [f"  commentaire ou format changé : « {apercu(e.msgid)} »" for e in changes]
    return fautes


def verifier_catalogue(code, modele_frais):
    chemin = os.path.join(PO, code + ".po")
    nom = relatif(chemin)
    if not os.path.exists(chemin):
        return [f"{nom} manque (langue de po/LINGUAS) : lancez make traductions"]
    fautes = []
    verdict = subprocess.run(["msgfmt", "--check", "-o", os.devnull, chemin],
                             capture_output=True, text=True)
    if verdict.returncode != 0:
        fautes.append(f"{nom} : msgfmt --check le refuse :\n" + verdict.stderr.rstrip())
    # The entries msgfmt refused, said again below in our words (both sides of each place).
    catalogue = polib.pofile(chemin)
    debuts = sorted(e.linenum for e in catalogue)
    lignes = re.findall(rf"^{re.escape(chemin)}:(\d+): (?!warning)", verdict.stderr, re.M)
    refusees = {max((d for d in debuts if d <= int(l)), default=0) for l in lignes}
    textes = textes_po(catalogue)
    attendus = textes_po(modele_frais)
    trouve = re.search(r"nplurals\s*=\s*(\d+)", catalogue.metadata.get("Plural-Forms", ""))
    nombre_formes = int(trouve.group(1)) if trouve else 2
    for cle, e in attendus.items():
        if cle not in textes:
            ref = "".join(f" ({f}:{l})" for f, l in e.occurrences[:1])
            fautes.append(f"{nom} : texte absent du catalogue{ref} : « {apercu(e.msgid)} » "
                          "(lancez make traductions, puis traduisez-le)")
    for cle, e in textes.items():
        ou = f"{nom}:{e.linenum}"
        if cle not in attendus:
            fautes.append(f"{ou} : texte qui n'est plus dans les sources : « {apercu(e.msgid)} » "
                          "(lancez make traductions)")
            continue
        if "fuzzy" in e.flags:
            fautes.append(f"{ou} : traduction à revoir (fuzzy) : « {apercu(e.msgid)} » : "
                          "vérifiez-la puis retirez la marque fuzzy")
        if any(forme == "" for forme in formes(e)):
            fautes.append(f"{ou} : texte non traduit : « {apercu(e.msgid)} »")
            continue
        if e.linenum in refusees or not lu_par_msgfmt(e):
            fautes += [f"{ou} : la traduction{forme} de « {apercu(e.msgid)} » ne garde pas les "
                       f"emplacements de sa source ({detail})"
                       for forme, detail in fautes_places(e, nombre_formes)]
        if code == LANGUE_DES_SOURCES:
            sources = [e.msgid] if not e.msgid_plural else [e.msgid, e.msgid_plural]
            if formes(e) != sources:
                fautes.append(f"{ou} : le catalogue français n'est pas son texte source : "
                              f"« {apercu(e.msgid)} » (ne le modifiez pas à la main : "
                              "lancez make traductions)")
    return fautes


LANGUE_DES_SOURCES = "fr"


def verifier_catalogues():
    """Every catalogue of po/LINGUAS holds each text marked in the sources, translated, not
    fuzzy, with the named places of its source, and msgfmt --check accepts it; the committed
    template is the one the sources give."""
    with tempfile.TemporaryDirectory() as dossier:
        modele_frais = os.path.join(dossier, "frais.pot")
        extraire_modele(modele_frais, silence=True)
        fautes = verifier_modele(modele_frais)
        for code in langues():
            fautes += verifier_catalogue(code, modele_frais)
    return fautes


# ---------------------------------------------------------------- French left unmarked

# What reads as French to a user: a word with a French accent; or words with a French
# function word, an elision (l'…), French spacing before : ; ! ?, or the shape of a sentence
# (a capital first, a full stop last); where the page shows text (see chaines_page.mjs),
# any word.
# Placeholders ({nom}, ${…}, %s) are not words; the product's name is the same in every
# language.
NOM_DU_PRODUIT = "Lumivane LED Badge"
PLACES_ET_FORMATS = re.compile(r"\{[^{}\s]*\}|%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?[a-zA-Z]")
MOT = re.compile(r"[^\W\d_]+(?:['’-][^\W\d_]+)*")
LETTRES_FRANCAISES = set("éèêëàâäçôöîïùûüÿœæÉÈÊËÀÂÄÇÔÖÎÏÙÛÜŸŒÆ«»")
MOTS_OUTILS = {"le", "la", "les", "un", "une", "des", "du", "de", "au", "aux", "et", "ou", "est",
               "sont", "pas", "ne", "pour", "sur", "dans", "avec", "sans", "vos", "votre", "vous",
               "nous", "ce", "cette", "ces", "cet", "qui", "que", "il", "elle", "ils", "se", "son",
               "sa", "ses", "leur", "par", "mon", "ma", "mes", "tout", "tous", "toutes", "puis"}
ELISION = re.compile(r"(?<![^\W\d_])(?:[cdjlmnst]|qu)['’][^\W\d_]", re.IGNORECASE)
ESPACE_FRANCAISE = re.compile(r"[^\W\d_]\s+[:;!?]")


def ressemble_francais(texte, lu=False):
    texte = PLACES_ET_FORMATS.sub(" ", texte).replace(NOM_DU_PRODUIT, " ")
    mots = [m for m in MOT.findall(texte) if len(m) >= 2]
    if not mots:
        return False
    if lu:
        return True
    accent = any(c in LETTRES_FRANCAISES for c in texte)
    if len(texte.split()) == 1:
        # One token: a French word ("allumée"), not an identifier, path or selector.
        return accent and MOT.fullmatch(texte.strip(" .,;:!?…")) is not None
    phrase = texte.strip()
    return (accent or any(m.lower() in MOTS_OUTILS for m in mots)
            or ELISION.search(texte) is not None or ESPACE_FRANCAISE.search(texte) is not None
            or (len(mots) >= 2 and phrase[0].isupper() and phrase[-1] in ".!?…"))


def non_traduit(lignes, numero):
    """Whether the comment block just above line `numero` (1-based) says NON-TRADUIT."""
    k = numero - 2
    while k >= 0:
        ligne = lignes[k].strip()
        commentaire = ligne.startswith(("//", "/*", "*", "<!--")) or ligne.endswith(("*/", "-->"))
        if not commentaire:
            return False
        if "NON-TRADUIT" in ligne:
            return True
        k -= 1
    return False


# Texts of the C++ sources that stay French by rule: the journal's lines and the details of
# failures that go to it, read by support whatever the language (the user reads the command
# layer's sentence beside them), and the developer's own (an assertion's). A literal is one of
# them when its statement calls one of these functions; when its statement builds a variable
# that a later statement of the same function gives to one of them ("ligne" given to
# journaliser); or when it sits in a function whose name says it makes a journal line
# (ligne_journal_serie).
#   journaliser          writes a line of the journal
#   echec                the engine's reading details (moteur/src/modele.cpp)
#   PanneFilUsb, echouer, communication, erreur_globale
#                        the transport's failure details (moteur/src/transport.cpp)
#   assert, static_assert
APPEL_POUR_LE_JOURNAL = re.compile(r"\b(?:journaliser|echec|echouer|communication|erreur_globale"
                                   r"|assert|static_assert)\s*\(|\bPanneFilUsb\s*\{")
CHAINES_ET_COMMENTAIRES = re.compile(r'R"([^(\s]*)\((?:.|\n)*?\)\1"|"(?:\\.|[^"\\\n])*"'
                                     r"|'(?:\\.|[^'\\\n])*'|//[^\n]*|/\*(?:.|\n)*?\*/")
VARIABLE_ECRITE = re.compile(r"\b(\w+)\s*\+?=(?!=)")
DEBUT_DE_FONCTION = re.compile(r"^[A-Za-z][^;=\n]*?\b(\w+)\s*\(", re.M)


class CodeCpp:
    """A C++ source with its strings and comments blanked (its lines kept): its code alone."""

    def __init__(self, source):
        self.code = CHAINES_ET_COMMENTAIRES.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), source)
        self.lignes = [0] + [m.end() for m in re.finditer("\n", self.code)]

    def fin(self, texte, depuis):
        """Where `texte` is next found from `depuis`, or the end of the code."""
        trouve = self.code.find(texte, depuis)
        return len(self.code) if trouve < 0 else trouve

    def pour_le_journal(self, ligne):
        """Whether the literals that start on `ligne` are written to the journal (see above)."""
        debut = self.lignes[ligne - 1]
        avant = max(self.code.rfind(c, 0, debut) for c in ";{}") + 1
        apres = self.fin(";", debut) + 1
        instruction = self.code[avant:apres]
        if APPEL_POUR_LE_JOURNAL.search(instruction):
            return True
        variable = VARIABLE_ECRITE.search(instruction)
        if variable:
            donnee = re.compile(rf"\b{variable.group(1)}\b")
            for appel in APPEL_POUR_LE_JOURNAL.finditer(self.code, apres, self.fin("\n}", apres)):
                if donnee.search(self.code, appel.end(), self.fin(";", appel.end())):
                    return True
        fonctions = list(DEBUT_DE_FONCTION.finditer(self.code, 0, self.fin("\n", debut)))
        return bool(fonctions) and "journal" in fonctions[-1].group(1) \
            and "\n}" not in self.code[fonctions[-1].end():debut]


def occurrences_po(chemin):
    """(file, line, text) of each place of each text of a template, plural forms included."""
    resultat = set()
    for e in textes_po(chemin).values():
        for fichier, ligne in e.occurrences:
            resultat.add((fichier, int(ligne), e.msgid))
            if e.msgid_plural:
                resultat.add((fichier, int(ligne), e.msgid_plural))
    return resultat


def chaines_cpp(fichiers):
    """(file, line, text, marked) of every string literal of the C++ files, read by xgettext:
    once for all (--extract-all) and once for the marked ones, each at its place."""
    with tempfile.TemporaryDirectory() as dossier:
        tous, marques = os.path.join(dossier, "tous.pot"), os.path.join(dossier, "marques.pot")
        xgettext(tous, "C++", fichiers, [], tous=True, silence=True)
        xgettext(marques, "C++", fichiers, MOTS_CLES_CPP, silence=True)
        toutes = occurrences_po(tous)
        marquees = set()
        for e in textes_po(marques).values():
            for fichier, ligne in e.occurrences:
                marquees.add((fichier, int(ligne), e.msgid))
                if e.msgid_plural:
                    # The plural's own line is not in the template: the first one at or after
                    # its singular's.
                    suite = sorted(o for o in toutes if o[0] == fichier and o[2] == e.msgid_plural
                                   and o[1] >= int(ligne))
                    marquees.update(suite[:1])
    return sorted((f, l, texte, (f, l, texte) in marquees) for f, l, texte in toutes)


def chaines_page(fichiers):
    """{file: [(line, text, marked, read)…]} of the page's scripts, read by acorn (see
    scripts/chaines_page.mjs). Not by xgettext --extract-all: xgettext 0.21 (Debian 12) skips
    template literals, and a shift "<<", which it takes for an XML literal, makes it lose every
    string after it. acorn (node-acorn, on Debian 12 and 13) reads the modules whole; xgettext
    still extracts the marked texts into the template, and marques_non_extraites says what it
    misses."""
    lecteur = os.path.join(os.path.dirname(os.path.abspath(__file__)), "chaines_page.mjs")
    try:
        resultat = subprocess.run(["node", lecteur, *fichiers], cwd=RACINE, capture_output=True,
                                  text=True)
    except FileNotFoundError:
        raise SystemExit("node est introuvable : il lit les scripts de la page (paquets nodejs "
                         "et node-acorn)")
    try:
        lues = json.loads(resultat.stdout)
    except json.JSONDecodeError:
        raise SystemExit(f"{lecteur} a échoué (paquet node-acorn ?) :\n{resultat.stderr}")
    if "erreur" in lues:
        raise SystemExit(f"{lues['erreur']} : script illisible")
    return lues


def marques_non_extraites(fichier, chaines):
    """The texts marked in a page's script that xgettext does not extract, which the catalogue
    would then never hold: a template literal given to t(), or calls that xgettext 0.21 misses
    once a template literal has led it astray."""
    marquees = [(l, texte) for l, texte, marque, _ in chaines if marque]
    if not marquees:
        return []
    with tempfile.TemporaryDirectory() as dossier:
        modele = os.path.join(dossier, "page.pot")
        xgettext(modele, "JavaScript", [fichier], MOTS_CLES_JS, silence=True)
        lus = {t for _, _, t in occurrences_po(modele)}
    return [(fichier, l, texte) for l, texte in marquees if texte not in lus]


def sources_a_verifier():
    return sources_cpp() + sources_page() + ["ui/index.html"]


def non_marques(fichiers=None):
    """Each French text of the sources that is neither marked, nor written to the journal, nor
    said NON-TRADUIT, as (file, line, text); and each text marked in the page's scripts that
    xgettext misses."""
    fichiers = fichiers or sources_a_verifier()
    for fichier in fichiers:
        if not os.path.isfile(os.path.join(RACINE, fichier)):
            raise SystemExit(f"{fichier} : fichier introuvable sous {RACINE}")
    cpp = [f for f in fichiers if f.endswith((".cpp", ".hpp", ".h", ".cc"))]
    scripts = [f for f in fichiers if f.endswith((".js", ".mjs"))]
    for fichier in fichiers:
        if fichier not in cpp + scripts and not fichier.endswith(".html"):
            raise SystemExit(f"{fichier} : ni C++, ni script, ni page : je ne sais pas le lire")
    trouves, perdus = [], []
    if cpp:
        trouves += [(f, l, texte) for f, l, texte, marque in chaines_cpp(cpp)
                    if not marque and ressemble_francais(texte)]
    for fichier, chaines in (chaines_page(scripts) if scripts else {}).items():
        trouves += [(fichier, l, texte) for l, texte, marque, lu in chaines
                    if not marque and ressemble_francais(texte, lu)]
        perdus += marques_non_extraites(fichier, chaines)
    for fichier in fichiers:
        if fichier.endswith(".html"):
            # Every text of the page's markup is read by the user.
            trouves += [(fichier, l, texte) for texte, l in lire_html(fichier).libres
                        if ressemble_francais(texte, lu=True)]
    sources, codes = {}, {}
    resultat = []
    for fichier, ligne, texte in sorted(set(trouves)):
        if fichier not in sources:
            with open(os.path.join(RACINE, fichier), encoding="utf-8") as f:
                sources[fichier] = f.read()
            codes[fichier] = CodeCpp(sources[fichier]) if fichier in cpp else None
        if codes[fichier] and codes[fichier].pour_le_journal(ligne):
            continue
        if not non_traduit(sources[fichier].splitlines(), ligne):
            resultat.append((fichier, ligne, texte))
    return resultat, perdus


def verifier(arguments):
    """traductions.py verifier catalogues|non-marques [--racine DOSSIER] [FICHIER…]"""
    if arguments[:1] not in (["catalogues"], ["non-marques"]):
        sys.exit(__doc__)
    quoi, reste = arguments[0], arguments[1:]
    if reste[:1] == ["--racine"] and len(reste) >= 2:
        choisir_racine(reste[1])
        reste = reste[2:]
    if any(r.startswith("-") for r in reste) or (quoi == "catalogues" and reste):
        sys.exit(__doc__)
    if quoi == "catalogues":
        fautes = verifier_catalogues()
        for faute in fautes:
            print(faute, file=sys.stderr)
        if fautes:
            nombre = sum(1 for f in fautes if not f.startswith(" "))
            sys.exit(f"{nombre} problème(s) dans po/ : les catalogues ne suivent pas les "
                     "textes marqués des sources.")
        print(f"po/ : le modèle et les catalogues {', '.join(langues())} suivent les sources.")
        return
    fichiers = reste or sources_a_verifier()
    oublies, perdus = non_marques(fichiers)
    for fichier, ligne, texte in oublies:
        print(f"{fichier}:{ligne}: texte français non marqué : « {apercu(texte, 120)} »",
              file=sys.stderr)
    for fichier, ligne, texte in perdus:
        print(f"{fichier}:{ligne}: texte marqué que xgettext ne lit pas : « {apercu(texte, 120)} » "
              "(t() et tn() veulent un texte entre guillemets ; plus haut, un « << » suivi d'un "
              "gabarit `…${…}…` égare xgettext 0.21)",
              file=sys.stderr)
    if oublies or perdus:
        sys.exit(f"{len(oublies) + len(perdus)} texte(s) à reprendre. Marquez chaque texte que "
                 "l'utilisateur lit : _(), N_(), n_() en C++ ; t(), tn(), N_() dans les scripts "
                 "de la page ; "
                 "data-t, data-t-attr dans ui/index.html. Un texte qui doit rester en français "
                 "(nom de fichier, mot d'un protocole) est précédé d'un commentaire « NON-TRADUIT: "
                 "<raison> ».")
    print(f"Aucun texte français non marqué dans {len(fichiers)} fichier(s).")


def principal(arguments):
    if arguments[:1] == ["extraire"] and len(arguments) == 1:
        extraire()
    elif arguments[:1] == ["json"] and len(arguments) == 3:
        page(arguments[1], arguments[2])
    elif arguments[:1] == ["verifier"]:
        verifier(arguments[1:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    principal(sys.argv[1:])
