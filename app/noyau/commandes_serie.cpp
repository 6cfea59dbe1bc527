/*
 * Runs badge series for the window's commands and for programmer_serie. preparer_serie reads the
 * list through lire_la_liste (size cap, fingerprint, parse), then checks the template against the
 * columns, the first badge and every row, giving a PlanSerie or a RefusSerie that keeps what was
 * read. programmer_serie claims the front's ArretSerie through SerieEnCours, prepares, then hands
 * conduire_serie callbacks that announce each consigne, send the filled row through
 * envoyer_programme, count badges and wait. verifier_serie and rangees_serie feed the page's table
 * by lots of LOT_RANGEES_SERIE rows; serie runs a series and arreter_serie asks it to stop.
 */
#include "commandes_serie.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "boucle_serie.hpp"
#include "envoi.hpp"
#include "gabarit.hpp"
#include "journal.hpp"
#include "moteur/encodage.hpp"
#include "phrases.hpp"
#include "stockage.hpp"

namespace noyau {
namespace {

// The list is copied: the refusal keeps what was read while the plan is given up.
std::unexpected<RefusSerie> refus(RefusSerie::Genre genre, std::string phrase,
                                  const Liste& liste = {}) {
    return std::unexpected(RefusSerie{genre, std::move(phrase), liste});
}

// Checks in order: missing file, too large, any other read failure, fingerprint, parse, no rows.
// The fingerprint is compared on the raw bytes before parsing, so a changed file is refused as
// changed even when it would no longer parse.
std::expected<Liste, RefusSerie> lire_la_liste(const std::string& chemin, Lecture lecture,
                                               const std::optional<std::string>& attendue,
                                               std::string& empreinte) {
    using Genre = RefusSerie::Genre;
    const auto octets = lire_fichier(chemin, TAILLE_MAX_LISTE, lecture);
    if (!octets && octets.error() == ErreurLecture::Absent)
        return refus(Genre::ListeAbsente, phrase_fichier_introuvable(chemin));
    if (!octets && octets.error() == ErreurLecture::TropGros)
        return refus(Genre::ListeIllisible,
                     phrase_liste_trop_grande(chemin, TAILLE_MAX_LISTE / (1024 * 1024)));
    if (!octets) return refus(Genre::ListeIllisible, phrase(ErreurStockage::FichierIllisible));
    // Set before the comparison, so the caller's string holds the fingerprint of the bytes just
    // read even when they are refused as changed.
    empreinte = empreinte_liste(*octets);
    if (attendue && *attendue != empreinte)
        return refus(Genre::ListeChangee, phrase_serie_liste_changee());
    auto liste = lire_liste(*octets);
    if (!liste) return refus(Genre::ListeIllisible, phrase(liste.error()));
    if (liste->lignes.empty())
        return refus(Genre::ListeIllisible, phrase_liste_sans_rangee(chemin));
    return std::move(*liste);
}

}  // namespace

// Each byte is XORed into the hash and then multiplied by the FNV prime; unsigned 64-bit
// arithmetic wraps modulo 2^64.
std::string empreinte_liste(std::string_view octets) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : octets) {
        // The cast keeps bytes of 0x80 and above from being sign-extended into the high bits.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    static constexpr char CHIFFRES[] = "0123456789abcdef";
    std::string hex(16, '0');
    // Fills from the rightmost digit, four bits per step; sixteen steps use all 64 bits, so small
    // values keep their leading zeros: 0x1f gives "000000000000001f".
    for (int k = 15; k >= 0; --k, h >>= 4) hex[static_cast<std::size_t>(k)] = CHIFFRES[h & 0xf];
    return hex;
}

std::expected<PlanSerie, RefusSerie> preparer_serie(const moteur::Programme& modele,
                                                    const DemandeSerie& demande) {
    using Genre = RefusSerie::Genre;
    // dernier starts as the requested count, which only a series without a list uses; with a list
    // it is replaced by the row count below.
    PlanSerie plan{modele, {}, demande.liste.has_value(), demande.depuis, demande.nombre};
    if (demande.liste) {
        auto liste =
            lire_la_liste(*demande.liste, demande.lecture, demande.empreinte, plan.empreinte);
        if (!liste) return std::unexpected(std::move(liste.error()));
        plan.liste = std::move(*liste);
        plan.dernier = plan.liste.lignes.size();
    } else {
        // One empty row lets the template be checked and sent as it is; indice_du_badge then
        // always picks row 0.
        plan.liste.lignes.push_back({});
    }

    if (const auto verifie = verifier_modele(modele, plan.liste.colonnes); !verifie)
        return refus(verifie.error().genre == ErreurModele::Genre::AccoladeSeule
                         ? Genre::AccoladeSeule
                         : Genre::ColonneInconnue,
                     phrase(verifie.error(), plan.liste.colonnes), plan.liste);
    // Without a last badge any start is accepted. With 10 rows, depuis 10 passes and depuis 11 is
    // refused.
    if (plan.dernier && plan.depuis > *plan.dernier)
        return refus(Genre::DepartAuDela, phrase_serie_depart_au_dela(plan.depuis, *plan.dernier),
                     plan.liste);
    if (const auto rangees = verifier_rangees(modele, plan.liste); !rangees) {
        // With a list, the row's own sentence. Without one, the failure is put in the encoder's
        // terms so the user reads what a plain send would say.
        if (plan.avec_liste) return refus(Genre::Rangee, phrase(rangees.error()), plan.liste);
        // One programme for every badge: the send's own sentences.
        const bool vide = rangees.error().genre == ErreurRangee::Genre::RienAEnvoyer;
        return refus(Genre::Rangee, phrase_encodage({vide ? moteur::ErreurEncodage::Genre::Vide
                                                          : moteur::ErreurEncodage::Genre::TropLong,
                                                     rangees.error().total}));
    }
    return plan;
}

namespace {

// Marks the series as ended however its body returns.
class SerieEnCours {
  public:
    // commencer tells whether this object started the series; only then does the destructor end
    // it, so a refused second series leaves the running one alone.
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
    // Reached only by a value outside the listed enumerators.
    return "";
}

void annoncer(Hote& hote, const Consigne& consigne, const std::string& phrase) {
    Json charge = Json::object();
    charge["genre"] = nom_genre(consigne.genre);
    charge["rang"] = consigne.numero;
    charge["phrase"] = phrase;
    hote.emettre("serie", charge);
}

// The row of badge `numero` (from 1): its own with a list, the one empty row without.
std::size_t indice_du_badge(const PlanSerie& plan, std::size_t numero) {
    // Badge 3 of a list fills row index 2.
    return plan.avec_liste ? numero - 1 : 0;
}

}  // namespace

std::expected<BilanSerie, RefusSerie> programmer_serie(Contexte& contexte,
                                                       const moteur::Programme& modele,
                                                       const DemandeSerie& demande) {
    ArretSerie& arret = *contexte.serie;
    // Taken before preparer_serie, so a second series is refused even while the first is still
    // preparing; every return after this line ends the series.
    const SerieEnCours en_cours(arret);
    if (!en_cours.commencee())
        return refus(RefusSerie::Genre::DejaEnCours, phrase_serie_deja_en_cours());
    const auto prepare = preparer_serie(modele, demande);
    if (!prepare) return std::unexpected(prepare.error());
    const PlanSerie& plan = *prepare;

    BoucleSerie boucle(plan.depuis, plan.dernier);
    ActionsSerie actions;
    // The callbacks hold plan and contexte by reference; both outlive conduire_serie, which runs
    // before this function returns.
    actions.dire = [&](const Consigne& consigne, const std::string& panne) {
        const std::string libelle =
            consigne.genre == Consigne::Genre::Annoncer && plan.avec_liste
                ? libelle_rangee(plan.modele, plan.liste, indice_du_badge(plan, consigne.numero))
                : std::string();
        annoncer(contexte.hote, consigne, phrase_consigne(consigne, plan.dernier, libelle, panne));
    };
    actions.envoyer = [&](std::size_t numero) -> std::optional<std::string> {
        const auto envoi = envoyer_programme(
            contexte, remplir_rangee(plan.modele, plan.liste, indice_du_badge(plan, numero)));
        // The send's sentence goes back to the loop as the failure; the journal line is written
        // only after a successful send.
        if (!envoi) return envoi.error();
        journaliser(contexte.hote, ligne_journal_serie(numero, plan.dernier));
        return std::nullopt;
    };
    actions.compter_badges = [&] { return compter_badges(contexte); };
    actions.arret_demande = [&] { return arret.demande(); };
    // The wait's result is dropped: the loop checks for a stop itself through arret_demande.
    actions.patienter = [&] { (void)arret.attendre(POLL_SERIE); };

    const Consigne fin = conduire_serie(boucle, actions);
    // The badge to go on from is the number carried by the final consigne.
    BilanSerie bilan{boucle.programmes(), boucle.a_programmer(), fin.numero, {}};
    bilan.phrase = phrase_serie_bilan(bilan.programmes, bilan.a_programmer, bilan.suivant);
    annoncer(contexte.hote, fin, bilan.phrase);
    return bilan;
}

namespace {

// The rows of a lot, from row `indice` (from 0): their values, and what names each once the
// template is known to fit the list.
void lot_de_rangees(Json& reponse, const moteur::Programme& modele, const Liste& liste,
                    std::size_t indice, bool nommees) {
    Json rangees = Json::array();
    Json libelles = Json::array();
    // The last lot may be short: with 450 rows and indice 400, fin is 450 and 50 rows go out; an
    // indice past the end gives two empty arrays.
    const std::size_t fin = std::min(liste.lignes.size(), indice + LOT_RANGEES_SERIE);
    for (std::size_t k = indice; k < fin; ++k) {
        rangees.push_back(liste.lignes[k].valeurs);
        // Without a fitting template the labels stay empty, one per row so both arrays keep the
        // same length.
        libelles.push_back(nommees ? libelle_rangee(modele, liste, k) : std::string());
    }
    reponse["rangees"] = std::move(rangees);
    reponse["libelles"] = std::move(libelles);
}

Resultat verifier_serie(Contexte&, const moteur::Programme& modele, const std::string& chemin) {
    // The list from `chemin`, no count, start at badge 1 and no expected fingerprint: the file is
    // read as it is and its fingerprint is returned.
    const auto plan = preparer_serie(modele, DemandeSerie{chemin, std::nullopt, 1});
    // On a refusal the list is the one the refusal kept, empty when the file could not be read.
    const Liste& liste = plan ? plan->liste : plan.error().liste;
    Json reponse = Json::object();
    reponse["colonnes"] = liste.colonnes;
    reponse["nombre_rangees"] = liste.lignes.size();
    lot_de_rangees(reponse, modele, liste, 0, plan.has_value());
    reponse["places"] = places_du_modele(modele).value_or(std::vector<std::string>{});
    reponse["refus"] = plan ? Json(nullptr) : Json(plan.error().phrase);
    reponse["empreinte"] = plan ? Json(plan->empreinte) : Json(nullptr);
    return reponse;
}

// Reads the list again but does not measure it again: the check that gave the fingerprint did.
Resultat rangees_serie(Contexte&, const moteur::Programme& modele, const std::string& chemin,
                       std::size_t depuis, std::string empreinte) {
    std::string lue;
    // The given fingerprint is the expected one, so a file changed since the check is refused; the
    // fingerprint read again is not needed.
    const auto liste = lire_la_liste(chemin, Lecture::Ordinaire, empreinte, lue);
    if (!liste) return std::unexpected(liste.error().phrase);
    Json reponse = Json::object();
    // depuis counts from 1: depuis 201 starts at index 200 and returns rows 201 to 400.
    lot_de_rangees(reponse, modele, *liste, depuis - 1, true);
    return reponse;
}

Resultat serie(Contexte& contexte, const moteur::Programme& modele, const std::string& chemin,
               std::size_t depuis, std::string empreinte) {
    // A front without series state cannot run one.
    if (contexte.serie == nullptr) return std::unexpected(phrase_erreur_interne("serie"));
    const auto bilan = programmer_serie(
        contexte, modele,
        DemandeSerie{chemin, std::nullopt, depuis, Lecture::Ordinaire, std::move(empreinte)});
    if (!bilan) return std::unexpected(bilan.error().phrase);
    Json reponse = Json::object();
    reponse["programmes"] = bilan->programmes;
    // A series without an end is reported as aiming at 0.
    reponse["a_programmer"] = bilan->a_programmer.value_or(0);
    reponse["suivant"] = bilan->suivant;
    reponse["phrase"] = bilan->phrase;
    return reponse;
}

Resultat arreter_serie(Contexte& contexte) {
    return Json(contexte.serie != nullptr && contexte.serie->demander());
}

}  // namespace

void ajouter_commandes_serie(TableCommandes& table) {
    table.ajouter("verifier_serie", commande(Execution::Tache, verifier_serie, argument::programme,
                                             argument::chemin));
    table.ajouter("rangees_serie",
                  commande(Execution::Tache, rangees_serie, argument::programme, argument::chemin,
                           argument::depuis, argument::empreinte));
    table.ajouter("serie", commande(Execution::Tache, serie, argument::programme, argument::chemin,
                                    argument::depuis, argument::empreinte));
    // Immediate, so a stop can be asked while the serie task is still running.
    table.ajouter("arreter_serie", commande(Execution::Immediate, arreter_serie));
}

}  // namespace noyau
