#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 or 13, and nothing when all is
# there. Any other system gets the list of what it would need, and nothing is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

paquets=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev
  nlohmann-json3-dev libicu-dev libhidapi-dev libcli11-dev libgif-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xfonts-base pcf2bdf libxcb1-dev
  weston qt6-wayland mutter dbus-daemon
  clang-19 libclang-rt-19-dev clang-format-19
  gettext locales qt6-translations-l10n python3-polib node-acorn
  python3 dpkg-dev lintian desktop-file-utils appstream
  dbus dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  debootstrap piuparts
)
command -v node >/dev/null 2>&1 || paquets+=(nodejs)
command -v npm >/dev/null 2>&1 || paquets+=(npm)

# The same names on both releases (clang-19, its runtime and clang-format-19 are in Debian 12 and 13).
systeme=$( (. /etc/os-release 2>/dev/null && echo "${ID:-}:${VERSION_ID:-}") || true)
case $systeme in
  debian:12 | debian:13) ;;
  *)
    nom=$( (. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}") || true)
    {
      echo "Système non pris en charge : ${nom:-inconnu} (/etc/os-release : ${systeme:-illisible})."
      echo "Ce script sait installer les dépendances sur Debian 12 (bookworm) et Debian 13 (trixie) seulement."
      echo "Sur un autre système, installez l'équivalent de ces paquets Debian :"
      echo "  ${paquets[*]}"
      echo "puis la version de puppeteer-core fixée par tests/e2e/package-lock.json (npm ci dans tests/e2e)."
    } >&2
    exit 1
    ;;
esac

manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done

sudo_="" ; [ "$(id -u)" -eq 0 ] || sudo_="sudo"

if [ ${#manquants[@]} -gt 0 ]; then
  echo "Installation : ${manquants[*]}"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq "${manquants[@]}"
fi

# The French and English locales, in which the tests run the programs and man reads the
# manual pages: uncommented in /etc/locale.gen and generated, when `locale -a` lacks them
# (it names them fr_FR.utf8, en_US.utf8).
locales_manquantes=()
for l in fr_FR.UTF-8 en_US.UTF-8; do
  locale -a 2>/dev/null | grep -qixF "${l%.UTF-8}.utf8" || locales_manquantes+=("$l")
done
if [ ${#locales_manquantes[@]} -gt 0 ]; then
  echo "Génération des locales : ${locales_manquantes[*]}"
  for l in "${locales_manquantes[@]}"; do
    if grep -qE "^[[:space:]]*#?[[:space:]]*${l//./\\.}[[:space:]]+UTF-8[[:space:]]*$" /etc/locale.gen 2>/dev/null; then
      $sudo_ sed -i -E "s/^[[:space:]]*#?[[:space:]]*(${l//./\\.}[[:space:]]+UTF-8)[[:space:]]*$/\\1/" /etc/locale.gen
    else
      echo "$l UTF-8" | $sudo_ tee -a /etc/locale.gen >/dev/null
    fi
  done
  $sudo_ locale-gen
fi

# End-to-end test driver (puppeteer-core, from the committed lock file).
if [ -f tests/e2e/package-lock.json ]; then
  if [ ! -d tests/e2e/node_modules ] || [ tests/e2e/package-lock.json -nt tests/e2e/node_modules ]; then
    (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
    touch tests/e2e/node_modules
  fi
fi
