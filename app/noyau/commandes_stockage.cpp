// The commands of the programmes folder, the session and files anywhere: each runs the
// storage or session function of its name on the interface thread and answers a failure
// with its sentence.
#include "commandes.hpp"
#include "noms_programmes.hpp"
#include "phrases.hpp"
#include "session.hpp"
#include "stockage.hpp"

namespace noyau {
namespace {

Resultat en_resultat(std::expected<moteur::Json, ErreurStockage> r) {
    if (!r) return std::unexpected(phrase(r.error()));
    return std::move(*r);
}

// Every storage command runs on the interface thread.
template <typename Corps, typename... T>
void ajouter(TableCommandes& table, std::string nom, Corps corps, Argument<T>... arguments) {
    table.ajouter(std::move(nom), commande(Execution::Immediate, std::move(corps), arguments...));
}

}  // namespace

void ajouter_commandes_stockage(TableCommandes& table) {
    ajouter(table, "lister_programmes",
            [](Contexte& c) { return en_resultat(lister_programmes(c.hote)); });
    ajouter(
        table, "charger_programme",
        [](Contexte& c, const std::string& nom) {
            return en_resultat(charger_programme(c.hote, nom));
        },
        argument::nom);
    ajouter(
        table, "enregistrer_programme",
        [](Contexte& c, const moteur::Programme& programme) {
            return en_resultat(enregistrer_programme(c.hote, programme));
        },
        argument::programme);
    ajouter(
        table, "supprimer_programme",
        [](Contexte& c, const std::string& nom) {
            return en_resultat(supprimer_programme(c.hote, nom));
        },
        argument::nom);
    ajouter(
        table, "fichier_programme",
        [](Contexte& c, const std::string& nom) {
            return Resultat(fichier_programme(c.hote, nom));
        },
        argument::nom);
    ajouter(
        table, "sauver_session",
        [](Contexte& c, const moteur::Programme& programme) {
            auto ecrit = sauver_session(c.hote, programme);
            // The page saves its latest programme: written, nothing is left for the close;
            // refused, the close tries again.
            if (c.session != nullptr) {
                if (ecrit)
                    c.session->oublier();
                else
                    c.session->retenir(programme);
            }
            return en_resultat(std::move(ecrit));
        },
        argument::programme);
    ajouter(table, "charger_session",
            [](Contexte& c) -> Resultat { return charger_session(c.hote); });
    ajouter(
        table, "retenir_session",
        [](Contexte& c, const moteur::Programme& programme) -> Resultat {
            if (c.session != nullptr) c.session->retenir(programme);
            return Json(nullptr);
        },
        argument::programme);
    ajouter(
        table, "importer_fichier",
        [](Contexte&, const std::string& chemin) {
            return en_resultat(importer_fichier(chemin_utf8(chemin)));
        },
        argument::chemin);
    ajouter(
        table, "exporter_fichier",
        [](Contexte&, const std::string& chemin, const moteur::Programme& programme) {
            return en_resultat(exporter_fichier(chemin_utf8(chemin), programme));
        },
        argument::chemin, argument::programme);
}

}  // namespace noyau
