// Stand-in for the hidapi shared library, for tests only. It exports the hid_* functions
// the transport calls; the transport tests link it, the end-to-end tests put it in front
// of the real library with LD_PRELOAD.
//
// Scenario: a text file whose path is in the environment variable LUMIVANE_FAUX_HIDAPI.
// It is read again at every hid_init and hid_enumerate, so a test can rewrite it while
// the program runs (plug, unplug); rewrite it atomically (write a temporary file, then
// rename it). One instruction per line, words separated by single spaces; empty lines
// and lines starting with '#' are skipped; the text of an instruction runs to the end of
// its line and may hold spaces and UTF-8.
//
//   appareil <vendeur> <produit> <chemin>  one enumeration entry (hexadecimal ids); the
//                                          same path may be listed more than once
//   echec_init <texte>                     hid_init answers -1, hid_error(NULL) the text
//   echec_enumeration <texte>              hid_enumerate answers NULL, hid_error(NULL) the text
//   echec_ouverture <texte>                hid_open_path answers NULL, hid_error(NULL) the text,
//                                          errno EIO
//   refus_ouverture [EACCES|EPERM]         the system refuses the open: hid_open_path answers
//                                          NULL with errno EACCES (default) or EPERM, and
//                                          hid_error(NULL) hidapi's text "Failed to open a
//                                          device with path '<chemin>': Permission denied"
//   echec_ecriture <n> <texte>             the n-th write (from 1) after an opening answers -1,
//                                          hid_error(device) the text
//   ecriture_nulle <n>                     the n-th write after an opening answers 0
//   ecriture_partielle <n> <octets>        the n-th write after an opening answers <octets>
//   delai_ecriture_ms <n>                  every write takes n milliseconds
//   journal <chemin>                       every call below is appended to this file
//
// A missing variable, an unreadable file or an unknown instruction makes hid_init and
// hid_enumerate fail with a text that says so. With no device listed, hid_enumerate
// answers NULL and hid_error(NULL) gives "No HID devices found in the system.", as
// hidapi 0.13 does.
//
// Journal: one line per call, "<µs> <thread> <event> [details]", where <µs> is the
// CLOCK_MONOTONIC time in microseconds and <thread> the calling thread's name (spaces
// turned into '_'):
//   <µs> <thread> enumeration <entries>
//   <µs> <thread> liberation
//   <µs> <thread> ouverture <chemin>            (when it fails: ouverture_echouee,
//   ouverture_refusee) <µs> <thread> ecriture <result> <length> <bytes in upper-case hex, no
//   separator> <µs> <thread> fermeture
#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Appareil {
    unsigned short vendeur = 0;
    unsigned short produit = 0;
    std::string chemin;
};

struct Scenario {
    std::vector<Appareil> appareils;
    std::optional<std::string> echec_init;
    std::optional<std::string> echec_enumeration;
    std::optional<std::string> echec_ouverture;
    int refus_ouverture = 0;         // errno of a refused open; 0: none
    unsigned ecriture_en_echec = 0;  // 0: none
    std::string texte_echec_ecriture;
    unsigned ecriture_nulle = 0;      // 0: none
    unsigned ecriture_partielle = 0;  // 0: none
    int octets_partiels = 0;
    unsigned delai_ecriture_ms = 0;
    std::string journal;
};

std::mutex verrou;  // guards the scenario and the global error text
Scenario scenario_courant;
std::wstring erreur_globale = L"Success";

std::wstring large(const std::string& utf8) {
    std::wstring resultat;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto octet = static_cast<unsigned char>(utf8[i]);
        int suite = octet < 0x80 ? 0 : octet >= 0xF0 ? 3 : octet >= 0xE0 ? 2 : 1;
        char32_t point = suite == 0   ? octet
                         : suite == 1 ? (octet & 0x1Fu)
                         : suite == 2 ? (octet & 0x0Fu)
                                      : (octet & 0x07u);
        ++i;
        for (; suite > 0 && i < utf8.size(); --suite, ++i)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
        resultat.push_back(static_cast<wchar_t>(point));
    }
    return resultat;
}

// Reads the scenario file; nullopt with the reason in `raison` when it cannot be used.
std::optional<Scenario> lire_scenario(std::string& raison) {
    const char* chemin = std::getenv("LUMIVANE_FAUX_HIDAPI");
    if (chemin == nullptr || *chemin == '\0') {
        raison = "scénario absent : LUMIVANE_FAUX_HIDAPI n'est pas défini";
        return std::nullopt;
    }
    std::ifstream fichier(chemin);
    if (!fichier) {
        raison = std::string("scénario illisible : ") + chemin;
        return std::nullopt;
    }
    Scenario scenario;
    std::string ligne;
    unsigned numero = 0;
    while (std::getline(fichier, ligne)) {
        ++numero;
        if (ligne.empty() || ligne[0] == '#') continue;
        std::istringstream mots(ligne);
        std::string instruction;
        mots >> instruction;
        std::string reste;
        std::getline(mots >> std::ws, reste);
        std::istringstream arguments(reste);
        bool valide = true;
        if (instruction == "appareil") {
            Appareil appareil;
            valide = static_cast<bool>(arguments >> std::hex >> appareil.vendeur >>
                                       appareil.produit >> appareil.chemin);
            scenario.appareils.push_back(appareil);
        } else if (instruction == "echec_init") {
            scenario.echec_init = reste;
        } else if (instruction == "echec_enumeration") {
            scenario.echec_enumeration = reste;
        } else if (instruction == "echec_ouverture") {
            scenario.echec_ouverture = reste;
        } else if (instruction == "refus_ouverture") {
            valide = reste.empty() || reste == "EACCES" || reste == "EPERM";
            scenario.refus_ouverture = reste == "EPERM" ? EPERM : EACCES;
        } else if (instruction == "echec_ecriture") {
            valide = static_cast<bool>(arguments >> scenario.ecriture_en_echec);
            std::getline(arguments >> std::ws, scenario.texte_echec_ecriture);
        } else if (instruction == "ecriture_nulle") {
            valide = static_cast<bool>(arguments >> scenario.ecriture_nulle);
        } else if (instruction == "ecriture_partielle") {
            valide = static_cast<bool>(arguments >> scenario.ecriture_partielle >>
                                       scenario.octets_partiels);
        } else if (instruction == "delai_ecriture_ms") {
            valide = static_cast<bool>(arguments >> scenario.delai_ecriture_ms);
        } else if (instruction == "journal") {
            scenario.journal = reste;
        } else {
            valide = false;
        }
        if (!valide) {
            raison = "scénario : ligne " + std::to_string(numero) + " incomprise : " + ligne;
            return std::nullopt;
        }
    }
    return scenario;
}

// Re-reads the scenario; false (with the global error set) when it cannot be used.
bool recharger() {
    std::string raison;
    auto scenario = lire_scenario(raison);
    std::lock_guard garde(verrou);
    if (!scenario) {
        erreur_globale = large(raison);
        return false;
    }
    scenario_courant = std::move(*scenario);
    return true;
}

Scenario copie_scenario() {
    std::lock_guard garde(verrou);
    return scenario_courant;
}

void noter(const std::string& journal, const std::string& evenement) {
    if (journal.empty()) return;
    timespec maintenant{};
    clock_gettime(CLOCK_MONOTONIC, &maintenant);
    const long long micro =
        static_cast<long long>(maintenant.tv_sec) * 1'000'000 + maintenant.tv_nsec / 1000;
    char nom[64] = "?";
    pthread_getname_np(pthread_self(), nom, sizeof nom);
    for (char* c = nom; *c != '\0'; ++c)
        if (*c == ' ') *c = '_';
    const std::string ligne = std::to_string(micro) + " " + nom + " " + evenement + "\n";
    // One append per line, so that lines of several processes never interleave.
    const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const auto ecrit = ::write(fd, ligne.data(), ligne.size());
    ::close(fd);
}

std::string hexadecimal(const unsigned char* octets, std::size_t longueur) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string texte;
    texte.reserve(longueur * 2);
    for (std::size_t i = 0; i < longueur; ++i) {
        texte.push_back(chiffres[octets[i] >> 4]);
        texte.push_back(chiffres[octets[i] & 0x0F]);
    }
    return texte;
}

}  // namespace

struct hid_device_ {
    Scenario scenario;  // as it was when the device was opened
    unsigned ecritures = 0;
    std::wstring erreur = L"Success";
};

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) {
    if (!recharger()) return -1;
    std::lock_guard garde(verrou);
    if (scenario_courant.echec_init) {
        erreur_globale = large(*scenario_courant.echec_init);
        return -1;
    }
    erreur_globale = L"Success";
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void) {
    return 0;
}

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id,
                                                                  unsigned short product_id) {
    if (!recharger()) return nullptr;
    const Scenario scenario = copie_scenario();
    if (scenario.echec_enumeration) {
        noter(scenario.journal, "enumeration echec");
        std::lock_guard garde(verrou);
        erreur_globale = large(*scenario.echec_enumeration);
        return nullptr;
    }
    hid_device_info* tete = nullptr;
    hid_device_info** suivant = &tete;
    unsigned nombre = 0;
    for (const Appareil& appareil : scenario.appareils) {
        if ((vendor_id != 0 && appareil.vendeur != vendor_id) ||
            (product_id != 0 && appareil.produit != product_id))
            continue;
        auto* entree = new hid_device_info{};
        entree->path = strdup(appareil.chemin.c_str());
        entree->vendor_id = appareil.vendeur;
        entree->product_id = appareil.produit;
        entree->interface_number = -1;
        entree->bus_type = HID_API_BUS_USB;
        *suivant = entree;
        suivant = &entree->next;
        ++nombre;
    }
    noter(scenario.journal, "enumeration " + std::to_string(nombre));
    std::lock_guard garde(verrou);
    erreur_globale = tete == nullptr ? L"No HID devices found in the system." : L"Success";
    return tete;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
    if (devs == nullptr) return;
    noter(copie_scenario().journal, "liberation");
    while (devs != nullptr) {
        hid_device_info* suivant = devs->next;
        std::free(devs->path);
        delete devs;
        devs = suivant;
    }
}

hid_device* HID_API_EXPORT HID_API_CALL hid_open_path(const char* path) {
    const Scenario scenario = copie_scenario();
    if (scenario.refus_ouverture != 0) {
        noter(scenario.journal, std::string("ouverture_refusee ") + path);
        {
            std::lock_guard garde(verrou);
            // hidapi's hidraw backend: its format around strerror of the failed open(2),
            // in the C locale whatever the test's.
            erreur_globale =
                large(std::string("Failed to open a device with path '") + path + "': " +
                      (scenario.refus_ouverture == EPERM ? "Operation not permitted"
                                                         : "Permission denied"));
        }
        errno = scenario.refus_ouverture;  // last, as the failed open(2) leaves it
        return nullptr;
    }
    if (scenario.echec_ouverture) {
        noter(scenario.journal, std::string("ouverture_echouee ") + path);
        {
            std::lock_guard garde(verrou);
            erreur_globale = large(*scenario.echec_ouverture);
        }
        errno = EIO;  // a failure that is not a refusal
        return nullptr;
    }
    noter(scenario.journal, std::string("ouverture ") + path);
    return new hid_device_{scenario};
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data,
                                          size_t length) {
    if (dev == nullptr) return -1;
    const unsigned numero = ++dev->ecritures;
    if (dev->scenario.delai_ecriture_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(dev->scenario.delai_ecriture_ms));
    int resultat = static_cast<int>(length);
    if (numero == dev->scenario.ecriture_en_echec) {
        resultat = -1;
        dev->erreur = large(dev->scenario.texte_echec_ecriture);
    } else if (numero == dev->scenario.ecriture_nulle) {
        resultat = 0;
    } else if (numero == dev->scenario.ecriture_partielle) {
        resultat = dev->scenario.octets_partiels;
    }
    noter(dev->scenario.journal, "ecriture " + std::to_string(resultat) + " " +
                                     std::to_string(length) + " " + hexadecimal(data, length));
    return resultat;
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev) {
    if (dev != nullptr) return dev->erreur.c_str();
    std::lock_guard garde(verrou);
    return erreur_globale.c_str();
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
    if (dev == nullptr) return;
    noter(dev->scenario.journal, "fermeture");
    delete dev;
}

}  // extern "C"
