#include "travail_serie.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "boucle_serie.hpp"
#include "journal.hpp"
#include "liste.hpp"
#include "moteur/encodage.hpp"
#include "phrases.hpp"
#include "serie.hpp"
#include "sources.hpp"
#include "traduction.hpp"

namespace outil {
namespace {

using moteur::Json;
using noyau::_;
using noyau::n_;
using noyau::remplir;

// The longest wait between two searches for the badge.
constexpr int ATTENTE_MS = 250;

Refus usage(std::string phrase) {
    return {Statut::Usage, std::move(phrase)};
}
Refus echec(std::string phrase) {
    return {Statut::Echec, std::move(phrase)};
}

void dire(std::string_view texte) {
    std::string ligne(texte);
    ligne += '\n';
    std::fwrite(ligne.data(), 1, ligne.size(), stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the stop request

// SIGINT and SIGTERM set the flag and wake the wait through the pipe; a send under way
// is not disturbed (SA_RESTART), the loop reads the flag once it ends.
volatile std::sig_atomic_t arret_signale = 0;
int tube_arret[2] = {-1, -1};

extern "C" void sur_signal(int) {
    arret_signale = 1;
    const int erreur = errno;
    const char octet = 1;
    [[maybe_unused]] const auto ecrits = ::write(tube_arret[1], &octet, 1);
    errno = erreur;
}

void ecouter_les_arrets() {
    if (tube_arret[0] < 0 && ::pipe2(tube_arret, O_CLOEXEC | O_NONBLOCK) != 0)
        tube_arret[0] = tube_arret[1] = -1;
    struct sigaction action{};
    action.sa_handler = sur_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Sleeps up to ATTENTE_MS, woken early by a stop.
void patienter() {
    if (arret_signale != 0) return;
    pollfd attente{tube_arret[0], POLLIN, 0};
    if (tube_arret[0] < 0) {
        ::poll(nullptr, 0, ATTENTE_MS);
        return;
    }
    ::poll(&attente, 1, ATTENTE_MS);
}

// ---------------------------------------------------------------- what is checked first

// The badges of the series: the template filled for each.
struct Plan {
    moteur::Programme modele;
    noyau::Liste liste;  // without a list: no column and one empty row
    bool avec_liste = false;
    std::size_t depuis = 1;
    std::optional<std::size_t> dernier;
};

std::expected<Plan, Refus> preparer(const Json& json, const DemandeSerie& demande) {
    if (demande.depuis == 0)
        return std::unexpected(usage(_("--depuis attend un numéro de badge à partir de 1.")));
    if (demande.nombre && !demande.liste.empty())
        return std::unexpected(
            usage(_("--nombre ne va pas avec --liste : la liste donne le nombre de badges.")));
    if (demande.nombre && *demande.nombre == 0)
        return std::unexpected(usage(_("--nombre attend au moins 1 badge.")));

    auto lu = moteur::lire_programme(json);
    if (!lu) return std::unexpected(echec(_("Ce programme ne peut pas être lu.")));
    Plan plan{std::move(*lu), {}, !demande.liste.empty(), demande.depuis, demande.nombre};

    if (plan.avec_liste) {
        const auto octets = lire_petit_fichier(demande.liste);
        if (!octets) return std::unexpected(octets.error());
        auto liste = noyau::lire_liste(*octets);
        if (!liste) return std::unexpected(echec(noyau::phrase(liste.error())));
        if (liste->lignes.empty())
            return std::unexpected(echec(noyau::phrase_liste_sans_rangee(demande.liste)));
        plan.liste = std::move(*liste);
        plan.dernier = plan.liste.lignes.size();
    } else {
        plan.liste.lignes.push_back({});
    }

    if (const auto modele = noyau::verifier_modele(plan.modele, plan.liste.colonnes); !modele)
        return std::unexpected(usage(noyau::phrase(modele.error(), plan.liste.colonnes)));
    if (plan.dernier && plan.depuis > *plan.dernier)
        return std::unexpected(usage(remplir(
            n_("--depuis {depuis} va au-delà de la série, qui compte {total} badge.",
               "--depuis {depuis} va au-delà de la série, qui compte {total} badges.",
               static_cast<unsigned long>(*plan.dernier)),
            {{"depuis", std::to_string(plan.depuis)}, {"total", std::to_string(*plan.dernier)}})));

    if (const auto rangees = noyau::verifier_rangees(plan.modele, plan.liste); !rangees) {
        if (plan.avec_liste) return std::unexpected(echec(noyau::phrase(rangees.error())));
        // One programme for every badge: the send's own sentences.
        const bool vide = rangees.error().genre == noyau::ErreurRangee::Genre::RienAEnvoyer;
        return std::unexpected(echec(noyau::phrase_encodage(
            {vide ? moteur::ErreurEncodage::Genre::Vide : moteur::ErreurEncodage::Genre::TropLong,
             rangees.error().total})));
    }
    return plan;
}

// The programme of badge `rang` (from 1).
moteur::Programme programme_du_badge(const Plan& plan, std::size_t rang) {
    return noyau::remplir_rangee(plan.modele, plan.liste, plan.avec_liste ? rang - 1 : 0);
}

std::string annonce(const Plan& plan, std::size_t rang) {
    const std::string libelle =
        plan.avec_liste ? noyau::libelle_rangee(plan.modele, plan.liste, rang - 1) : "";
    return noyau::phrase_serie_branchez(rang, plan.dernier, libelle);
}

}  // namespace

std::expected<Statut, Refus> serie(const Json& modele, const DemandeSerie& demande,
                                   const noyau::TableCommandes& table, noyau::Contexte& contexte,
                                   const EnvoiBadge& envoyer_badge) {
    const auto plan = preparer(modele, demande);
    if (!plan) return std::unexpected(plan.error());

    ecouter_les_arrets();
    noyau::BoucleSerie boucle(plan->depuis, plan->dernier);
    noyau::MainsSerie mains;
    mains.dire = [&](const noyau::Consigne& consigne, const std::string& panne) {
        using Genre = noyau::Consigne::Genre;
        if (consigne.genre == Genre::Annoncer)
            dire(annonce(*plan, consigne.rang));
        else if (consigne.genre == Genre::Plusieurs)
            dire(noyau::phrase_serie_plusieurs());
        else if (consigne.genre == Genre::Programme)
            dire(noyau::phrase_serie_programme(consigne.rang, plan->dernier));
        else if (consigne.genre == Genre::Echec)
            dire(panne + " " + noyau::phrase_serie_rebranchez());
    };
    mains.envoyer = [&](std::size_t rang) -> std::optional<std::string> {
        const Sortie envoi = envoyer_badge(moteur::vers_json(programme_du_badge(*plan, rang)));
        if (!envoi) return envoi.error().phrase;
        noyau::journaliser(contexte.hote, noyau::ligne_journal_serie(rang, plan->dernier));
        return std::nullopt;
    };
    mains.compter_badges = [&] { return compter_badges(table, contexte); };
    mains.arret_demande = [] { return arret_signale != 0; };
    mains.patienter = patienter;

    const noyau::Consigne fin = noyau::conduire_serie(boucle, mains);
    dire(noyau::phrase_serie_bilan(boucle.programmes(), boucle.a_programmer(), fin.rang));
    const auto vise = boucle.a_programmer();
    // Without an end, a stop is how the series ends.
    return !vise || boucle.programmes() == *vise ? Statut::Reussite : Statut::Echec;
}

}  // namespace outil
