// The preview's command: its GIF written to a file the user chose.
#include "commandes.hpp"
#include "export_gif.hpp"
#include "noms_programmes.hpp"
#include "phrases.hpp"

namespace noyau {
namespace {

Resultat exporter(Contexte&, const std::string& chemin, const moteur::Programme& programme,
                  std::size_t numero, unsigned echelle) {
    const auto fait = exporter_gif(chemin_utf8(chemin), programme, numero, echelle);
    if (!fait) return std::unexpected(phrase(fait.error(), chemin));
    Json reponse = Json::object();
    reponse["images"] = fait->images;
    reponse["octets"] = fait->octets;
    reponse["duree_ms"] = fait->duree_ms;
    reponse["phrase"] = phrase_gif_exporte(chemin);
    return reponse;
}

}  // namespace

void ajouter_commandes_apercu(TableCommandes& table) {
    // A whole programme takes a moment: off the interface thread.
    table.ajouter("exporter_gif",
                  commande(Execution::Tache, exporter, argument::chemin, argument::programme,
                           argument::numero_message, argument::echelle));
}

}  // namespace noyau
