// The loop of a badge series, badge after badge, as a state machine with neither clock nor
// thread: the front polls the badges, sends, and listens for a stop, tells the loop what it
// saw, and does what the loop answers, in order.
//
//   - a badge is written only when exactly one is plugged in; with several, the loop says
//     so once and waits;
//   - after a badge is written, the next one is asked for once no badge is plugged in;
//   - a failed send keeps its badge: once it is unplugged, the same badge is asked for again;
//   - a stop while waiting ends at once; a stop during a send ends when the send does, so
//     that a badge is never left half written.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace noyau {

struct Consigne {
    enum class Genre {
        Annoncer,   // ask for badge `rang`: "branchez-le"
        Plusieurs,  // several badges are plugged in
        Envoyer,    // write badge `rang`, then call envoi_termine
        Programme,  // badge `rang` is written: "débranchez-le"
        Echec,      // the send of badge `rang` failed: its sentence, then "rebranchez-le"
        Terminer,   // the series ends: the summary, `rang` being the badge to go on from
    };
    Genre genre;
    std::size_t rang = 0;

    friend bool operator==(const Consigne&, const Consigne&) = default;
};

class BoucleSerie {
  public:
    // Badges `depuis` to `dernier` (from 1, included); without `dernier`, until a stop.
    BoucleSerie(std::size_t depuis, std::optional<std::size_t> dernier);

    // What to do first.
    [[nodiscard]] std::vector<Consigne> demarrer();
    // A poll saw `badges` badges plugged in.
    [[nodiscard]] std::vector<Consigne> badges_vus(unsigned badges);
    // The send asked for by the last Envoyer ended.
    [[nodiscard]] std::vector<Consigne> envoi_termine(bool reussi);
    // The user asked to stop.
    [[nodiscard]] std::vector<Consigne> arret_demande();

    [[nodiscard]] bool terminee() const { return etat_ == Etat::Terminee; }
    // Badges written so far, and how many the series aims at (from `depuis`).
    [[nodiscard]] std::size_t programmes() const { return programmes_; }
    [[nodiscard]] std::optional<std::size_t> a_programmer() const;

  private:
    enum class Etat { AttenteBadge, Envoi, AttenteRetrait, Terminee };

    std::vector<Consigne> terminer();
    std::vector<Consigne> suivant_ou_fin();

    std::size_t depuis_;
    std::optional<std::size_t> dernier_;
    std::size_t rang_;
    std::size_t programmes_ = 0;
    Etat etat_ = Etat::AttenteBadge;
    bool plusieurs_dit_ = false;
    bool arret_en_attente_ = false;
};

}  // namespace noyau
