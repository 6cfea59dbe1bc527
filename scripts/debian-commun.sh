# Shared by scripts/debian13.sh and scripts/piuparts.sh (sourced; MESURES names the file of
# figures).

horloge() { date +%s.%N; }
depuis() { awk -v a="$1" -v b="$(horloge)" 'BEGIN { printf "%.1f", b - a }'; }
mesure() {
  echo "== $1 : $2 s"
  echo "$(date -Iseconds) $1 : $2 s" >>"$MESURES"
}

# The Debian mirror this machine's apt uses: the first URI of an enabled source for its own
# release (one-line format in sources.list and *.list, deb822 in *.sources), and the one
# for its security suite.
miroir() {
  local suite=$1 fichier
  for fichier in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$fichier" ] || continue
    awk -v suite="$suite" '$1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) { print $i; exit }
      }' "$fichier"
  done
  for fichier in /etc/apt/sources.list.d/*.sources; do
    [ -f "$fichier" ] || continue
    awk -v suite="$suite" 'BEGIN { RS = "" }
      {
        uri = ""; types = ""; suites = ""; actif = 1
        n = split($0, lignes, "\n")
        for (k = 1; k <= n; k++) {
          if (lignes[k] ~ /^#/) continue
          split(lignes[k], m, /:[ \t]*/)
          if (m[1] == "URIs") { split(substr(lignes[k], index(lignes[k], ":") + 1), u, " "); uri = u[1] }
          if (m[1] == "Types") types = " " substr(lignes[k], index(lignes[k], ":") + 1) " "
          if (m[1] == "Suites") suites = " " substr(lignes[k], index(lignes[k], ":") + 1) " "
          if (m[1] == "Enabled" && m[2] ~ /^[Nn]o/) actif = 0
        }
        if (actif && uri != "" && types ~ /[ \t]deb[ \t]/ && suites ~ ("[ \t]" suite "[ \t]")) { print uri; exit }
      }' "$fichier"
  done
}
