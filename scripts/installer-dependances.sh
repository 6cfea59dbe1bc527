#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and nothing when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

paquets=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev
  nlohmann-json3-dev libicu-dev libhidapi-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xfonts-base pcf2bdf
  clang-19 libclang-rt-19-dev
  python3 dpkg-dev lintian desktop-file-utils appstream
)
command -v node >/dev/null 2>&1 || paquets+=(nodejs)
command -v npm >/dev/null 2>&1 || paquets+=(npm)

manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done

if [ ${#manquants[@]} -gt 0 ]; then
  echo "Installation : ${manquants[*]}"
  sudo_="" ; [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq "${manquants[@]}"
fi

# End-to-end test driver (puppeteer-core, from the committed lock file).
if [ -f tests/e2e/package-lock.json ]; then
  if [ ! -d tests/e2e/node_modules ] || [ tests/e2e/package-lock.json -nt tests/e2e/node_modules ]; then
    (cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error)
    touch tests/e2e/node_modules
  fi
fi
