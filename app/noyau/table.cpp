// The application's whole command table: each module adds its own commands.
#include "commandes.hpp"
#include "envoi.hpp"

namespace noyau {

TableCommandes table_commandes() {
    TableCommandes table;
    ajouter_commandes_moteur(table);
    ajouter_commandes_stockage(table);
    ajouter_commandes_envoi(table);
    ajouter_commandes_serie(table);
    ajouter_commandes_apercu(table);
    return table;
}

}  // namespace noyau
