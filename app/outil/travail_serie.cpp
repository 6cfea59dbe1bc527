#include "travail_serie.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <thread>

#include "barre.hpp"
#include "commandes_serie.hpp"
#include "traduction.hpp"

namespace outil {
namespace {

using moteur::Json;
using noyau::_;
using noyau::remplir;

void dire(std::string_view texte) {
    std::string ligne(texte);
    ligne += '\n';
    std::fwrite(ligne.data(), 1, ligne.size(), stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the stop request

// SIGINT and SIGTERM write a byte to the pipe; a watcher thread reads it and asks the
// series to stop through its ArretSerie, as the window's `arreter_serie` does. A send under
// way is not disturbed (SA_RESTART): the series stops once it ends.
constexpr char OCTET_SIGNAL = 1;
constexpr char OCTET_FIN = 0;
int tube_arret[2] = {-1, -1};

extern "C" void sur_signal(int) {
    const int erreur = errno;
    const char octet = OCTET_SIGNAL;
    [[maybe_unused]] const auto ecrits = ::write(tube_arret[1], &octet, 1);
    errno = erreur;
}

class ArretSurSignal {
  public:
    explicit ArretSurSignal(noyau::ArretSerie& arret) {
        if (tube_arret[0] < 0 && ::pipe2(tube_arret, O_CLOEXEC | O_NONBLOCK) != 0) {
            // Without the pipe, the signals keep their default action: they end the run.
            tube_arret[0] = tube_arret[1] = -1;
            return;
        }
        veilleur_ = std::thread([&arret] { veiller(arret); });
        struct sigaction action{};
        action.sa_handler = sur_signal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    ArretSurSignal(const ArretSurSignal&) = delete;
    ArretSurSignal& operator=(const ArretSurSignal&) = delete;
    ~ArretSurSignal() {
        if (!veilleur_.joinable()) return;
        const char octet = OCTET_FIN;
        [[maybe_unused]] const auto ecrits = ::write(tube_arret[1], &octet, 1);
        veilleur_.join();
    }

  private:
    // A stop that comes before the series has started is asked again until it is taken.
    static void veiller(noyau::ArretSerie& arret) {
        bool signale = false;
        for (;;) {
            pollfd attente{tube_arret[0], POLLIN, 0};
            ::poll(&attente, 1, signale ? 20 : -1);
            char octets[16];
            const ssize_t lus = ::read(tube_arret[0], octets, sizeof octets);
            for (ssize_t k = 0; k < lus; ++k) {
                if (octets[k] == OCTET_FIN) return;
                signale = true;
            }
            if (signale && arret.demander()) signale = false;
        }
    }

    std::thread veilleur_;
};

// ---------------------------------------------------------------- what is checked first

// The options' own refusals, before anything is read.
std::optional<Refus> refus_des_options(const DemandeSerie& demande) {
    if (demande.depuis == 0) return usage(_("--depuis attend un numéro de badge à partir de 1."));
    if (demande.nombre && !demande.liste.empty())
        return usage(_("--nombre ne va pas avec --liste : la liste donne le nombre de badges."));
    if (demande.nombre && *demande.nombre == 0)
        return usage(_("--nombre attend au moins 1 badge."));
    return std::nullopt;
}

// The command layer's refusal as the tool ends with it: what the command line got wrong is
// a usage error (status 2), with the option that gives a list when one was missing.
Refus refus_de_la_serie(const noyau::RefusSerie& refus, const DemandeSerie& demande) {
    using Genre = noyau::RefusSerie::Genre;
    switch (refus.genre) {
        case Genre::ColonneInconnue:
            if (demande.liste.empty())
                return usage(refus.phrase + "\n" +
                             remplir(_("Pour donner une liste : --liste {fichier}"),
                                     {{"fichier", _("FICHIER.csv")}}));
            return usage(refus.phrase);
        case Genre::ListeAbsente:
        case Genre::AccoladeSeule:
        case Genre::DepartAuDela:
            return usage(refus.phrase);
        case Genre::DejaEnCours:
        case Genre::ListeIllisible:
        case Genre::ListeChangee:
        case Genre::Rangee:
            break;
    }
    return echec(refus.phrase);
}

}  // namespace

std::expected<Statut, Refus> serie(const Json& modele, const DemandeSerie& demande,
                                   noyau::Contexte& contexte, HoteOutil& hote) {
    if (const auto refus = refus_des_options(demande)) return std::unexpected(*refus);
    const auto lu = moteur::lire_programme(modele);
    if (!lu) return std::unexpected(echec(_("Ce programme ne peut pas être lu.")));

    const ArretSurSignal arret(*contexte.serie);
    // Each badge's send draws its bar; the series' next sentence ends the bar's line.
    BarreProgression barre(STDERR_FILENO);
    hote.ecouter([&barre](const std::string& evenement, const Json& charge) {
        if (evenement == "progression") {
            barre.montrer(charge.value("envoyes", 0u), charge.value("total", 0u));
        } else if (evenement == "serie") {
            barre.terminer();
            const std::string phrase = charge.value("phrase", std::string());
            if (!phrase.empty()) dire(phrase);
        }
    });
    const auto bilan = noyau::programmer_serie(
        contexte, *lu,
        noyau::DemandeSerie{demande.liste.empty() ? std::nullopt : std::optional(demande.liste),
                            demande.nombre, demande.depuis, noyau::Lecture::AvecTubes});
    hote.ecouter(nullptr);
    if (!bilan) return std::unexpected(refus_de_la_serie(bilan.error(), demande));
    if (bilan->complete()) return Statut::Reussite;
    dire(remplir(_("Pour reprendre : --depuis {suivant}"),
                 {{"suivant", std::to_string(bilan->suivant)}}));
    return Statut::Echec;
}

}  // namespace outil
