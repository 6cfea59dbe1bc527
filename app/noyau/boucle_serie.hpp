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
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace noyau {

struct Consigne {
    enum class Genre {
        Annoncer,   // ask for badge `numero`: "branchez-le"
        Plusieurs,  // several badges are plugged in
        Envoyer,    // write badge `numero`, then call envoi_termine
        Programme,  // badge `numero` is written: "débranchez-le"
        Echec,      // the send of badge `numero` failed: its sentence, then "rebranchez-le"
        Terminer,   // the series ends: the summary, `numero` being the badge to go on from
    };
    Genre genre;
    std::size_t numero = 0;  // the badge concerned, counted from 1

    friend bool operator==(const Consigne&, const Consigne&) = default;
};

class BoucleSerie {
  public:
    // Badges numbered `depuis` to `dernier` (from 1, included); without `dernier`, until a stop.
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
    std::size_t numero_;
    std::size_t programmes_ = 0;
    Etat etat_ = Etat::AttenteBadge;
    bool plusieurs_dit_ = false;
    bool arret_en_attente_ = false;
};

// What is done for the loop (programmer_serie gives it, for the window and the tool alike:
// commandes_serie.hpp): the order of searches, sends and stops is conduire_serie's alone.
struct ActionsSerie {
    // Tells the user what the consigne asks (Annoncer, Plusieurs, Envoyer as it starts,
    // Programme, Echec); `panne` is the last failed send's sentence, for Echec.
    std::function<void(const Consigne&, const std::string& panne)> dire;
    // Writes badge `numero`: nothing when it is written, else the failure's sentence.
    std::function<std::optional<std::string>(std::size_t numero)> envoyer;
    // How many badges are plugged in now.
    std::function<unsigned()> compter_badges;
    // Whether the user asked to stop.
    std::function<bool()> arret_demande;
    // Waits until the next search (at most POLL_SERIE), or less when a stop comes.
    std::function<void()> patienter;
};

// The journal's line for badge `numero` of a series written ("série : badge 2/3 programmé",
// without "/3" when the series has no end): data read by support, never translated.
[[nodiscard]] std::string ligne_journal_serie(std::size_t numero,
                                              std::optional<std::size_t> dernier);

// Runs the loop to its end with the given actions, and gives its Terminer consigne.
// A stop that comes during a search wins over what it saw; one during a send takes
// effect once the send has ended.
Consigne conduire_serie(BoucleSerie& boucle, const ActionsSerie& actions);

}  // namespace noyau
