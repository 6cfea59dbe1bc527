#!/usr/bin/env bash
# The checks on Debian 13 ("trixie"), in a chroot kept under build/debian13/ (outside git):
#   paquet  the package `make package` made here, installed by apt into a fresh copy of a
#           bare Debian 13 (every dependency comes from Debian 13); then ldd of the two
#           programs, the window under Xvfb until its page answers « version » through the
#           bridge, the same natively on Wayland in weston without a screen (Qt's Wayland
#           plugin comes with the package, as recommended), raised by a second start under
#           mutter with an activation token, and `lumivane-badge envoyer` against the stand-in hidapi, whose written
#           stream must be the reports `lumivane-badge rapports` gives for the same programme;
#   source  the source tree copied in, its build dependencies installed by
#           scripts/installer-dependances.sh, built with the `test` preset (warnings as
#           errors) and its tests run, end-to-end excepted (with --e2e: those too, timed;
#           --e2e=REGEX: only the end-to-end files whose test name matches);
#   tout    both (the default).
# The bare Debian 13 (build/debian13/racine) is made once by debootstrap from the mirror
# this machine's apt uses, and reused while build/debian13/racine.pret says it is complete.
# Figures go to build/debian13/mesures.txt, the ldd of each installed program to
# build/debian13/ldd-<program>.txt. Needs root: runs itself again through sudo.
# Every mount is made in a private mount namespace and undone on exit.
#   scripts/debian13.sh [paquet|source|tout|racine] [--e2e[=REGEX]]
set -euo pipefail
moi=$(realpath "$0")
cd "$(dirname "$moi")/.."
SOURCE=$PWD

etape=tout
e2e=0
e2e_filtre=
for argument in "$@"; do
  case $argument in
    paquet | source | tout | racine) etape=$argument ;;
    --e2e) e2e=1 ;;
    --e2e=*) e2e=1 e2e_filtre=${argument#--e2e=} ;;
    *) echo "usage : $0 [paquet|source|tout|racine] [--e2e[=REGEX]]" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  exec sudo JOBS="${JOBS:-}" "$moi" "$@"
fi
# Mounts made in a mount namespace of our own never show outside it and go away with it,
# even if this script is killed; the trap below still undoes them one by one.
if [ -z "${LUMIVANE_DEBIAN13_ESPACE:-}" ]; then
  export LUMIVANE_DEBIAN13_ESPACE=1
  exec unshare --mount --propagation private "$moi" "$@"
fi

JOBS=${JOBS:-2}
DOSSIER=$SOURCE/build/debian13
RACINE=$DOSSIER/racine
PRET=$DOSSIER/racine.pret
CACHE_APT=$DOSSIER/cache-apt
MESURES=$DOSSIER/mesures.txt
ARCH=$(dpkg --print-architecture)
DEB=$SOURCE/build/paquet/lumivane-led-badge_1.0.0_$ARCH.deb
OUTIL_HOTE=$SOURCE/build/paquet/app/outil/lumivane-badge
FAUX_HIDAPI=$SOURCE/build/paquet/tests/faux-hidapi/libfaux-hidapi.so
mkdir -p "$DOSSIER" "$CACHE_APT/partial"

. scripts/debian-commun.sh
echec() {
  echo "ÉCHEC (Debian 13) : $*" >&2
  exit 1
}

# --- mounts, undone in reverse order on exit ---
montages=()
monter() {
  mount "$@"
  montages+=("${!#}")
}
demonter_tout() {
  local i
  for ((i = ${#montages[@]} - 1; i >= 0; i--)); do
    umount "${montages[i]}" 2>/dev/null || umount -l "${montages[i]}"
  done
  montages=()
}
trap demonter_tout EXIT

# What a chroot needs to run apt, Xvfb, the web engine (shared memory) and pseudo-terminals.
preparer() {
  local r=$1
  monter -t proc proc "$r/proc"
  monter --bind /sys "$r/sys"
  monter --bind /dev "$r/dev"
  monter --bind /dev/pts "$r/dev/pts"
  monter -t tmpfs -o mode=1777 shm "$r/dev/shm"
  monter --bind "$CACHE_APT" "$r/var/cache/apt/archives"
  cp /etc/resolv.conf "$r/etc/resolv.conf"
  # The certificate authorities this machine adds to the system's (a company's TLS proxy)
  # are trusted in the chroot as well, for npm.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    cp /usr/local/share/ca-certificates/*.crt "$r/usr/local/share/ca-certificates/"
    dans "$r" update-ca-certificates >/dev/null 2>&1
  fi
}

# Runs a command in a chroot with a clean environment; more VAR=value may come first.
dans() {
  local r=$1
  shift
  chroot "$r" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
    NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt "$@"
}

# A copy of the bare Debian 13 for one use: an overlay on the racine, whose changes go to
# build/debian13/<name>/haut (kept or not, as the caller decides).
superposer() {
  local nom=$1 d=$DOSSIER/$1
  mkdir -p "$d/haut" "$d/travail" "$d/racine"
  monter -t overlay overlay -o "lowerdir=$RACINE,upperdir=$d/haut,workdir=$d/travail" "$d/racine"
  preparer "$d/racine"
}

# Removes a folder that holds a chroot, refusing if anything is still mounted below it.
retirer() {
  if findmnt -rn -o TARGET | grep -q "^$1/"; then
    echec "quelque chose est encore monté sous $1 : rien n'est retiré"
  fi
  rm -rf --one-file-system "$1"
}

# --- the bare Debian 13 ---
creer_racine() {
  if [ -f "$PRET" ] && [ -d "$RACINE" ]; then
    echo "Racine Debian 13 réutilisée : $RACINE"
    return
  fi
  local code miroir_debian miroir_securite
  code=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  miroir_debian=${LUMIVANE_MIROIR:-$(miroir "$code" | head -n 1)}
  miroir_securite=$(miroir "$code-security" | head -n 1)
  [ -n "$miroir_debian" ] ||
    echec "aucun miroir Debian trouvé dans /etc/apt/sources.list{,.d} pour « $code » : donnez-le dans LUMIVANE_MIROIR"
  echo "Création de la racine Debian 13 depuis $miroir_debian (debootstrap)…"
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
  # A racine without its mark is a creation that stopped half-way: made again, with the
  # copies that were built on it.
  rm -f "$PRET"
  retirer "$RACINE"
  retirer "$DOSSIER/source"
  local debut
  debut=$(horloge)
  debootstrap --variant=minbase --include=ca-certificates trixie "$RACINE" "$miroir_debian"
  {
    printf 'Types: deb\nURIs: %s\nSuites: trixie trixie-updates\nComponents: main\n' "$miroir_debian"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    if [ -n "$miroir_securite" ]; then
      printf '\nTypes: deb\nURIs: %s\nSuites: trixie-security\nComponents: main\n' "$miroir_securite"
      printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    fi
  } >"$RACINE/etc/apt/sources.list.d/debian.sources"
  rm -f "$RACINE/etc/apt/sources.list"
  # Packages installed in the chroot start no service.
  printf '#!/bin/sh\nexit 101\n' >"$RACINE/usr/sbin/policy-rc.d"
  chmod 755 "$RACINE/usr/sbin/policy-rc.d"
  # Downloaded packages stay in build/debian13/cache-apt for the next copies.
  rm -f "$RACINE/etc/apt/apt.conf.d/docker-clean"
  echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$RACINE/etc/apt/apt.conf.d/10lumivane-garder"
  date -Iseconds >"$PRET"
  mesure "création de la racine Debian 13 (debootstrap)" "$(depuis "$debut")"
}

# --- the package ---
verifier_paquet() {
  [ -f "$DEB" ] || echec "$DEB absent : faites d'abord « make package »"
  [ -f "$FAUX_HIDAPI" ] || echec "$FAUX_HIDAPI absent : cmake --build --preset paquet --target faux-hidapi"
  local debut
  debut=$(horloge)
  # Always a fresh copy of the bare system: nothing installed before the package.
  retirer "$DOSSIER/essai"
  superposer essai
  local r=$DOSSIER/essai/racine t=/tmp/lumivane
  mkdir -p "$r$t/scripts" "$r$t/tests" "$r$t/outil/maison"
  cp "$DEB" "$FAUX_HIDAPI" "$r$t/"

  dans "$r" apt-get update -qq
  local avant
  avant=$(dans "$r" dpkg-query -W | wc -l)
  local installation
  installation=$(horloge)
  dans "$r" apt-get install -y -q "$t/$(basename "$DEB")"
  mesure "installation du paquet par apt ($(($(dans "$r" dpkg-query -W | wc -l) - avant)) paquets)" "$(depuis "$installation")"
  dans "$r" dpkg-query -W -f='${Version}\n' libqt6core6t64 libicu76 >/dev/null ||
    echec "la copie n'est pas un Debian 13 (Qt 6 t64, ICU 76)"

  local programme liens
  for programme in /usr/bin/lumivane-led-badge /usr/bin/lumivane-badge; do
    liens=$(dans "$r" ldd "$programme")
    echo "$liens" | grep -q libhidapi-hidraw || echec "ldd $programme ne montre pas hidapi :$liens"
    if echo "$liens" | grep -q "not found"; then
      echec "ldd $programme : $(echo "$liens" | grep "not found")"
    fi
    if echo "$liens" | grep -q "libicu"; then
      [ "$programme" = /usr/bin/lumivane-led-badge ] ||
        echec "$programme charge ICU, qu'il devrait porter en lui : $(echo "$liens" | grep libicu)"
    fi
    echo "$liens" >"$DOSSIER/ldd-$(basename "$programme").txt"
    echo "ldd $programme : $(echo "$liens" | wc -l) bibliothèques, toutes trouvées" \
      "(liste dans build/debian13/ldd-$(basename "$programme").txt)"
  done

  # The catalogues and Qt's own translations came with it: the tool speaks English under an
  # English locale (generated, as on a desktop: Debian 13's gettext ignores LANGUAGE under
  # C and under C.UTF-8 alike) and French otherwise; Qt's file chooser has its French and
  # English texts.
  dans "$r" apt-get install -y -qq --no-install-recommends locales >/dev/null
  sed -i -E 's/^# *(en_US\.UTF-8 UTF-8)$/\1/' "$r/etc/locale.gen"
  dans "$r" locale-gen >/dev/null
  local anglais francais qm
  anglais=$(dans "$r" LANG=en_US.UTF-8 lumivane-badge commande-inexistante 2>&1 || true)
  francais=$(dans "$r" LANG=de_DE.UTF-8 lumivane-badge commande-inexistante 2>&1 || true)
  [[ $francais == *"Commande inconnue"* && $anglais == *"commande-inexistante"* && $anglais != *"Commande inconnue"* ]] ||
    echec "l'outil installé ne change pas de langue : « $anglais » (en_US.UTF-8), « $francais » (de_DE.UTF-8)"
  for qm in qtbase_fr.qm qtbase_en.qm; do
    [ -f "$r/usr/share/qt6/translations/$qm" ] || echec "/usr/share/qt6/translations/$qm absent : qt6-translations-l10n non installé"
  done
  echo "langues : l'outil parle anglais sous en_US.UTF-8 (« ${anglais%%$'\n'*} »), français sinon ; traductions de Qt présentes"

  # The window, reached through DevTools with the end-to-end harness and its driver.
  dans "$r" apt-get install -y -qq --no-install-recommends xvfb xauth xfonts-base nodejs >/dev/null
  cp "$SOURCE/scripts/debian13-fenetre.mjs" "$r$t/scripts/"
  cp -a "$SOURCE/tests/e2e" "$r$t/tests/"
  [ -d "$r$t/tests/e2e/node_modules/puppeteer-core" ] ||
    echec "tests/e2e/node_modules absent : faites d'abord « make deps »"
  local fenetre
  fenetre=$(horloge)
  dans "$r" node "$t/scripts/debian13-fenetre.mjs" /usr/bin/lumivane-led-badge ||
    { cat "$r/tmp/lumivane-e2e-artefacts/debian13.log" 2>/dev/null || true; echec "la fenêtre du paquet"; }
  mesure "démarrage de la fenêtre et réponse de la page (node compris)" "$(depuis "$fenetre")"

  # Natively on Wayland: Qt's Wayland plugin came with the package (apt installs what it
  # recommends), and the window shows in weston without a screen, with no X display.
  dans "$r" dpkg-query -W -f='${Status}\n' qt6-wayland 2>/dev/null | grep -q "install ok installed" ||
    echec "qt6-wayland, que le paquet recommande, n'a pas été installé avec lui"
  dans "$r" apt-get install -y -qq --no-install-recommends weston >/dev/null
  fenetre=$(horloge)
  dans "$r" node "$t/scripts/debian13-fenetre.mjs" --wayland /usr/bin/lumivane-led-badge ||
    { cat "$r/tmp/lumivane-e2e-artefacts/debian13-wayland"*.log 2>/dev/null || true; echec "la fenêtre du paquet sous Wayland (weston)"; }
  mesure "fenêtre native sous Wayland (weston $(dans "$r" dpkg-query -W -f='${Version}' weston))" "$(depuis "$fenetre")"

  # A second start raises the window under GNOME's compositor (mutter, headless) with the
  # token another window got for a key press, and says so truly without one.
  dans "$r" apt-get install -y -qq --no-install-recommends mutter dbus-daemon python3 >/dev/null
  fenetre=$(horloge)
  dans "$r" LANGUAGE=fr LUMIVANE_BINAIRE=/usr/bin/lumivane-led-badge node --test "$t/tests/e2e/activation.test.mjs" ||
    { cat "$r/tmp/lumivane-e2e-artefacts/activation"*.log 2>/dev/null || true; echec "la fenêtre du paquet passée au premier plan sous mutter"; }
  mesure "fenêtre passée au premier plan sous mutter $(dans "$r" dpkg-query -W -f='${Version}' mutter)" "$(depuis "$fenetre")"

  # The tool writes to the stand-in badge exactly the reports it announces.
  local -a programme_args=(--texte $'Re\xcc\x81union 14 h' --effet fixe --texte "Déjà vu ✓" --police petite)
  printf 'appareil 0483 5750 /dev/hidraw0\njournal %s\n' "$t/outil/usb.txt" >"$r$t/outil/scenario.txt"
  local -a env_outil=(HOME="$t/outil/maison" XDG_DATA_HOME="$t/outil/maison/donnees"
    LD_PRELOAD="$t/libfaux-hidapi.so" LUMIVANE_FAUX_HIDAPI="$t/outil/scenario.txt")
  dans "$r" "${env_outil[@]}" lumivane-badge envoyer "${programme_args[@]}" ||
    echec "lumivane-badge envoyer vers le badge simulé"
  local rapports='/^Rapport / { if (n++) print r; r = ""; next } n { for (i = 1; i <= NF; i++) r = r toupper($i) } END { if (n) print r }'
  local ecrit annonce hote
  # Each write is the report id (0) followed by the report.
  ecrit=$(awk '$3 == "ecriture" {
      if ($4 != $5) print "écriture partielle : " $0
      if (substr($6, 1, 2) != "00") print "identifiant de rapport : " $0
      print toupper(substr($6, 3))
    }' "$r$t/outil/usb.txt")
  annonce=$(dans "$r" "${env_outil[@]}" lumivane-badge rapports "${programme_args[@]}" | awk "$rapports")
  hote=$(HOME="$r$t/outil/maison" "$OUTIL_HOTE" rapports "${programme_args[@]}" | awk "$rapports")
  [ -n "$annonce" ] || echec "lumivane-badge rapports n'a rien donné"
  [ "$ecrit" = "$annonce" ] || echec "le flux écrit au badge diffère des rapports annoncés :
$(diff <(echo "$annonce") <(echo "$ecrit") | head -n 20)"
  [ "$annonce" = "$hote" ] || echec "les rapports diffèrent entre Debian 13 et l'outil construit sur cette machine"
  echo "outil : $(echo "$ecrit" | wc -l) rapports écrits au badge simulé, ceux de « rapports », comme sur Debian 12"
  mesure "vérifications du paquet sur Debian 13 (copie, installation, ldd, fenêtre, outil)" "$(depuis "$debut")"
  # The copy is kept after a failure, to be looked into, and removed after a success.
  demonter_tout
  retirer "$DOSSIER/essai"
}

# --- the source tree ---
verifier_source() {
  # The build copy is kept between runs (build folder and installed packages included).
  superposer source
  local r=$DOSSIER/source/racine debut
  mkdir -p "$r/lumivane"
  tar -C "$SOURCE" --exclude=./build --exclude=./.git --exclude=node_modules -cf - . | tar -C "$r/lumivane" -xf -
  debut=$(horloge)
  dans "$r" bash -c 'cd /lumivane && scripts/installer-dependances.sh' || echec "scripts/installer-dependances.sh"
  mesure "dépendances de construction (scripts/installer-dependances.sh)" "$(depuis "$debut")"
  debut=$(horloge)
  dans "$r" bash -c "cd /lumivane && cmake --preset test >/dev/null && cmake --build --preset test -j $JOBS" ||
    echec "la construction (preset test)"
  mesure "construction (preset test, -j $JOBS)" "$(depuis "$debut")"
  debut=$(horloge)
  dans "$r" bash -c "cd /lumivane && ctest --preset test -LE 'e2e|fuzz|paquet' -j $JOBS" ||
    echec "les tests unitaires et de la page"
  mesure "tests hors bout en bout (ctest -LE 'e2e|fuzz|paquet')" "$(depuis "$debut")"
  if [ "$e2e" = 1 ]; then
    debut=$(horloge)
    local -a filtre=()
    [ -z "$e2e_filtre" ] || filtre=(-R "$e2e_filtre")
    dans "$r" ctest --test-dir /lumivane/build/test --output-on-failure -L e2e "${filtre[@]}" -j "$JOBS" ||
      echec "les tests de bout en bout"
    mesure "tests de bout en bout (ctest -L e2e ${filtre[*]})" "$(depuis "$debut")"
  fi
}

debut_total=$(horloge)
creer_racine
case $etape in
  paquet) verifier_paquet ;;
  source) verifier_source ;;
  tout) verifier_paquet; verifier_source ;;
  racine) ;;
esac
mesure "total ($etape)" "$(depuis "$debut_total")"
