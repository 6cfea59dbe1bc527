/*
 * Runs a series as a state machine and its driver. Each BoucleSerie method updates etat_ and
 * returns the consignes to act on. conduire_serie performs them in order through ActionsSerie,
 * feeds each send's outcome back through envoi_termine, and polls the badges whenever no consigne
 * follows. numero_ moves on only after a successful send, so a failed badge is asked for again.
 */
#include "boucle_serie.hpp"

namespace noyau {

using Genre = Consigne::Genre;

BoucleSerie::BoucleSerie(std::size_t depuis, std::optional<std::size_t> dernier)
    : depuis_(depuis), dernier_(dernier), numero_(depuis) {}

std::optional<std::size_t> BoucleSerie::a_programmer() const {
    if (!dernier_) return std::nullopt;
    // Counted inclusively: depuis 3 and dernier 5 give 3; a dernier below depuis gives 0 instead
    // of wrapping the unsigned subtraction.
    return *dernier_ >= depuis_ ? *dernier_ - depuis_ + 1 : 0;
}

std::vector<Consigne> BoucleSerie::terminer() {
    etat_ = Etat::Terminee;
    return {{Genre::Terminer, numero_}};
}

// The badge after the one just written, or the end when it was the last.
std::vector<Consigne> BoucleSerie::suivant_ou_fin() {
    // numero_ past dernier_ means the last badge is written: with dernier 3, the third success
    // leaves numero_ at 4.
    if (dernier_ && numero_ > *dernier_) return terminer();
    etat_ = Etat::AttenteBadge;
    // Rearmed for each badge, so several plugged-in badges are reported again for the next one.
    plusieurs_dit_ = false;
    return {{Genre::Annoncer, numero_}};
}

std::vector<Consigne> BoucleSerie::demarrer() {
    return suivant_ou_fin();
}

std::vector<Consigne> BoucleSerie::badges_vus(unsigned badges) {
    switch (etat_) {
        case Etat::AttenteBadge:
            if (badges == 1) {
                etat_ = Etat::Envoi;
                return {{Genre::Envoyer, numero_}};
            }
            if (badges >= 2 && !plusieurs_dit_) {
                plusieurs_dit_ = true;
                return {{Genre::Plusieurs, numero_}};
            }
            // Unplugging every badge rearms the report, so a later crowd is reported once more.
            if (badges == 0) plusieurs_dit_ = false;
            return {};
        case Etat::AttenteRetrait:
            if (badges == 0) return suivant_ou_fin();
            return {};
        case Etat::Envoi:
        case Etat::Terminee:
            break;
    }
    return {};
}

std::vector<Consigne> BoucleSerie::envoi_termine(bool reussi) {
    if (etat_ != Etat::Envoi) return {};
    std::vector<Consigne> consignes;
    if (reussi) {
        consignes.push_back({Genre::Programme, numero_});
        ++programmes_;
        ++numero_;
    } else {
        consignes.push_back({Genre::Echec, numero_});
    }
    // The last badge written ends the series without waiting for it to be unplugged.
    if (arret_en_attente_ || (dernier_ && numero_ > *dernier_)) {
        // Appended after Programme or Echec, so the outcome is told before the end; its numero is
        // the badge to go on from.
        consignes.push_back(terminer().front());
        return consignes;
    }
    etat_ = Etat::AttenteRetrait;
    return consignes;
}

std::vector<Consigne> BoucleSerie::arret_demande() {
    if (etat_ == Etat::Terminee) return {};
    if (etat_ == Etat::Envoi) {
        // Deferred: envoi_termine ends the series once the send returns.
        arret_en_attente_ = true;
        return {};
    }
    return terminer();
}

std::string ligne_journal_serie(std::size_t numero, std::optional<std::size_t> dernier) {
    std::string ligne = "série : badge " + std::to_string(numero);
    if (dernier) ligne += "/" + std::to_string(*dernier);
    return ligne + " programmé";
}

Consigne conduire_serie(BoucleSerie& boucle, const ActionsSerie& actions) {
    std::vector<Consigne> consignes = boucle.demarrer();
    std::string panne;  // the last failed send's sentence
    for (;;) {
        std::vector<Consigne> suite;
        for (const Consigne& consigne : consignes) {
            if (consigne.genre == Consigne::Genre::Terminer) return consigne;
            actions.dire(consigne, panne);
            if (consigne.genre != Consigne::Genre::Envoyer) continue;
            const std::optional<std::string> echec = actions.envoyer(consigne.numero);
            if (echec) panne = *echec;
            // The loop is still in Envoi here, so this only marks the stop as pending for
            // envoi_termine.
            if (actions.arret_demande()) (void)boucle.arret_demande();
            suite = boucle.envoi_termine(!echec);
        }
        if (!suite.empty()) {
            consignes = std::move(suite);
            continue;
        }
        // Waiting for a badge to be plugged in or unplugged.
        const unsigned badges = actions.arret_demande() ? 0 : actions.compter_badges();
        // Checked again after counting, since a stop may arrive during the count.
        if (actions.arret_demande()) {
            consignes = boucle.arret_demande();
            continue;
        }
        consignes = boucle.badges_vus(badges);
        // Nothing changed, so wait before polling again.
        if (consignes.empty()) actions.patienter();
    }
}

}  // namespace noyau
