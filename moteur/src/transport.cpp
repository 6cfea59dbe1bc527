// The USB transport: one worker thread, "usb-badge", does all hidapi work; callers put a
// job on its queue and wait for that job's single answer. The worker's loop is the one
// place where an exception of the USB work is caught: it becomes the job's answer.
#include "moteur/transport.hpp"

#include <hidapi/hidapi.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "moteur/texte.hpp"

namespace moteur {
namespace {

// A job on the queue: `executer` does the work and answers its caller; `echouer` answers
// instead when the work threw.
struct Travail {
    std::move_only_function<void()> executer;
    std::move_only_function<void(std::string description)> echouer;
};

// The job queue. Created once and never destroyed: the worker waits on it until the
// process ends, so it must outlive every static destructor.
struct File {
    std::mutex verrou;  // held only to put a job in or take one out
    std::condition_variable non_vide;
    std::deque<Travail> travaux;
    pthread_t fil{};
};

std::mutex verrou_creation;
File* file_usb = nullptr;

Travail prendre(File& file) {
    std::unique_lock garde(file.verrou);
    file.non_vide.wait(garde, [&] { return !file.travaux.empty(); });
    Travail travail = std::move(file.travaux.front());
    file.travaux.pop_front();
    return travail;
}

// The worker ends only with the process. A job that throws is answered with the
// exception's text and the worker goes on with the next one.
void boucle(File& file) {
    pthread_setname_np(pthread_self(), "usb-badge");
    for (;;) {
        Travail travail = prendre(file);
        try {
            travail.executer();
        } catch (const std::exception& e) {
            travail.echouer(std::string("réponse du fil USB : ") + e.what());
        } catch (...) {
            travail.echouer("réponse du fil USB : exception inconnue");
        }
    }
}

void* fil_usb(void* file) {
    boucle(*static_cast<File*>(file));
    return nullptr;
}

// The queue and its worker, created on first use; a creation that fails is tried again
// by the next call.
std::expected<File*, PanneFilUsb> demarrer() {
    std::lock_guard garde(verrou_creation);
    if (file_usb != nullptr) return file_usb;
    auto file = std::make_unique<File>();
    const int erreur = pthread_create(&file->fil, nullptr, fil_usb, file.get());
    if (erreur != 0) {
        return std::unexpected(PanneFilUsb{std::string("création du fil USB : ") +
                                           std::generic_category().message(erreur)});
    }
    pthread_detach(file->fil);
    file_usb = file.release();
    return file_usb;
}

// Runs `corps` on the worker and waits for its answer, without time-out.
template <typename Reponse>
std::expected<Reponse, PanneFilUsb> soumettre(std::move_only_function<Reponse()> corps) {
    const auto file = demarrer();
    if (!file) return std::unexpected(file.error());
    if (pthread_equal(pthread_self(), (*file)->fil) != 0)
        return std::unexpected(PanneFilUsb{"fil USB actif : appel depuis le fil USB lui-même"});
    // Shared by the two ways of answering; exactly one of them runs.
    auto promesse = std::make_shared<std::promise<std::expected<Reponse, PanneFilUsb>>>();
    auto reponse = promesse->get_future();
    {
        std::lock_guard garde((*file)->verrou);
        (*file)->travaux.push_back(
            {[promesse, corps = std::move(corps)]() mutable { promesse->set_value(corps()); },
             [promesse](std::string description) {
                 promesse->set_value(std::unexpected(PanneFilUsb{std::move(description)}));
             }});
    }
    (*file)->non_vide.notify_one();
    return reponse.get();
}

// --- hidapi, on the worker only ---

// hidapi's texts are wide strings: UTF-32 on the systems this runs on.
std::string utf8(const wchar_t* texte) {
    if (texte == nullptr) return {};
    std::u32string points;
    for (; *texte != L'\0'; ++texte) points.push_back(static_cast<char32_t>(*texte));
    return encoder_utf8(points);
}

// hidapi's last error that belongs to no device, or `repli` when it gives no text
// (hidapi before 0.13 has no such text).
std::string erreur_globale(std::string_view repli) {
    std::string texte = utf8(hid_error(nullptr));
    if (texte.empty() || texte == "Success") return std::string(repli);
    return texte;
}

// hidapi 0.13 answers NULL both for a failed enumeration and for a system without any
// HID device, and fills its error text in both cases; before 0.13 the empty system gives
// no text at all. Only a text other than the "no device" one is a failure.
bool enumeration_vide_signale_echec(std::string& texte) {
    texte = utf8(hid_error(nullptr));
    return !texte.empty() && texte != "Success" && !texte.starts_with("No HID devices");
}

// The distinct paths of the entries with the badge's vendor and product, compared byte
// for byte; interface, usage and serial number are not looked at.
std::expected<std::vector<std::string>, std::string> chemins_badges() {
    if (hid_init() < 0)
        return std::unexpected(erreur_globale("initialisation de hidapi impossible"));
    const std::unique_ptr<hid_device_info, decltype(&hid_free_enumeration)> liste(
        hid_enumerate(0, 0), &hid_free_enumeration);
    if (liste == nullptr) {
        std::string texte;
        if (enumeration_vide_signale_echec(texte)) return std::unexpected(texte);
        return std::vector<std::string>{};
    }
    std::vector<std::string> chemins;
    for (const hid_device_info* entree = liste.get(); entree != nullptr; entree = entree->next) {
        if (entree->vendor_id != VENDEUR_BADGE || entree->product_id != PRODUIT_BADGE) continue;
        const std::string chemin = entree->path != nullptr ? entree->path : "";
        if (std::find(chemins.begin(), chemins.end(), chemin) == chemins.end())
            chemins.push_back(chemin);
    }
    return chemins;
}

std::expected<unsigned, std::string> compter_badges() {
    const auto chemins = chemins_badges();
    if (!chemins) return std::unexpected(chemins.error());
    return static_cast<unsigned>(chemins->size());
}

ErreurBadge communication(std::string detail) {
    return {ErreurBadge::Genre::Communication, std::move(detail)};
}

struct Fermeture {
    hid_device* appareil;
    ~Fermeture() { hid_close(appareil); }
};

std::expected<void, ErreurBadge> ecrire_rapports(const std::vector<Rapport>& rapports,
                                                 const std::vector<std::uint32_t>& delais,
                                                 const Progression& progression) {
    const auto chemins = chemins_badges();
    if (!chemins) return std::unexpected(communication(chemins.error()));
    if (chemins->empty()) return std::unexpected(ErreurBadge{ErreurBadge::Genre::AucunBadge, {}});
    if (chemins->size() > 1)
        return std::unexpected(ErreurBadge{ErreurBadge::Genre::PlusieursBadges, {}});

    // hidapi leaves the errno of its failed open(2): EACCES or EPERM means the system
    // refuses this user the device node, which unplugging the badge cannot cure.
    errno = 0;
    hid_device* const appareil = hid_open_path(chemins->front().c_str());
    const int cause = errno;
    if (appareil == nullptr) {
        std::string texte = erreur_globale("ouverture du badge impossible");
        if (cause == EACCES || cause == EPERM)
            return std::unexpected(ErreurBadge{ErreurBadge::Genre::AccesRefuse, std::move(texte)});
        return std::unexpected(communication(std::move(texte)));
    }
    const Fermeture fermeture{appareil};

    const auto total = static_cast<unsigned>(rapports.size());
    std::array<unsigned char, OCTETS_RAPPORT + 1> tampon{};
    for (unsigned k = 0; k < total; ++k) {
        if (k < delais.size() && delais[k] != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delais[k]));
        tampon[0] = 0;  // report number: the badge uses none
        std::copy(rapports[k].begin(), rapports[k].end(), tampon.begin() + 1);
        const int ecrits = hid_write(appareil, tampon.data(), tampon.size());
        const std::string numero = "rapport " + std::to_string(k + 1) + ": ";
        if (ecrits < 0) return std::unexpected(communication(numero + utf8(hid_error(appareil))));
        if (ecrits == 0) return std::unexpected(communication(numero + "0 octet écrit"));
        // A report cut short leaves the badge with a broken programme.
        if (static_cast<std::size_t>(ecrits) < tampon.size()) {
            std::string detail = numero + std::to_string(ecrits) + " octets écrits sur ";
            if (ecrits == 1) detail = numero + "1 octet écrit sur ";
            return std::unexpected(communication(detail + std::to_string(tampon.size())));
        }
        if (progression) {
            try {
                progression(k + 1, total);
            } catch (...) {
                // The caller's callback runs here, between two writes: a failure of its own
                // (a page already closed) must not cut the badge's programme short.
            }
        }
    }
    return {};
}

}  // namespace

std::string entre_guillemets(std::string_view texte) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string resultat = "\"";
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const auto octet = static_cast<unsigned char>(texte[i]);
        switch (octet) {
            case '"':
                resultat += "\\\"";
                continue;
            case '\\':
                resultat += "\\\\";
                continue;
            case '\n':
                resultat += "\\n";
                continue;
            case '\r':
                resultat += "\\r";
                continue;
            case '\t':
                resultat += "\\t";
                continue;
            default:
                break;
        }
        unsigned controle = 0x100;  // none
        if (octet < 0x20 || octet == 0x7F) {
            controle = octet;
        } else if (octet == 0xC2 && i + 1 < texte.size() &&
                   static_cast<unsigned char>(texte[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(texte[i + 1]) <= 0x9F) {
            controle = static_cast<unsigned char>(texte[++i]);  // U+0080..U+009F
        }
        if (controle == 0x100) {
            resultat.push_back(static_cast<char>(octet));
        } else {
            resultat += "\\u00";
            resultat.push_back(chiffres[controle >> 4]);
            resultat.push_back(chiffres[controle & 0x0F]);
        }
    }
    resultat.push_back('"');
    return resultat;
}

std::string ErreurBadge::forme_journal() const {
    switch (genre) {
        case Genre::AucunBadge:
            return "AucunBadge";
        case Genre::PlusieursBadges:
            return "PlusieursBadges";
        case Genre::Communication:
            return "Communication(" + entre_guillemets(detail) + ")";
        case Genre::AccesRefuse:
            return "AccesRefuse(" + entre_guillemets(detail) + ")";
    }
    return {};
}

std::expected<unsigned, EchecUsb> detecter() {
    using Reponse = std::expected<unsigned, ErreurBadge>;
    auto reponse = soumettre<Reponse>([]() -> Reponse {
        const auto nombre = compter_badges();
        if (!nombre) return std::unexpected(communication(nombre.error()));
        return *nombre;
    });
    if (!reponse) return std::unexpected(std::move(reponse.error()));
    if (!*reponse) return std::unexpected(std::move(reponse->error()));
    return **reponse;
}

std::expected<void, EchecUsb> programmer(std::vector<Rapport> rapports,
                                         std::vector<std::uint32_t> delais,
                                         Progression progression) {
    using Reponse = std::expected<void, ErreurBadge>;
    auto reponse = soumettre<Reponse>([rapports = std::move(rapports), delais = std::move(delais),
                                       progression = std::move(progression)]() -> Reponse {
        return ecrire_rapports(rapports, delais, progression);
    });
    if (!reponse) return std::unexpected(std::move(reponse.error()));
    if (!*reponse) return std::unexpected(std::move(reponse->error()));
    return {};
}

}  // namespace moteur
