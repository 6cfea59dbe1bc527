/*
 * Registers the three series commands and carries them out. `verifier_serie` and `serie` both go
 * through `preparer`, which reads the list file, parses it and checks the template and then each
 * filled row against it, giving either a usable plan or the sentence that refuses the series.
 * `serie` holds the shared `ArretSerie` through `SerieEnCours` for its whole run. It hands
 * `BoucleSerie` a set of callbacks (`MainsSerie`) that speak, send, count badges, poll for a stop
 * and wait, then turns the loop's last consigne into the closing sentence. Each sentence for the
 * user leaves as a "serie" event through `annoncer`.
 */
#include "pilote_serie.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boucle_serie.hpp"
#include "envoi.hpp"
#include "fichiers.hpp"
#include "journal.hpp"
#include "liste.hpp"
#include "phrases.hpp"
#include "serie.hpp"
#include "stockage.hpp"
#include "traduction.hpp"

namespace noyau {
namespace {

// The list read and the template checked against it; `refus` says why the series cannot
// start, with whatever could be read before.
struct Plan {
    // Left empty when the list is refused before it is parsed; filled only by `refus_liste`.
    Liste liste;
    // Taken from the template before the list is read, so the page gets them whatever the refusal.
    std::vector<std::string> places;
    std::optional<std::string> refus;
};

// Returns the refusal sentence, or nullopt when the series may use the list. `liste` is assigned
// only after parsing succeeds, so a missing or unreadable file leaves the caller's list empty. A
// missing file maps to Introuvable, any other read error to FichierIllisible. A list with column
// names but no row is refused too.
std::optional<std::string> refus_liste(const std::string& chemin, Liste& liste) {
    const auto octets = lire_fichier(chemin, TAILLE_MAX_FICHIER);
    if (!octets)
        return phrase(octets.error() == ErreurLecture::Absent ? ErreurStockage::Introuvable
                                                              : ErreurStockage::FichierIllisible);
    auto lue = lire_liste(*octets);
    if (!lue) return phrase(lue.error());
    liste = std::move(*lue);
    if (liste.lignes.empty()) return phrase_liste_sans_rangee(chemin);
    return std::nullopt;
}

// The checks run in order and stop at the first refusal: the list, then the template against its
// columns, then every row once filled.
Plan preparer(const moteur::Programme& modele, const std::string& chemin) {
    Plan plan;
    if (const auto places = places_du_modele(modele)) plan.places = *places;
    plan.refus = refus_liste(chemin, plan.liste);
    if (plan.refus) return plan;
    if (const auto verifie = verifier_modele(modele, plan.liste.colonnes); !verifie)
        plan.refus = phrase(verifie.error(), plan.liste.colonnes);
    else if (const auto rangees = verifier_rangees(modele, plan.liste); !rangees)
        plan.refus = phrase(rangees.error());
    return plan;
}

Resultat verifier_serie(Contexte&, const moteur::Programme& modele, const std::string& chemin) {
    const Plan plan = preparer(modele, chemin);
    Json rangees = Json::array();
    Json libelles = Json::array();
    // Rows are listed even when the plan is refused after parsing, so the page can still show
    // them.
    for (std::size_t k = 0; k < plan.liste.lignes.size(); ++k) {
        rangees.push_back(plan.liste.lignes[k].valeurs);
        // A row is named only once the template is known to fit the list.
        libelles.push_back(plan.refus ? std::string() : libelle_rangee(modele, plan.liste, k));
    }
    Json reponse = Json::object();
    reponse["colonnes"] = plan.liste.colonnes;
    reponse["rangees"] = std::move(rangees);
    reponse["places"] = plan.places;
    reponse["libelles"] = std::move(libelles);
    // Null means the series may start.
    reponse["refus"] = plan.refus ? Json(*plan.refus) : Json(nullptr);
    return reponse;
}

// Marks the series as ended however its body returns.
class SerieEnCours {
  public:
    // Only the instance whose `commencer()` succeeded calls `finir()`, so a refused second series
    // does not end the one already running.
    explicit SerieEnCours(ArretSerie& arret) : arret_(arret), commencee_(arret.commencer()) {}
    SerieEnCours(const SerieEnCours&) = delete;
    SerieEnCours& operator=(const SerieEnCours&) = delete;
    ~SerieEnCours() {
        if (commencee_) arret_.finir();
    }
    [[nodiscard]] bool commencee() const { return commencee_; }

  private:
    ArretSerie& arret_;
    bool commencee_;
};

// The event name sent for each genre; the empty string covers values outside the enum.
const char* nom_genre(Consigne::Genre genre) {
    switch (genre) {
        case Consigne::Genre::Annoncer:
            return "annoncer";
        case Consigne::Genre::Plusieurs:
            return "plusieurs";
        case Consigne::Genre::Envoyer:
            return "envoyer";
        case Consigne::Genre::Programme:
            return "programme";
        case Consigne::Genre::Echec:
            return "echec";
        case Consigne::Genre::Terminer:
            return "terminer";
    }
    return "";
}

void annoncer(Hote& hote, const Consigne& consigne, const std::string& phrase) {
    Json charge = Json::object();
    charge["genre"] = nom_genre(consigne.genre);
    charge["rang"] = consigne.rang;
    charge["phrase"] = phrase;
    hote.emettre("serie", charge);
}

// When the written count equals the target, `phrase_serie_bilan` words it. Otherwise the sentence
// names where the run stopped. Example: target 10, 4 written, loop stopped before badge 5, gives
// "4 badges programmés sur 10 : la série s'est arrêtée avant le badge 5.".
std::string bilan(const BoucleSerie& boucle, std::size_t suivant) {
    const std::size_t vise = boucle.a_programmer().value_or(0);
    const std::size_t programmes = boucle.programmes();
    if (programmes == vise) return phrase_serie_bilan(programmes, vise, suivant);
    return remplir(n_("{n} badge programmé sur {total} : la série s'est arrêtée avant le "
                      "badge {suivant}.",
                      "{n} badges programmés sur {total} : la série s'est arrêtée avant le "
                      "badge {suivant}.",
                      static_cast<unsigned long>(programmes)),
                   {{"n", std::to_string(programmes)},
                    {"total", std::to_string(vise)},
                    {"suivant", std::to_string(suivant)}});
}

Resultat serie(Contexte& contexte, const moteur::Programme& modele, const std::string& chemin,
               std::size_t depuis) {
    ArretSerie& arret = contexte.badge.serie();
    // Built before any return, so the series is marked ended on every path below, refusals and
    // exceptions included.
    const SerieEnCours en_cours(arret);
    if (!en_cours.commencee()) return std::unexpected(_("Une série de badges est déjà en cours."));

    const Plan plan = preparer(modele, chemin);
    if (plan.refus) return std::unexpected(*plan.refus);
    // Rows count from 1, so the row count is the last badge's number. With 3 rows, `depuis` 3 runs
    // only the last badge and `depuis` 4 is refused.
    const std::size_t dernier = plan.liste.lignes.size();
    if (depuis > dernier)
        return std::unexpected(remplir(
            n_("La série compte {total} badge : elle ne peut pas commencer au badge {depuis}.",
               "La série compte {total} badges : elle ne peut pas commencer au badge {depuis}.",
               static_cast<unsigned long>(dernier)),
            {{"total", std::to_string(dernier)}, {"depuis", std::to_string(depuis)}}));

    BoucleSerie boucle(depuis, dernier);
    MainsSerie mains;
    // The callbacks capture `serie`'s locals by reference.
    mains.dire = [&](const Consigne& consigne, const std::string& panne) {
        using Genre = Consigne::Genre;
        std::string dit;
        // `rang` counts from 1 and the list's rows from 0, hence `rang - 1`. Envoyer and Terminer
        // leave `dit` empty but are still emitted, so the page sees every step.
        if (consigne.genre == Genre::Annoncer)
            dit = phrase_serie_branchez(consigne.rang, dernier,
                                        libelle_rangee(modele, plan.liste, consigne.rang - 1));
        else if (consigne.genre == Genre::Plusieurs)
            dit = phrase_serie_plusieurs();
        else if (consigne.genre == Genre::Programme)
            dit = phrase_serie_programme(consigne.rang, dernier);
        else if (consigne.genre == Genre::Echec)
            dit = panne + " " + phrase_serie_rebranchez();
        annoncer(contexte.hote, consigne, dit);
    };
    // Returns the failure sentence, which the loop passes back to `dire` as `panne`, or nullopt
    // once the send succeeded and its journal line is written.
    mains.envoyer = [&](std::size_t rang) -> std::optional<std::string> {
        const auto envoi =
            envoyer_programme(contexte, remplir_rangee(modele, plan.liste, rang - 1));
        if (!envoi) return envoi.error();
        journaliser(contexte.hote, ligne_journal_serie(rang, dernier));
        return std::nullopt;
    };
    mains.compter_badges = [&] { return compter_badges(contexte); };
    mains.arret_demande = [&] { return arret.demande(); };
    // Whether the wait ended early is not used here; a stop request is read through
    // `arret_demande`.
    mains.patienter = [&] { (void)arret.attendre(POLL_SERIE); };

    const Consigne fin = conduire_serie(boucle, mains);
    // `fin.rang` is the badge the loop stopped before, answered as `suivant`.
    const std::string dernier_mot = bilan(boucle, fin.rang);
    annoncer(contexte.hote, fin, dernier_mot);
    Json reponse = Json::object();
    reponse["programmes"] = boucle.programmes();
    reponse["a_programmer"] = boucle.a_programmer().value_or(0);
    reponse["suivant"] = fin.rang;
    reponse["phrase"] = dernier_mot;
    return reponse;
}

// Only asks for the stop; the running series sees it through `arret_demande`. Answers the result
// of `demander()`.
Resultat arreter_serie(Contexte& contexte) {
    return Json(contexte.badge.serie().demander());
}

}  // namespace

// `serie` runs as a task while the other two run at once, so `arreter_serie` can be handled during
// a series.
void ajouter_commandes_serie(TableCommandes& table) {
    table.ajouter("verifier_serie", commande(Execution::Immediate, verifier_serie,
                                             argument::programme, argument::chemin));
    table.ajouter("serie", commande(Execution::Tache, serie, argument::programme, argument::chemin,
                                    argument::depuis));
    table.ajouter("arreter_serie", commande(Execution::Immediate, arreter_serie));
}

}  // namespace noyau
