#!/usr/bin/env python3
"""A launcher as a Wayland desktop has one, for the end-to-end tests: a window of another
program that has the keyboard focus and, when the user presses a key in it, asks the
compositor for an xdg-activation token (with that key's serial, its seat and its surface),
the way a launcher or a terminal does before it starts a program.

The user's key comes from mutter's remote desktop interface (a virtual keyboard), over the
session bus of DBUS_SESSION_BUS_ADDRESS; the window speaks the Wayland protocol to
$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY itself, so the tests need no client library.

Writes one line on standard output at each step: "pret" (the window is shown), "focus"
(it has the keyboard), "jeton <token>" (the compositor's token), "perdu" (another window
took the keyboard). Runs until it is stopped.
"""
import array
import mmap
import os
import socket
import struct
import sys


def dire(ligne):
    print(ligne, flush=True)


# --- the session bus, just enough to call mutter's remote desktop --------------------------

class Bus:
    def __init__(self, adresse):
        cible = dict(p.split("=", 1) for p in adresse.split(":", 1)[1].split(","))
        self.prise = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.prise.connect("\0" + cible["abstract"] if "abstract" in cible else cible["path"])
        self.prise.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() + b"\r\n")
        if not self._ligne().startswith(b"OK"):
            raise RuntimeError("bus : authentification refusée")
        self.prise.sendall(b"BEGIN\r\n")
        self.serie = 0
        self.recu = b""
        self.appeler("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")

    def _ligne(self):
        ligne = b""
        while not ligne.endswith(b"\r\n"):
            ligne += self.prise.recv(1)
        return ligne

    @staticmethod
    def _aligner(octets, n):
        return octets + b"\0" * (-len(octets) % n)

    @staticmethod
    def _chaine(octets, texte, signature=False):
        donnees = texte.encode()
        if signature:
            return octets + bytes([len(donnees)]) + donnees + b"\0"
        octets = Bus._aligner(octets, 4)
        return octets + struct.pack("<I", len(donnees)) + donnees + b"\0"

    def appeler(self, destination, chemin, interface, membre, signature="", *valeurs):
        corps = b""
        for type_, valeur in zip(signature, valeurs):
            if type_ in "ub":
                corps = self._aligner(corps, 4) + struct.pack("<I", int(valeur))
            else:
                raise ValueError(type_)
        self.serie += 1
        champs = [(1, "o", chemin), (2, "s", interface), (3, "s", membre), (6, "s", destination)]
        if signature:
            champs.append((8, "g", signature))
        entete = b"l\1\0\1" + struct.pack("<II", len(corps), self.serie)
        tableau = b""
        for code, type_, valeur in champs:
            tableau = self._aligner(tableau, 8)
            tableau += bytes([code]) + bytes([1]) + type_.encode() + b"\0"
            tableau = self._chaine(tableau, valeur, signature=(type_ == "g"))
        # The fields' array starts at offset 16, which is 8-aligned: alignment within it
        # is the message's.
        message = entete + struct.pack("<I", len(tableau)) + tableau
        self.prise.sendall(self._aligner(message, 8) + corps)
        return self._reponse(self.serie)

    def _lire(self, n):
        while len(self.recu) < n:
            morceau = self.prise.recv(65536)
            if not morceau:
                raise RuntimeError("bus fermé")
            self.recu += morceau
        octets, self.recu = self.recu[:n], self.recu[n:]
        return octets

    def _reponse(self, serie):
        while True:
            fixe = self._lire(16)
            type_ = fixe[1]
            longueur_corps, _, longueur_champs = struct.unpack("<III", fixe[4:16])
            champs = self._lire(longueur_champs + (-(16 + longueur_champs) % 8))
            corps = self._lire(longueur_corps)
            serie_reponse = None
            i = 0
            while i < longueur_champs:
                i += -i % 8
                code, longueur_sig = champs[i], champs[i + 1]
                sig = champs[i + 2:i + 2 + longueur_sig].decode()
                i += 3 + longueur_sig
                if sig in ("u",):
                    i += -(16 + i) % 4
                    valeur = struct.unpack("<I", champs[i:i + 4])[0]
                    i += 4
                elif sig in ("s", "o"):
                    i += -(16 + i) % 4
                    n = struct.unpack("<I", champs[i:i + 4])[0]
                    i += 4 + n + 1
                    valeur = None
                elif sig == "g":
                    n = champs[i]
                    i += 1 + n + 1
                    valeur = None
                else:
                    raise RuntimeError("bus : champ d'en-tête inattendu " + sig)
                if code == 5:
                    serie_reponse = valeur
            if serie_reponse != serie or type_ not in (2, 3):
                continue
            texte = ""
            if len(corps) >= 4:
                n = struct.unpack("<I", corps[:4])[0]
                texte = corps[4:4 + n].decode()
            if type_ == 3:
                raise RuntimeError("bus : " + texte)
            return texte


# --- the Wayland window --------------------------------------------------------------------

class Wayland:
    def __init__(self):
        self.prise = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.prise.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"]))
        self.suivant = 2
        self.interfaces = {1: "wl_display"}
        self.recu = b""

    def nouvel(self, interface):
        identifiant = self.suivant
        self.suivant += 1
        self.interfaces[identifiant] = interface
        return identifiant

    def envoyer(self, objet, code, format_="", *valeurs, fd=None):
        corps = b""
        for type_, valeur in zip(format_, valeurs):
            if type_ in "uo":
                corps += struct.pack("<I", valeur)
            elif type_ == "i":
                corps += struct.pack("<i", valeur)
            elif type_ == "s":
                donnees = valeur.encode() + b"\0"
                corps += struct.pack("<I", len(donnees)) + donnees + b"\0" * (-len(donnees) % 4)
        message = struct.pack("<II", objet, ((8 + len(corps)) << 16) | code) + corps
        if fd is None:
            self.prise.sendall(message)
        else:
            self.prise.sendmsg([message], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", [fd]))])

    def evenement(self):
        while len(self.recu) < 8 or len(self.recu) < struct.unpack("<I", self.recu[4:8])[0] >> 16:
            donnees, annexes, _, _ = self.prise.recvmsg(65536, socket.CMSG_SPACE(16 * 4))
            if not donnees:
                raise RuntimeError("le compositeur a fermé la connexion")
            for _, _, fds in annexes:
                for fd in array.array("i", fds[: len(fds) - len(fds) % 4]):
                    os.close(fd)  # the keymap: not needed
            self.recu += donnees
        objet, taille_code = struct.unpack("<II", self.recu[:8])
        taille = taille_code >> 16
        corps, self.recu = self.recu[8:taille], self.recu[taille:]
        return self.interfaces.get(objet, "?"), objet, taille_code & 0xFFFF, corps


def chaine(corps, position=0):
    n = struct.unpack("<I", corps[position:position + 4])[0]
    return corps[position + 4:position + 4 + n - 1].decode(), position + 4 + n + (-n % 4)


def main():
    bus = Bus(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    bureau = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
    session = bus.appeler(*bureau, "org.gnome.Mutter.RemoteDesktop", "CreateSession")
    touche = ("org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym", "ub")
    bus.appeler(bureau[0], session, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
    # The virtual keyboard joins the seat with its first key: Shift, which types nothing.
    bus.appeler(bureau[0], session, *touche, 0xFFE1, True)
    bus.appeler(bureau[0], session, *touche, 0xFFE1, False)

    wl = Wayland()
    registre = wl.nouvel("wl_registry")
    wl.envoyer(1, 1, "u", registre)
    globaux = {}
    synchro = wl.nouvel("wl_callback")
    wl.envoyer(1, 0, "u", synchro)
    while True:
        interface, objet, code, corps = wl.evenement()
        if interface == "wl_registry" and code == 0:
            nom = struct.unpack("<I", corps[:4])[0]
            texte, _ = chaine(corps, 4)
            globaux[texte] = nom
        elif objet == synchro:
            break
    for necessaire in ("wl_compositor", "wl_shm", "xdg_wm_base", "wl_seat", "xdg_activation_v1"):
        if necessaire not in globaux:
            raise RuntimeError(f"le compositeur n'offre pas {necessaire}")

    def lier(interface, version):
        identifiant = wl.nouvel(interface)
        wl.envoyer(registre, 0, "usuu", globaux[interface], interface, version, identifiant)
        return identifiant

    compositeur = lier("wl_compositor", 4)
    shm = lier("wl_shm", 1)
    base = lier("xdg_wm_base", 1)
    siege = lier("wl_seat", 5)
    activation = lier("xdg_activation_v1", 1)

    surface = wl.nouvel("wl_surface")
    wl.envoyer(compositeur, 0, "u", surface)
    xdg_surface = wl.nouvel("xdg_surface")
    wl.envoyer(base, 2, "uo", xdg_surface, surface)
    haut = wl.nouvel("xdg_toplevel")
    wl.envoyer(xdg_surface, 1, "u", haut)
    wl.envoyer(haut, 2, "s", "Lanceur")
    wl.envoyer(surface, 6)

    largeur, hauteur = 320, 200
    fd = os.memfd_create("lanceur")
    os.ftruncate(fd, largeur * hauteur * 4)
    with mmap.mmap(fd, largeur * hauteur * 4) as image:
        image.write(b"\x40\x80\xc0\xff" * (largeur * hauteur))
    reserve = wl.nouvel("wl_shm_pool")
    wl.envoyer(shm, 0, "ui", reserve, largeur * hauteur * 4, fd=fd)
    # The fd argument travels beside the message: the body holds new_id and size only.
    tampon = wl.nouvel("wl_buffer")
    wl.envoyer(reserve, 0, "uiiiiu", tampon, 0, largeur, hauteur, largeur * 4, 1)
    os.close(fd)

    clavier = None
    montre = False
    jeton = None
    while True:
        interface, objet, code, corps = wl.evenement()
        if interface == "wl_display" and code == 0:
            _, numero = struct.unpack("<II", corps[:8])
            texte, _ = chaine(corps, 8)
            raise RuntimeError(f"erreur du protocole {numero} : {texte}")
        if interface == "xdg_wm_base" and code == 0:
            wl.envoyer(base, 3, "u", struct.unpack("<I", corps[:4])[0])
        elif interface == "xdg_surface" and code == 0:
            wl.envoyer(xdg_surface, 4, "u", struct.unpack("<I", corps[:4])[0])
            if not montre:
                wl.envoyer(surface, 1, "uii", tampon, 0, 0)
                wl.envoyer(surface, 2, "iiii", 0, 0, largeur, hauteur)
                montre = True
                dire("pret")
            wl.envoyer(surface, 6)
        elif interface == "wl_seat" and code == 0:
            if struct.unpack("<I", corps[:4])[0] & 2 and clavier is None:
                clavier = wl.nouvel("wl_keyboard")
                wl.envoyer(siege, 1, "u", clavier)
        elif interface == "wl_keyboard" and code == 1:
            dire("focus")
            # The user presses a key in this window.
            bus.appeler(bureau[0], session, *touche, 0xFFE1, True)
            bus.appeler(bureau[0], session, *touche, 0xFFE1, False)
        elif interface == "wl_keyboard" and code == 2:
            dire("perdu")
        elif interface == "wl_keyboard" and code == 3 and jeton is None:
            serie, _, _, etat = struct.unpack("<IIII", corps[:16])
            if etat == 1:
                jeton = wl.nouvel("xdg_activation_token_v1")
                wl.envoyer(activation, 1, "u", jeton)
                wl.envoyer(jeton, 0, "uo", serie, siege)
                wl.envoyer(jeton, 2, "o", surface)
                wl.envoyer(jeton, 3)
        elif interface == "xdg_activation_token_v1" and code == 0:
            texte, _ = chaine(corps)
            dire(f"jeton {texte}")


if __name__ == "__main__":
    try:
        main()
    except (RuntimeError, KeyError) as erreur:
        print(f"lanceur : {erreur}", file=sys.stderr, flush=True)
        sys.exit(1)
