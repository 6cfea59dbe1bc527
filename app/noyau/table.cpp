// The application's whole command table: each module adds its own commands.
#include "commandes.hpp"

namespace appli {

TableCommandes table_commandes() {
    TableCommandes table;
    ajouter_commandes_moteur(table);
    return table;
}

}  // namespace appli
