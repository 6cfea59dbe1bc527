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
                                 sources, ui/*.js and ui/index.html (or in the FICHIERs
                                 given); a text that stays French follows a comment
                                 NON-TRADUIT: <why>

The marked texts: _("…"), N_("…") and n_("…", "…", n) in C++; t("…"), tn("…", "…", n) and
N_("…") in the page's script; elements and attributes marked data-t and data-t-attr in
index.html; Name, Comment and Keywords of the desktop entry; the metainfo's texts.
"""
import fnmatch
import gettext
import html.parser
import json
import os
import re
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


MOTS_CLES_CPP = ["_", "N_", "n_:1,2"]
MOTS_CLES_JS = ["t", "tn:1,2", "N_"]


def extraire_modele(sortie, silence=False):
    """Every marked text of the sources into the template `sortie`; `silence`: without
    xgettext's warnings."""
    with tempfile.TemporaryDirectory() as dossier:
        # One template joined file after file, so that a text marked in the C++ and in the
        # page (the gauge's words) keeps both places.
        html = os.path.join(dossier, "html.pot")
        ecrire_pot_html(html, "ui/index.html", lire_html("ui/index.html").marques)
        xgettext(sortie, "C++", sources_cpp(), MOTS_CLES_CPP, silence=silence)
        xgettext(sortie, "JavaScript", fichiers_suivis("ui/*.js"), MOTS_CLES_JS, silence=silence, joindre=True)
        xgettext(sortie, "PO", [html], [], silence=silence, joindre=True)
        bureau = fichiers_suivis("packaging/*.desktop.in")
        if bureau:
            xgettext(sortie, "Desktop", bureau, [], silence=silence, joindre=True)
        metainfo = fichiers_suivis("packaging/*.metainfo.xml.in")
        if metainfo:
            xgettext(sortie, None, metainfo, [], silence=silence, joindre=True,
                     autres=["--its=/usr/share/gettext/its/metainfo.its"])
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


# ---------------------------------------------------------------- reading catalogues

class Entree:
    """One entry of a .po or .pot file."""

    def __init__(self, ligne):
        self.ligne = ligne           # where its msgid is
        self.msgctxt = None
        self.msgid = ""
        self.msgid_pluriel = None
        self.msgstr = []             # one form, or one per plural form
        self.drapeaux = set()        # fuzzy, c-format…
        self.extraits = []           # #. comments
        self.references = []         # (file, line) of #:
        self.obsolete = False

    def cle(self):
        return (self.msgctxt, self.msgid, self.msgid_pluriel)


ECHAPPEMENTS_PO = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "a": "\a", "b": "\b",
                   "f": "\f", "v": "\v"}


def chaine_po(texte, chemin, numero):
    texte = texte.strip()
    if len(texte) < 2 or texte[0] != '"' or texte[-1] != '"':
        raise SystemExit(f"{chemin}:{numero}: chaîne attendue entre guillemets")
    return re.sub(r'\\(.)', lambda m: ECHAPPEMENTS_PO.get(m.group(1), m.group(1)), texte[1:-1])


def lire_po(chemin):
    """The entries of a .po or .pot file, the header first; obsolete ones (#~) marked so."""
    entrees, courante, champ = [], None, None
    with open(chemin, encoding="utf-8") as f:
        lignes = f.read().splitlines()
    for numero, ligne in enumerate(lignes, 1):
        obsolete = ligne.startswith("#~")
        if obsolete:
            ligne = ligne[2:].lstrip()
        if not ligne.strip():
            courante, champ = None, None
            continue
        # An entry ends with its translations: what follows them starts the next one.
        debut = ligne.startswith("#") or ligne.startswith("msgctxt") or ligne.startswith("msgid ")
        if courante is None or (debut and courante.msgstr):
            courante, champ = Entree(numero), None
            entrees.append(courante)
        courante.obsolete = courante.obsolete or obsolete
        if ligne.startswith("#"):
            if ligne.startswith("#,"):
                courante.drapeaux.update(d.strip() for d in ligne[2:].split(",") if d.strip())
            elif ligne.startswith("#."):
                courante.extraits.append(ligne[2:].strip())
            elif ligne.startswith("#:"):
                for ref in ligne[2:].split():
                    fichier, _, num = ref.rpartition(":")
                    courante.references.append((fichier, int(num)) if num.isdigit() else (ref, 0))
            continue
        if ligne.startswith('"'):
            if champ is None:
                raise SystemExit(f"{chemin}:{numero}: suite de chaîne sans champ")
            valeur = chaine_po(ligne, chemin, numero)
        else:
            mot, _, reste = ligne.partition(" ")
            rang = re.fullmatch(r"msgstr(?:\[(\d+)\])?", mot)
            if rang:
                champ = int(rang.group(1) or 0)
                while len(courante.msgstr) <= champ:
                    courante.msgstr.append("")
            elif mot in ("msgctxt", "msgid", "msgid_plural"):
                champ = {"msgid_plural": "msgid_pluriel"}.get(mot, mot)
                setattr(courante, champ, "")
                if mot == "msgid":
                    courante.ligne = numero
            else:
                raise SystemExit(f"{chemin}:{numero}: ligne illisible : {ligne}")
            valeur = chaine_po(reste, chemin, numero)
        if isinstance(champ, int):
            courante.msgstr[champ] += valeur
        else:
            setattr(courante, champ, getattr(courante, champ) + valeur)
    return entrees


def textes_po(entrees):
    """The entries that are texts (not the header, not obsolete), by key."""
    return {e.cle(): e for e in entrees if not e.obsolete and e.msgid != ""}


# ---------------------------------------------------------------- the catalogues' check

# A named place of remplir() (C++) and remplirTexte() (page): {nom}; "{{" and "}}" are braces.
PLACE = re.compile(r"\{\{|\}\}|\{([A-Za-z_][A-Za-z0-9_]*)\}")


def places(texte):
    return {m.group(1) for m in PLACE.finditer(texte) if m.group(1)}


def apercu(texte, longueur=90):
    texte = texte.replace("\n", "\\n")
    return texte if len(texte) <= longueur else texte[:longueur - 1] + "…"


def fautes_places(entree, nombre_formes):
    """What the translations of `entree` do to the named places of its source."""
    if entree.msgid_pluriel is None:
        attendues = places(entree.msgid)
        trouvees = places(entree.msgstr[0]) if entree.msgstr else set()
        return [faute_places(attendues, attendues, trouvees, "")] if attendues != trouvees else []
    singulier, pluriel = places(entree.msgid), places(entree.msgid_pluriel)
    fautes = []
    for rang, forme in enumerate(entree.msgstr):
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


def nombre_formes_po(entrees):
    entete = next((e for e in entrees if e.msgid == "" and not e.obsolete), None)
    trouve = re.search(r"nplurals\s*=\s*(\d+)", entete.msgstr[0] if entete and entete.msgstr else "")
    return int(trouve.group(1)) if trouve else 2


def relatif(chemin):
    return os.path.relpath(chemin, RACINE)


def verifier_modele(modele_frais):
    """The committed template against the one the sources give. The #: references are not
    compared: they move with every edit above a marked text, and nothing reads them but the
    translator looking for context."""
    frais = textes_po(lire_po(modele_frais))
    if not os.path.exists(MODELE):
        return [f"{relatif(MODELE)} manque : lancez make traductions"]
    engage = textes_po(lire_po(MODELE))

    def contenu(e):
        return (e.extraits, sorted(e.drapeaux))

    ajoutes = [e for k, e in frais.items() if k not in engage]
    retires = [e for k, e in engage.items() if k not in frais]
    changes = [e for k, e in frais.items() if k in engage and contenu(e) != contenu(engage[k])]
    if not (ajoutes or retires or changes):
        return []
    fautes = [f"{relatif(MODELE)} n'est pas à jour : lancez make traductions"]
    fautes += [f"  nouveau texte marqué ({e.references[0][0]}:{e.references[0][1]}) : "
               f"« {apercu(e.msgid)} »" for e in ajoutes if e.references]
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
    entrees = lire_po(chemin)
    textes = textes_po(entrees)
    attendus = textes_po(lire_po(modele_frais))
    formes = nombre_formes_po(entrees)
    for cle, e in attendus.items():
        if cle not in textes:
            ref = "".join(f" ({f}:{l})" for f, l in e.references[:1])
            fautes.append(f"{nom} : texte absent du catalogue{ref} : « {apercu(e.msgid)} » "
                          "(lancez make traductions, puis traduisez-le)")
    for cle, e in textes.items():
        ou = f"{nom}:{e.ligne}"
        if cle not in attendus:
            fautes.append(f"{ou} : texte qui n'est plus dans les sources : « {apercu(e.msgid)} » "
                          "(lancez make traductions)")
            continue
        if "fuzzy" in e.drapeaux:
            fautes.append(f"{ou} : traduction à revoir (fuzzy) : « {apercu(e.msgid)} » : "
                          "vérifiez-la puis retirez la marque fuzzy")
        if not e.msgstr or any(forme == "" for forme in e.msgstr):
            fautes.append(f"{ou} : texte non traduit : « {apercu(e.msgid)} »")
            continue
        fautes += [f"{ou} : la traduction{forme} de « {apercu(e.msgid)} » ne garde pas les "
                   f"emplacements de sa source ({detail})" for forme, detail in fautes_places(e, formes)]
        if code == LANGUE_DES_SOURCES:
            sources = [e.msgid] if e.msgid_pluriel is None else [e.msgid, e.msgid_pluriel]
            if e.msgstr != sources:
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

# xgettext 0.21 (Debian 12) loses its way in the page's script: a shift `<<` (which it takes
# for the start of an XML literal) and, further down, a template literal `…${…}…` are enough
# for it to miss every text marked after them, and to take code for strings with
# --extract-all. The page's script is read here by this small lexer instead, which knows
# strings, template literals, comments and regular expressions; and what it finds marked is
# compared with what xgettext extracts (marques_non_extraites).

MOTS_AVANT_EXPRESSION = {"return", "typeof", "case", "in", "of", "new", "delete", "void", "throw",
                         "instanceof", "do", "else", "yield", "await"}
ECHAPPEMENTS_JS = {"n": "\n", "t": "\t", "r": "\r", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


def echappement_js(source, i):
    """The character escaped at source[i] (after the backslash) and where the next begins."""
    c = source[i]
    if c == "u" and source[i + 1:i + 2] == "{":
        fin = source.index("}", i)
        return chr(int(source[i + 2:fin], 16)), fin + 1
    if c == "u":
        return chr(int(source[i + 1:i + 5], 16)), i + 5
    if c == "x":
        return chr(int(source[i + 1:i + 3], 16)), i + 3
    if c == "\n":
        return "", i + 1
    return ECHAPPEMENTS_JS.get(c, c), i + 1


def jetons_js(source):
    """The tokens of a script: (kind, value, line) with kind "chaine" (a string or a template
    literal, whose ${…} reads {…}), "nom", "nombre" or "signe". A template literal's tokens
    are followed by those of its ${…}; it carries a fourth member, the rank of the last."""
    jetons, pile, gabarits = [], [], []   # pile: one entry per open brace, True for ${
    i, ligne, n = 0, 1, len(source)

    def precedent():
        return jetons[-1] if jetons else ("signe", ";", 0)

    def lire_gabarit(i):
        """Template text from i up to its closing ` or the next ${; returns the new index."""
        nonlocal ligne
        morceaux = gabarits[-1][1]
        while i < n:
            c = source[i]
            if c == "\\":
                car, i = echappement_js(source, i + 1)
                morceaux.append(car)
                continue
            if c == "`":
                rang, morceaux, _ = gabarits.pop()
                # Its ${…} tokens follow it: the last one's rank goes with it.
                jetons[rang] = ("chaine", "".join(morceaux), jetons[rang][2], len(jetons) - 1)
                return i + 1
            if c == "$" and source[i + 1:i + 2] == "{":
                morceaux.append("{…}")
                pile.append(True)
                return i + 2
            if c == "\n":
                ligne += 1
            morceaux.append(c)
            i += 1
        raise SystemExit(f"ligne {gabarits[-1][2]} : gabarit ` non fermé")

    while i < n:
        c = source[i]
        if c == "\n":
            ligne += 1
            i += 1
        elif c.isspace():
            i += 1
        elif source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
        elif source.startswith("/*", i):
            fin = source.find("*/", i + 2)
            fin = n if fin < 0 else fin + 2
            ligne += source.count("\n", i, fin)
            i = fin
        elif c in "'\"":
            debut, morceaux, i = ligne, [], i + 1
            while i < n and source[i] != c:
                if source[i] == "\\":
                    car, i = echappement_js(source, i + 1)
                    morceaux.append(car)
                elif source[i] == "\n":
                    raise SystemExit(f"ligne {ligne} : chaîne non fermée")
                else:
                    morceaux.append(source[i])
                    i += 1
            jetons.append(("chaine", "".join(morceaux), debut))
            i += 1
        elif c == "`":
            jetons.append(("chaine", None, ligne))
            gabarits.append((len(jetons) - 1, [], ligne))
            i = lire_gabarit(i + 1)
        elif c == "{":
            pile.append(False)
            jetons.append(("signe", c, ligne))
            i += 1
        elif c == "}":
            if pile and pile.pop():
                i = lire_gabarit(i + 1)
            else:
                jetons.append(("signe", c, ligne))
                i += 1
        elif c == "/":
            genre, valeur, _ = precedent()
            if genre in ("chaine", "nombre") or (genre == "nom" and valeur not in MOTS_AVANT_EXPRESSION) \
                    or (genre == "signe" and valeur in ")]}"):
                jetons.append(("signe", c, ligne))  # a division
                i += 1
                continue
            # A regular expression: up to its closing slash outside [classes], then its flags.
            i, classe = i + 1, False
            while i < n and (classe or source[i] != "/"):
                if source[i] == "\\":
                    i += 1
                elif source[i] == "[":
                    classe = True
                elif source[i] == "]":
                    classe = False
                elif source[i] == "\n":
                    raise SystemExit(f"ligne {ligne} : expression régulière non fermée")
                i += 1
            i += 1
            while i < n and (source[i].isalnum() or source[i] == "_"):
                i += 1
            jetons.append(("nombre", "/regexp/", ligne))
        elif c.isalpha() or c in "_$":
            debut = i
            while i < n and (source[i].isalnum() or source[i] in "_$"):
                i += 1
            jetons.append(("nom", source[debut:i], ligne))
        elif c.isdigit():
            debut = i
            while i < n and (source[i].isalnum() or source[i] in "._"):
                i += 1
            jetons.append(("nombre", source[debut:i], ligne))
        else:
            jetons.append(("signe", c, ligne))
            i += 1
    return jetons


# Where the page shows a text to the user: the properties of the page's tables of labels and
# the attributes the user reads, the children of noeud(), the texts handed to statut(),
# modale() and confirmer(), textContent and setAttribute() of a read attribute. A text there is
# checked even when it is a single word ("Annuler").
PROPRIETES_LUES = {"libelle", "aide", "title", "placeholder", "alt", "aria-label",
                   "aria-description", "aria-roledescription", "aria-valuetext"}
ARGUMENTS_LUS = {"noeud": lambda rang: rang >= 2, "statut": lambda rang: rang == 0,
                 "modale": lambda rang: rang == 0, "ouvrirModale": lambda rang: rang == 0,
                 "confirmer": lambda rang: rang <= 2}
MARQUES_JS = {"t": 1, "N_": 1, "tn": 2}   # the marking functions and how many texts they take


def chaines_js(source):
    """Each string of the script, strings joined by + as one: (line, text, marked, read),
    read when it sits where the page shows it to the user."""
    jetons = jetons_js(source)
    resultat, joints = [], set()
    appels = []  # per open bracket: [function called or None, argument's rank]

    def suivant(rang):  # the rank of the token after this one and its ${…}
        return (jetons[rang][3] if len(jetons[rang]) > 3 else rang) + 1

    for k, (genre, valeur, ligne, *_) in enumerate(jetons):
        if genre == "signe" and valeur in "([{":
            appelee = jetons[k - 1][1] if valeur == "(" and k and jetons[k - 1][0] == "nom" else None
            appels.append([appelee, 0])
        elif genre == "signe" and valeur in ")]}":
            if appels:
                appels.pop()
        elif genre == "signe" and valeur == "," and appels:
            appels[-1][1] += 1
        if genre != "chaine" or k in joints:
            continue
        # The string and those joined to it by +.
        fin, texte = k, valeur
        while suivant(fin) + 1 < len(jetons) and jetons[suivant(fin)][:2] == ("signe", "+") \
                and jetons[suivant(fin) + 1][0] == "chaine":
            fin = suivant(fin) + 1
            joints.add(fin)
            texte += jetons[fin][1]
        avant = jetons[k - 1] if k else ("signe", ";", 0)
        avant2 = jetons[k - 2] if k > 1 else ("signe", ";", 0)
        en_argument = avant[0] == "signe" and avant[1] in "(," and appels
        appelee, rang = appels[-1] if en_argument else (None, -1)
        marque = appelee in MARQUES_JS and rang < MARQUES_JS[appelee]
        lu = (
            (appelee in ARGUMENTS_LUS and ARGUMENTS_LUS[appelee](rang))
            or (avant[1] == ":" and avant2[0] in ("nom", "chaine") and avant2[1] in PROPRIETES_LUES)
            or (avant[1] == "=" and avant2[:2] in (("nom", "textContent"), ("nom", "innerText")))
            or (appelee == "setAttribute" and rang == 1
                and avant2[0] == "chaine" and avant2[1] in PROPRIETES_LUES)
        )
        resultat.append((ligne, texte, marque, bool(lu)))
    return resultat


# What reads as French to a user: a word with a French accent; or words with a French
# function word, an elision (l'…), French spacing before : ; ! ?, or the shape of a sentence
# (a capital first, a full stop last); where the page shows text (see chaines_js), any word.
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


def occurrences_po(chemin):
    """(file, line, text) of each place of each text of a template, plural forms included."""
    resultat = set()
    for e in lire_po(chemin):
        if e.msgid == "" or e.obsolete:
            continue
        for fichier, ligne in e.references:
            resultat.add((fichier, ligne, e.msgid))
            if e.msgid_pluriel is not None:
                resultat.add((fichier, ligne, e.msgid_pluriel))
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
        for e in lire_po(marques):
            for fichier, ligne in e.references:
                marquees.add((fichier, ligne, e.msgid))
                if e.msgid_pluriel is not None:
                    # The plural's own line is not in the template: the first one at or after
                    # its singular's.
                    suite = sorted(o for o in toutes if o[0] == fichier and o[2] == e.msgid_pluriel
                                   and o[1] >= ligne)
                    marquees.update(suite[:1])
    return sorted((f, l, texte, (f, l, texte) in marquees) for f, l, texte in toutes)


def marques_non_extraites(fichier, chaines):
    """The texts marked in the page's script that xgettext does not extract, which the
    catalogue would then never hold: a template literal given to t(), or calls that xgettext
    0.21 misses once a template literal has led it astray."""
    marquees = [(l, texte) for l, texte, marque, _ in chaines if marque]
    if not marquees:
        return []
    with tempfile.TemporaryDirectory() as dossier:
        modele = os.path.join(dossier, "page.pot")
        xgettext(modele, "JavaScript", [fichier], MOTS_CLES_JS, silence=True)
        lus = {t for _, _, t in occurrences_po(modele)}
    return [(fichier, l, texte) for l, texte in marquees if texte not in lus]


# Texts read by the developer alone: an assertion's, and the engine's reading details
# (echec(…) in moteur/src/modele.cpp), for which the user reads the command layer's sentence.
POUR_LE_DEVELOPPEUR = re.compile(r"\b(?:static_)?assert\s*\(|\bechec\s*\(")


def sources_a_verifier():
    return sources_cpp() + fichiers_suivis("ui/*.js") + ["ui/index.html"]


def non_marques(fichiers=None):
    """Each French text of the sources that is neither marked nor said NON-TRADUIT, as
    (file, line, text); and each text marked in the page's script that xgettext misses."""
    fichiers = fichiers or sources_a_verifier()
    for fichier in fichiers:
        if not os.path.isfile(os.path.join(RACINE, fichier)):
            raise SystemExit(f"{fichier} : fichier introuvable sous {RACINE}")
    trouves, perdus = [], []
    cpp = [f for f in fichiers if f.endswith((".cpp", ".hpp", ".h", ".cc"))]
    for fichier in fichiers:
        if fichier not in cpp and not fichier.endswith((".js", ".mjs", ".html")):
            raise SystemExit(f"{fichier} : ni C++, ni script, ni page : je ne sais pas le lire")
    if cpp:
        trouves += [(f, l, texte) for f, l, texte, marque in chaines_cpp(cpp)
                    if not marque and ressemble_francais(texte)]
    for fichier in fichiers:
        if fichier.endswith((".js", ".mjs")):
            with open(os.path.join(RACINE, fichier), encoding="utf-8") as f:
                source = f.read()
            try:
                chaines = chaines_js(source)
            except SystemExit as erreur:
                raise SystemExit(f"{fichier} : {erreur}")
            trouves += [(fichier, l, texte) for l, texte, marque, lu in chaines
                        if not marque and ressemble_francais(texte, lu)]
            perdus += marques_non_extraites(fichier, chaines)
        elif fichier.endswith(".html"):
            # Every text of the page's markup is read by the user.
            trouves += [(fichier, l, texte) for texte, l in lire_html(fichier).libres
                        if ressemble_francais(texte, lu=True)]
    lignes = {}
    resultat = []
    for fichier, ligne, texte in sorted(set(trouves)):
        if fichier not in lignes:
            with open(os.path.join(RACINE, fichier), encoding="utf-8") as f:
                lignes[fichier] = f.read().splitlines()
        if fichier in cpp and POUR_LE_DEVELOPPEUR.search(lignes[fichier][ligne - 1]):
            continue
        if not non_traduit(lignes[fichier], ligne):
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
                 "l'utilisateur lit : _(), N_(), n_() en C++ ; t(), tn(), N_() dans ui/*.js ; "
                 "data-t, data-t-attr dans ui/index.html. Un texte qui doit rester en français "
                 "(journal, contenu de fichier) est précédé d'un commentaire « NON-TRADUIT: "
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
