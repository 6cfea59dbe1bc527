#include "boucle_serie.hpp"

namespace noyau {

using Genre = Consigne::Genre;

BoucleSerie::BoucleSerie(std::size_t depuis, std::optional<std::size_t> dernier)
    : depuis_(depuis), dernier_(dernier), rang_(depuis) {}

std::optional<std::size_t> BoucleSerie::a_programmer() const {
    if (!dernier_) return std::nullopt;
    return *dernier_ >= depuis_ ? *dernier_ - depuis_ + 1 : 0;
}

std::vector<Consigne> BoucleSerie::terminer() {
    etat_ = Etat::Terminee;
    return {{Genre::Terminer, rang_}};
}

// The badge after the one just written, or the end when it was the last.
std::vector<Consigne> BoucleSerie::suivant_ou_fin() {
    if (dernier_ && rang_ > *dernier_) return terminer();
    etat_ = Etat::AttenteBadge;
    plusieurs_dit_ = false;
    return {{Genre::Annoncer, rang_}};
}

std::vector<Consigne> BoucleSerie::demarrer() {
    return suivant_ou_fin();
}

std::vector<Consigne> BoucleSerie::badges_vus(unsigned badges) {
    switch (etat_) {
        case Etat::AttenteBadge:
            if (badges == 1) {
                etat_ = Etat::Envoi;
                return {{Genre::Envoyer, rang_}};
            }
            if (badges >= 2 && !plusieurs_dit_) {
                plusieurs_dit_ = true;
                return {{Genre::Plusieurs, rang_}};
            }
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
        consignes.push_back({Genre::Programme, rang_});
        ++programmes_;
        ++rang_;
    } else {
        consignes.push_back({Genre::Echec, rang_});
    }
    // The last badge written ends the series without waiting for it to be unplugged.
    if (arret_en_attente_ || (dernier_ && rang_ > *dernier_)) {
        consignes.push_back(terminer().front());
        return consignes;
    }
    etat_ = Etat::AttenteRetrait;
    return consignes;
}

std::vector<Consigne> BoucleSerie::arret_demande() {
    if (etat_ == Etat::Terminee) return {};
    if (etat_ == Etat::Envoi) {
        arret_en_attente_ = true;
        return {};
    }
    return terminer();
}

}  // namespace noyau
