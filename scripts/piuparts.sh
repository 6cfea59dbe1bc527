#!/usr/bin/env bash
# Debian's install, upgrade and purge tester on the two supported releases: for each of
# Debian 12 (bookworm) and Debian 13 (trixie), piuparts installs the package `make package`
# made (its dependencies from that release), purges it and checks that nothing is left or
# broken; then installs a lower version of the same package (0.9.0, made by CPack from the
# same build) with apt and upgrades it to this one, and purges again.
#   scripts/piuparts.sh [bookworm|trixie]...     (both by default)
# Kept under build/piuparts/ (outside git):
#   <release>.tar.gz    the bare system piuparts starts from, made by piuparts itself with
#                       debootstrap on the first run (-s) and unpacked by the next ones (-b);
#                       for trixie, a bare Debian 13 that scripts/debian13.sh already made
#                       (build/debian13/racine) is packed instead of bootstrapping another;
#   cache-apt/<release> the packages apt downloaded in the tests, handed to the next runs;
#   depot/              the 0.9.0 package and its index, the archive the upgrade starts from;
#   <release>.log       piuparts's log; figures are appended to mesures.txt.
# The mirror is the one this machine's apt uses (LUMIVANE_MIROIR overrides it). Needs root:
# runs itself again through sudo.
set -euo pipefail
moi=$(realpath "$0")
cd "$(dirname "$moi")/.."
SOURCE=$PWD

versions=()
for argument in "$@"; do
  case $argument in
    bookworm | trixie) versions+=("$argument") ;;
    *) echo "usage : $0 [bookworm|trixie]..." >&2; exit 2 ;;
  esac
done
[ ${#versions[@]} -gt 0 ] || versions=(bookworm trixie)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo LUMIVANE_MIROIR="${LUMIVANE_MIROIR:-}" LUMIVANE_RACINE_DEBIAN13="${LUMIVANE_RACINE_DEBIAN13:-}" "$moi" "$@"
fi

DOSSIER=$SOURCE/build/piuparts
ARCH=$(dpkg --print-architecture)
DEB=$SOURCE/build/paquet/lumivane-led-badge_1.0.0_$ARCH.deb
VERSION_ANCIENNE=0.9.0
DEPOT=$DOSSIER/depot
MESURES=$DOSSIER/mesures.txt
# A bare Debian 13 kept by scripts/debian13.sh (LUMIVANE_RACINE_DEBIAN13: another one).
RACINE_DEBIAN13=${LUMIVANE_RACINE_DEBIAN13:-$SOURCE/build/debian13/racine}
mkdir -p "$DOSSIER/tmp" "$DEPOT"

. scripts/debian-commun.sh
echec() {
  echo "ÉCHEC (piuparts) : $*" >&2
  exit 1
}

[ -f "$DEB" ] || echec "$DEB absent : faites d'abord « make package »"
command -v piuparts >/dev/null || echec "piuparts absent : scripts/installer-dependances.sh l'installe"

# The mirror this machine's apt uses for its own release, else Debian's own redirector.
code_hote=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
miroir_hote=$(miroir "$code_hote" | head -n 1)
MIROIR=${LUMIVANE_MIROIR:-${miroir_hote:-http://deb.debian.org/debian}}

# --- the lower version: the same files under version 0.9.0, in a one-package archive, made
# again whenever the package is newer (gzip rather than xz: it is only read here) ---
ANCIEN=$DEPOT/lumivane-led-badge_${VERSION_ANCIENNE}_$ARCH.deb
if [ ! -f "$ANCIEN" ] || [ "$DEB" -nt "$ANCIEN" ]; then
  debut=$(horloge)
  rm -f "$DEPOT"/*.deb "$DEPOT/Packages"
  cpack --config "$SOURCE/build/paquet/CPackConfig.cmake" -G DEB \
    -D CPACK_PACKAGE_VERSION=$VERSION_ANCIENNE -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
    -D CPACK_OUTPUT_FILE_PREFIX="$DEPOT" -B "$DOSSIER/cpack" >/dev/null ||
    echec "cpack n'a pas fait la version $VERSION_ANCIENNE"
  mesure "paquet $VERSION_ANCIENNE" "$(depuis "$debut")"
fi
[ "$(dpkg-deb -f "$ANCIEN" Version)" = $VERSION_ANCIENNE ] || echec "$ANCIEN n'est pas en version $VERSION_ANCIENNE"
(cd "$DEPOT" && dpkg-scanpackages --multiversion . /dev/null 2>/dev/null >Packages)

# The packages downloaded in one test are seeded into the next one's apt cache before each
# installation, and kept after it (piuparts empties the cache whenever it records the
# system's state). The cache is bind-mounted and left out of piuparts's comparison.
SCRIPTS=$DOSSIER/scripts
mkdir -p "$SCRIPTS"
cat >"$SCRIPTS/pre_install_lumivane_cache" <<'FIN'
#!/bin/sh
cp -n "$LUMIVANE_CACHE_APT"/*.deb /var/cache/apt/archives/ 2>/dev/null || true
FIN
cat >"$SCRIPTS/post_install_lumivane_cache" <<'FIN'
#!/bin/sh
cp -n /var/cache/apt/archives/*.deb "$LUMIVANE_CACHE_APT"/ 2>/dev/null || true
FIN
chmod 755 "$SCRIPTS"/*_lumivane_cache

# A bare Debian 13 made by scripts/debian13.sh, packed as piuparts's base system (without
# its own list of sources: piuparts writes one).
base_depuis_racine() {
  local base=$1
  echo "Système de base trixie pris de $RACINE_DEBIAN13"
  tar -C "$RACINE_DEBIAN13" --one-file-system --exclude=./etc/apt/sources.list.d/debian.sources \
    --exclude='./var/cache/apt/archives/*.deb' -czf "$base.tmp" . && mv "$base.tmp" "$base"
}

tester() {
  local version=$1 base=$DOSSIER/$1.tar.gz journal=$DOSSIER/$1.log debut
  local cache=$DOSSIER/cache-apt/$version
  mkdir -p "$cache"
  debut=$(horloge)
  local -a origine
  if [ ! -f "$base" ] && [ "$version" = trixie ] && [ -f "$RACINE_DEBIAN13.pret" ]; then
    base_depuis_racine "$base"
  fi
  if [ -f "$base" ]; then
    origine=(--basetgz "$base")
  else
    echo "Système de base $version : debootstrap depuis $MIROIR, gardé dans $base"
    origine=(--merged-usr --save "$base")
  fi
  # Debian 13's debconf keeps the configuration scripts it runs before unpacking in
  # /var/cache/debconf/tmp.ci (an empty folder afterwards, made by the dependencies'
  # installation); Debian 12's piuparts predates it.
  local -a ignores=()
  [ "$version" = bookworm ] || ignores=(--ignore /var/cache/debconf/tmp.ci/)
  rm -f "$journal"
  LUMIVANE_CACHE_APT=$cache piuparts "${ignores[@]}" \
    "${origine[@]}" --distribution "$version" --mirror "$MIROIR" \
    --tmpdir "$DOSSIER/tmp" --log-file "$journal" \
    --scriptsdir "$SCRIPTS" --bindmount "$cache" --ignore-regex "^$cache(/.*)?\$" \
    --bindmount "$DEPOT" --extra-repo "deb [trusted=yes] file://$DEPOT ./" \
    "$DEB" >/dev/null || { tail -n 40 "$journal" >&2; echec "$version : voir $journal"; }
  grep -q "PASS: Installation and purging test" "$journal" || echec "$version : pas de test d'installation ($journal)"
  grep -q "PASS: Installation, upgrade and purging tests" "$journal" ||
    echec "$version : la mise à jour depuis $VERSION_ANCIENNE n'a pas été essayée ($journal)"
  mesure "piuparts $version (installation, purge, mise à jour depuis $VERSION_ANCIENNE)" "$(depuis "$debut")"
  tail -n 3 "$journal"
}

debut_total=$(horloge)
for version in "${versions[@]}"; do
  tester "$version"
done
mesure "piuparts, total (${versions[*]})" "$(depuis "$debut_total")"
