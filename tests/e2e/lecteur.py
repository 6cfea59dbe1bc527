#!/usr/bin/python3
"""A screen reader's view of one process: the AT-SPI tree of its windows and the events it
sends, read with pyatspi as a screen reader reads them.

Started by lecteur.test.mjs with the process id of the application. Writes one JSON object
per line on standard output: {"pret": true} once its listeners are registered, each event
as {"evenement": {...}}, and the tree as {"arbre": [...]} each time it reads "arbre" on
standard input. "fin" on standard input ends it.
"""

import json
import sys
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# What a screen reader listens to: the focus, the changes of names, descriptions, values and
# states, the texts inserted, and the announcements of Qt 6.8 and later.
EVENEMENTS = [
    "object:announcement",
    "object:state-changed:focused",
    "object:state-changed:checked",
    "object:state-changed:showing",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:text-changed:insert",
    "object:value-changed",
    "window:activate",
]

# A node's states worth reading in a dump.
ETATS = {
    Atspi.StateType.FOCUSED: "focused",
    Atspi.StateType.FOCUSABLE: "focusable",
    Atspi.StateType.CHECKED: "checked",
    Atspi.StateType.SELECTED: "selected",
    Atspi.StateType.SHOWING: "showing",
}

MAX_NOEUDS = 4000


def ecrire(objet):
    sys.stdout.write(json.dumps(objet, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def lire(appel, defaut=None):
    try:
        return appel()
    except GLib.Error:
        return defaut


def processus(accessible):
    return lire(accessible.get_process_id, -1)


def valeur(accessible):
    interface = lire(accessible.get_value_iface)
    if interface is None:
        return None
    return lire(interface.get_current_value)


def texte(accessible):
    interface = lire(accessible.get_text_iface)
    if interface is None:
        return None
    longueur = lire(interface.get_character_count, 0)
    return lire(lambda: interface.get_text(0, min(longueur, 400)), "")


def noeud(accessible, profondeur, compte):
    compte[0] += 1
    etats = lire(accessible.get_state_set)
    sortie = {
        "role": lire(accessible.get_role_name, "?"),
        "nom": lire(accessible.get_name, ""),
        "description": lire(accessible.get_description, ""),
        "etats": [nom for etat, nom in ETATS.items() if etats is not None and etats.contains(etat)],
        "profondeur": profondeur,
    }
    v = valeur(accessible)
    if v is not None:
        sortie["valeur"] = v
    return sortie


def arbre(pid):
    lignes = []
    compte = [0]
    bureau = Atspi.get_desktop(0)

    def parcourir(accessible, profondeur):
        if compte[0] >= MAX_NOEUDS:
            return
        lignes.append(noeud(accessible, profondeur, compte))
        for i in range(lire(accessible.get_child_count, 0)):
            enfant = lire(lambda: accessible.get_child_at_index(i))
            if enfant is not None:
                parcourir(enfant, profondeur + 1)

    for i in range(lire(bureau.get_child_count, 0)):
        application = lire(lambda: bureau.get_child_at_index(i))
        if application is not None and processus(application) == pid:
            parcourir(application, 0)
    return lignes


def main():
    # get_value_iface and get_text_iface are the names Debian 12's libatspi knows.
    warnings.simplefilter("ignore", DeprecationWarning)
    pid = int(sys.argv[1])
    # The calls to the application are answered by its interface thread: a busy page must
    # not end the dump at D-Bus's default 25 s.
    Atspi.set_timeout(2000, 30000)

    def sur_evenement(evenement):
        source = evenement.source
        if source is None or processus(source) != pid:
            return
        donnee = evenement.any_data
        if isinstance(donnee, Atspi.Accessible):
            donnee = lire(donnee.get_name, "")
        elif not isinstance(donnee, (str, int, float, bool)) and donnee is not None:
            donnee = str(donnee)
        ecrire(
            {
                "evenement": {
                    "type": evenement.type,
                    "role": lire(source.get_role_name, "?"),
                    "nom": lire(source.get_name, ""),
                    "description": lire(source.get_description, ""),
                    "texte": texte(source) if evenement.type.startswith("object:state-changed:focused") else None,
                    "valeur": valeur(source),
                    "detail1": evenement.detail1,
                    "detail2": evenement.detail2,
                    "donnee": donnee,
                }
            }
        )

    ecouteur = Atspi.EventListener.new(sur_evenement)
    for type_evenement in EVENEMENTS:
        ecouteur.register(type_evenement)

    boucle = GLib.MainLoop()

    def sur_commande(canal, condition):
        ligne = canal.readline()
        if not ligne or ligne.strip() == "fin":
            boucle.quit()
            return False
        if ligne.strip() == "arbre":
            ecrire({"arbre": arbre(pid)})
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, sur_commande)
    ecrire({"pret": True})
    boucle.run()
    for type_evenement in EVENEMENTS:
        ecouteur.deregister(type_evenement)


if __name__ == "__main__":
    main()
