#include "barre.hpp"

#include <unistd.h>

#include <string_view>

#include "fichiers.hpp"
#include "phrases.hpp"
#include "traduction.hpp"

namespace outil {
namespace {

constexpr unsigned LARGEUR = 30;

void ecrire(int fd, std::string_view texte) {
    // A bar that cannot be drawn does not stop the send.
    (void)noyau::ecrire_tout(fd, texte);
}

std::string aligne(unsigned nombre, std::size_t largeur) {
    std::string texte = std::to_string(nombre);
    if (texte.size() < largeur) texte.insert(0, largeur - texte.size(), ' ');
    return texte;
}

}  // namespace

std::string texte_barre(unsigned envoyes, unsigned total) {
    if (total == 0) total = 1;
    if (envoyes > total) envoyes = total;
    const unsigned pourcentage = noyau::pourcentage_arrondi(envoyes, total);
    const unsigned pleins = envoyes * LARGEUR / total;
    const std::string chiffres_total = std::to_string(total);
    // The figures keep their width from one redraw to the next: the line does not move.
    return noyau::remplir(
        // TRANSLATORS: {envoyes} and {pourcentage} come with the spaces that keep their width.
        noyau::n_("Envoi au badge [{barre}] {envoyes}/{total} rapport {pourcentage} %",
                  "Envoi au badge [{barre}] {envoyes}/{total} rapports {pourcentage} %", total),
        {{"barre", std::string(pleins, '#') + std::string(LARGEUR - pleins, '-')},
         {"envoyes", aligne(envoyes, chiffres_total.size())},
         {"total", chiffres_total},
         {"pourcentage", aligne(pourcentage, 3)}});
}

BarreProgression::BarreProgression(int descripteur)
    : descripteur_(descripteur), terminal_(::isatty(descripteur) == 1) {}

void BarreProgression::montrer(unsigned envoyes, unsigned total) {
    if (!terminal_) return;
    std::string ligne = "\r";  // back to the start of the line, drawn over
    ligne += texte_barre(envoyes, total);
    ecrire(descripteur_, ligne);
    dessinee_ = true;
}

void BarreProgression::terminer() {
    if (dessinee_) ecrire(descripteur_, "\n");
    dessinee_ = false;
}

}  // namespace outil
