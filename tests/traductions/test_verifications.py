"""The checks of `traductions.py verifier` on a small tree of their own: one C++ file, a page
script and its markup, and the catalogues that `extraire` makes of them, English translated.
Each case plants one fault (or one text that must pass) in a copy of that tree and runs the
check as `make test` does."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RACINE_PROJET = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(RACINE_PROJET, "scripts", "traductions.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
import traductions  # noqa: E402

CPP = """\
#include "traduction.hpp"

std::string introuvable(std::string_view chemin) {
    return remplir(_("Le fichier « {chemin} » est introuvable."), {{"chemin", chemin}});
}

std::string envoyes(unsigned long n) {
    return remplir(n_("Un message envoyé.",
                      "{n} messages envoyés.", n),
                   {{"n", std::to_string(n)}});
}

std::string recus(std::string_view nom, unsigned long n) {
    return remplir(n_("{nom} : un message", "{nom} : {n} messages", n),
                   {{"nom", nom}, {"n", std::to_string(n)}});
}

std::string envoye(std::string_view nom) { return remplir(_("Envoyé à { nom }."), {{"nom", nom}}); }

const char* const TYPE = "application/json";
"""

JS = """\
'use strict';
const PRET = t('Le badge est prêt.');
const CHOIX = document.querySelector('.onglet.actif [data-mode="texte"]');
"""

HTML = """\
<!DOCTYPE html>
<html lang="fr">
<body>
  <h1>Lumivane LED Badge</h1>
  <button type="button" id="btn-effacer" data-t data-t-attr="title" title="Efface tout le dessin">Effacer</button>
  <span>⋯</span>
</body>
</html>
"""

ANGLAIS = {
    "Le fichier « {chemin} » est introuvable.": ["The file “{chemin}” cannot be found."],
    "Un message envoyé.": ["One message sent.", "{n} messages sent."],
    "{nom} : un message": ["{nom}: one message", "{nom}: {n} messages"],
    "Envoyé à { nom }.": ["Sent to { nom }."],
    "Le badge est prêt.": ["The badge is ready."],
    "Efface tout le dessin": ["Clears the whole drawing"],
    "Effacer": ["Clear"],
}


def echapper(texte):
    return '"' + traductions.polib.escape(texte) + '"'


def traduire(catalogue, traductions_):
    """Fills the empty translations of a catalogue made by msgmerge/msginit."""
    with open(catalogue, encoding="utf-8") as f:
        texte = f.read()
    for source, formes in traductions_.items():
        if len(formes) == 1:
            vide = f"msgid {echapper(source)}\nmsgstr \"\"\n"
            plein = f"msgid {echapper(source)}\nmsgstr {echapper(formes[0])}\n"
        else:
            debut = texte.index(f"msgid {echapper(source)}\nmsgid_plural ")
            fin = texte.index("\n\n", debut) if "\n\n" in texte[debut:] else len(texte)
            vide = texte[debut:fin + 1]
            entete = vide.split("msgstr[0]")[0]
            plein = entete + "".join(f"msgstr[{i}] {echapper(f)}\n" for i, f in enumerate(formes))
        if vide not in texte:
            raise AssertionError(f"{catalogue} : pas d'entrée vide pour « {source} »")
        texte = texte.replace(vide, plein)
    with open(catalogue, "w", encoding="utf-8") as f:
        f.write(texte)


def remplacer(chemin, avant, apres):
    def modifier(racine):
        fichier = os.path.join(racine, chemin)
        with open(fichier, encoding="utf-8") as f:
            texte = f.read()
        if avant not in texte:
            raise AssertionError(f"{chemin} ne contient pas {avant!r}")
        with open(fichier, "w", encoding="utf-8") as f:
            f.write(texte.replace(avant, apres, 1))
    return modifier


def ajouter(chemin, lignes):
    def modifier(racine):
        with open(os.path.join(racine, chemin), "a", encoding="utf-8") as f:
            f.write(lignes)
    return modifier


def creer(chemin, texte):
    def modifier(racine):
        os.makedirs(os.path.dirname(os.path.join(racine, chemin)), exist_ok=True)
        with open(os.path.join(racine, chemin), "x", encoding="utf-8") as f:
            f.write(texte)
    return modifier


def dans_html(lignes):
    return remplacer("ui/index.html", "</body>", lignes + "</body>")


def supprimer_entree(catalogue, source):
    """Takes the entry of `source` out of a catalogue, its comments with it."""
    def modifier(racine):
        fichier = os.path.join(racine, catalogue)
        with open(fichier, encoding="utf-8") as f:
            entrees = f.read().split("\n\n")
        restantes = [e for e in entrees if f"msgid {echapper(source)}\n" not in e + "\n"]
        if len(restantes) != len(entrees) - 1:
            raise AssertionError(f"{catalogue} : « {source} » introuvable")
        with open(fichier, "w", encoding="utf-8") as f:
            f.write("\n\n".join(restantes))
    return modifier


CPP_F = "app/noyau/exemple.cpp"
EN = "po/en.po"

# (name, check, change to the tree, text planted (its file and line must be named: (file,
#  text[, what finds its line])) or None, other words the report must hold; neither: the
#  check passes)
CAS = [
    # ---- French left unmarked
    ("C++ : phrase non marquée", "non-marques",
     ajouter(CPP_F, 'const char* ATTENTE = "Le badge n\'est pas encore branché.";\n'),
     (CPP_F, "Le badge n'est pas encore branché."), ["texte français non marqué"]),
    ("C++ : phrase coupée en deux littéraux, non marquée", "non-marques",
     ajouter(CPP_F, 'const char* COUPE =\n    "Vos messages sont "\n    "trop longs.";\n'),
     (CPP_F, "Vos messages sont trop longs."), []),
    ("C++ : texte marqué ailleurs (pluriel), non marqué ici", "non-marques",
     ajouter(CPP_F, 'const char* ENVOYES = "{n} messages envoyés.";\n'),
     (CPP_F, "{n} messages envoyés.", "ENVOYES"), []),
    ("C++ : phrase marquée", "non-marques",
     ajouter(CPP_F, 'const char* ATTENTE = _("Le badge n\'est pas encore branché.");\n'), None, []),
    ("C++ : phrase NON-TRADUIT", "non-marques",
     ajouter(CPP_F, "// NON-TRADUIT: ligne du journal, toujours en français\n"
                    'const char* JOURNAL = "envoi : terminé";\n'), None, []),
    ("C++ : NON-TRADUIT ne vaut que pour le texte qui le suit", "non-marques",
     ajouter(CPP_F, "// NON-TRADUIT: ligne du journal\n"
                    'const char* JOURNAL = "envoi : terminé";\n'
                    'const char* AUTRE = "Aucun badge détecté.";\n'),
     (CPP_F, "Aucun badge détecté."), []),
    ("C++ : lignes du journal, écrites ou faites pour lui", "non-marques",
     ajouter(CPP_F, 'void j(const Hote& h, int n) {\n'
                    '    journaliser(h, "échec d\'envoi : " +\n'
                    '                   std::to_string(n));\n'
                    '    std::string ligne = "série : badge " + std::to_string(n);\n'
                    '    ligne += " programmé";\n'
                    '    journaliser(h, ligne);\n'
                    '}\n'
                    'std::string ligne_journal_envoi() { return "envoi : terminé"; }\n'
                    'Panne p() { return PanneFilUsb{"réponse du fil USB : inconnue"}; }\n'),
     None, []),
    ("C++ : phrase faite à côté d'une ligne du journal, mais pour l'utilisateur", "non-marques",
     ajouter(CPP_F, 'std::string k(const Hote& h) {\n'
                    '    std::string phrase = "Le badge est débranché.";\n'
                    '    journaliser(h, "détection : aucun badge");\n'
                    '    return phrase;\n'
                    '}\n'),
     (CPP_F, "Le badge est débranché."), []),
    ("C++ : textes de code, d'une assertion et d'un détail de lecture", "non-marques",
     ajouter(CPP_F, 'const char* CODE[] = {"--vitesse", "%s\\t%.3f\\n", "etat_badge",\n'
                    '    "lumivane://app/index.html", "LC_MESSAGES", "text/html"};\n'
                    'void f(const void* g) { assert(g != nullptr && "la police contient \'?\'"); }\n'
                    'Echec g() { return echec("\\"police\\" n\'est pas un texte"); }\n'),
     None, []),
    ("script : phrase non marquée", "non-marques",
     ajouter("ui/app.js", "const ERREUR = 'Cette image ne peut pas être ouverte.';\n"),
     ("ui/app.js", "Cette image ne peut pas être ouverte."), []),
    ("script : gabarit non marqué", "non-marques",
     ajouter("ui/app.js", "const OUVERT = `Programme « ${nom} » ouvert.`;\n"),
     ("ui/app.js", "Programme « {…} » ouvert."), []),
    ("script : un mot montré à l'utilisateur", "non-marques",
     ajouter("ui/app.js", "const B = noeud('button', { type: 'button' }, 'Annuler');\n"),
     ("ui/app.js", "Annuler"), []),
    ("script : phrase marquée", "non-marques",
     ajouter("ui/app.js", "const ERREUR = t('Cette image ne peut pas être ouverte.');\n"
                          "const N = tn('Un programme', '{n} programmes', n, { n });\n"), None, []),
    ("script : phrase NON-TRADUIT", "non-marques",
     ajouter("ui/app.js", "// NON-TRADUIT: contenu du fichier exporté\n"
                          "const ENTETE = 'Programme enregistré par Lumivane LED Badge';\n"), None, []),
    ("script : gabarit marqué, que xgettext ne lit pas", "non-marques",
     ajouter("ui/app.js", "const OUVERT = t(`Programme « ${nom} » ouvert.`);\n"),
     ("ui/app.js", "Programme « {…} » ouvert."), ["texte marqué que xgettext ne lit pas"]),
    ("module de la page dans un sous-dossier : phrase non marquée", "non-marques",
     creer("ui/editeur/outils.js", "import { t } from '../langue.js';\n"
                                   "export const OK = t('Le dessin est effacé.');\n"
                                   "export const X = /['`]/g, Y = a?.b ?? `${c}`;\n"
                                   "export const ERREUR = 'Cette image ne peut pas être ouverte.';\n"),
     ("ui/editeur/outils.js", "Cette image ne peut pas être ouverte."), []),
    ("page : texte non marqué", "non-marques",
     dans_html("  <p>Branchez votre badge sur un port USB.</p>\n"),
     ("ui/index.html", "Branchez votre badge sur un port USB."), []),
    ("page : attribut lu non marqué", "non-marques",
     dans_html('  <button type="button" data-t title="Plus d\'options">Plus</button>\n'),
     ("ui/index.html", "Plus d'options"), []),
    ("page : texte marqué", "non-marques",
     dans_html("  <p data-t>Branchez votre badge sur un port USB.</p>\n"), None, []),

    # ---- the catalogues
    ("catalogue sans une entrée", "catalogues",
     supprimer_entree(EN, "Le badge est prêt."), None,
     [EN, "texte absent du catalogue", "Le badge est prêt."]),
    ("traduction vide", "catalogues",
     remplacer(EN, 'msgstr "The badge is ready."', 'msgstr ""'), None,
     [EN, "texte non traduit", "Le badge est prêt."]),
    ("traduction à revoir (fuzzy)", "catalogues",
     remplacer(EN, 'msgid "Le badge est prêt."', '#, fuzzy\nmsgid "Le badge est prêt."'), None,
     [EN, "fuzzy", "Le badge est prêt."]),
    ("traduction qui perd un emplacement", "catalogues",
     remplacer(EN, "The file “{chemin}” cannot be found.", "The file cannot be found."), None,
     [EN, "Le fichier « {chemin} » est introuvable.", "il manque {chemin}", "msgfmt --check"]),
    # What msgfmt --check-format lets through, and the check of the places' rule catches.
    ("emplacement suivi d'un format, que msgfmt lit comme son nom", "catalogues",
     remplacer(EN, "The file “{chemin}” cannot be found.", "The file “{chemin:>20}” cannot be found."),
     None, [EN, "il manque {chemin}", "{chemin:>20} n'est pas dans la source"]),
    ("emplacement que msgfmt ne lit pas (espaces autour du nom)", "catalogues",
     remplacer(EN, '"Sent to { nom }."', '"Sent to {name}."'), None,
     [EN, "Envoyé à { nom }.", "il manque {nom}", "{name} n'est pas dans la source"]),
    ("emplacement que msgfmt ne lit pas, gardé avec d'autres espaces", "catalogues",
     remplacer(EN, '"Sent to { nom }."', '"Sent to {nom}."'), None, []),
    ("forme d'un seul nombre qui perd un emplacement des deux formes françaises", "catalogues",
     remplacer(EN, '"{nom}: one message"', '"One message"'), None,
     [EN, "msgstr[0]", "il manque {nom}"]),
    ("traduction qui renomme un emplacement", "catalogues",
     remplacer(EN, "The file “{chemin}” cannot be found.", "The file “{path}” cannot be found."),
     None, [EN, "il manque {chemin}", "{path} n'est pas dans la source"]),
    ("pluriel qui perd son nombre", "catalogues",
     remplacer(EN, '"{n} messages sent."', '"Messages sent."'), None,
     [EN, "msgstr[1]", "il manque {n}"]),
    ("singulier qui dit son nombre, que le français tait", "catalogues",
     remplacer(EN, '"One message sent."', '"{n} message sent."'), None, []),
    ("pluriel sans sa seconde forme (msgfmt --check)", "catalogues",
     remplacer(EN, 'msgstr[1] "{n} messages sent."\n', ""), None, [EN, "msgfmt --check"]),
    ("catalogue français modifié à la main", "catalogues",
     remplacer("po/fr.po", 'msgstr "Le badge est prêt."', 'msgstr "Le badge est prêt !"'), None,
     ["po/fr.po", "n'est pas son texte source"]),
    ("nouveau texte marqué, modèle pas refait", "catalogues",
     ajouter(CPP_F, 'const char* NOUVEAU = _("Programmation terminée.");\n'), None,
     ["po/lumivane-led-badge.pot n'est pas à jour : lancez make traductions",
      "Programmation terminée.", "texte absent du catalogue"]),
    ("texte retiré des sources, catalogues pas refaits", "catalogues",
     remplacer("ui/app.js", "t('Le badge est prêt.')", "'ok'"), None,
     ["n'est pas à jour", "texte qui n'est plus marqué", "texte qui n'est plus dans les sources"]),
    ("lignes déplacées seulement : rien à refaire", "catalogues",
     remplacer(CPP_F, '#include "traduction.hpp"\n', '#include "traduction.hpp"\n\n\n\n'), None, []),
]


def verifier(racine, quoi):
    return subprocess.run([sys.executable, SCRIPT, "verifier", quoi, "--racine", racine],
                          capture_output=True, text=True)


def ligne_de(racine, chemin, texte, repere=None):
    """The line where the planted text begins: the one line holding `repere`, or the text's
    first 12 characters."""
    with open(os.path.join(racine, chemin), encoding="utf-8") as f:
        lignes = f.read().splitlines()
    debut = repere or texte.replace("{…}", "${")[:12]
    numeros = [i for i, l in enumerate(lignes, 1) if debut in l]
    if len(numeros) != 1:
        raise AssertionError(f"{chemin} : « {debut} » sur {len(numeros)} lignes")
    return numeros[0]


class VerificationsDesTraductions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dossier = tempfile.mkdtemp(prefix="lumivane-traductions-")
        cls.base = os.path.join(cls.dossier, "base")
        for chemin, texte in ((CPP_F, CPP), ("ui/app.js", JS), ("ui/index.html", HTML),
                              ("po/LINGUAS", "# The catalogues.\nen\nfr\n")):
            os.makedirs(os.path.join(cls.base, os.path.dirname(chemin)), exist_ok=True)
            with open(os.path.join(cls.base, chemin), "w", encoding="utf-8") as f:
                f.write(texte)
        racine = traductions.RACINE
        try:
            traductions.choisir_racine(cls.base)
            traductions.extraire()
        finally:
            traductions.choisir_racine(racine)
        traduire(os.path.join(cls.base, EN), ANGLAIS)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dossier)

    def test_l_arbre_de_depart_passe_les_deux_verifications(self):
        for quoi in ("catalogues", "non-marques"):
            with self.subTest(quoi):
                resultat = verifier(self.base, quoi)
                self.assertEqual(resultat.returncode, 0, resultat.stderr)
                self.assertEqual(resultat.stderr, "")

    def test_cas(self):
        for nom, quoi, changer, plante, mots in CAS:
            with self.subTest(nom):
                racine = os.path.join(self.dossier, "cas")
                shutil.rmtree(racine, ignore_errors=True)
                shutil.copytree(self.base, racine)
                changer(racine)
                resultat = verifier(racine, quoi)
                if plante is None and not mots:
                    self.assertEqual(resultat.returncode, 0, resultat.stderr)
                    continue
                self.assertEqual(resultat.returncode, 1, resultat.stderr)
                attendus = list(mots)
                if plante:
                    chemin, texte, *repere = plante
                    attendus.append(f"{chemin}:{ligne_de(racine, chemin, texte, *repere)}: ")
                    attendus.append(f"« {texte} »")
                for mot in attendus:
                    self.assertIn(mot, resultat.stderr)
                if quoi == "non-marques":
                    # Only the planted text: the rest of the tree is marked.
                    self.assertEqual(resultat.stderr.count(": texte "), 1, resultat.stderr)

    def test_une_partie_des_fichiers(self):
        racine = os.path.join(self.dossier, "partie")
        shutil.rmtree(racine, ignore_errors=True)
        shutil.copytree(self.base, racine)
        ajouter("ui/app.js", "const ERREUR = 'Cette image ne peut pas être ouverte.';\n")(racine)
        commande = [sys.executable, SCRIPT, "verifier", "non-marques", "--racine", racine]
        self.assertEqual(subprocess.run(commande + [CPP_F, "ui/index.html"],
                                        capture_output=True).returncode, 0)
        self.assertEqual(subprocess.run(commande + ["ui/app.js"], capture_output=True).returncode, 1)


if __name__ == "__main__":
    unittest.main()
