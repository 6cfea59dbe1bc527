// The USB transport: finds the badge (HID 0483:5750) and writes reports to it.
// All device access runs on one worker thread, "usb-badge", created on first use and
// kept for the life of the process; callers block until their job is answered.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "moteur/encodage.hpp"

namespace moteur {

inline constexpr unsigned short VENDEUR_BADGE = 0x0483;
inline constexpr unsigned short PRODUIT_BADGE = 0x5750;

struct ErreurBadge {
    // AccesRefuse: the badge is there but the system refuses to open it (the open failed
    // with errno EACCES or EPERM: no access rule for this user, or one not applied yet).
    enum class Genre { AucunBadge, PlusieursBadges, Communication, AccesRefuse };
    Genre genre;
    // For Communication and AccesRefuse: which step failed, hidapi's text. For the journal
    // only, never translated: the user reads the command layer's sentence for the kind.
    std::string detail;

    // AucunBadge, PlusieursBadges, Communication("detail") or AccesRefuse("detail"), with
    // the detail escaped.
    [[nodiscard]] std::string forme_journal() const;

    friend bool operator==(const ErreurBadge&, const ErreurBadge&) = default;
};

// The worker could not take or answer the job; the description names the cause
// ("création du fil USB", "fil USB actif", "réponse du fil USB"), for the journal only.
struct PanneFilUsb {
    std::string description;

    friend bool operator==(const PanneFilUsb&, const PanneFilUsb&) = default;
};

// Why the badge work failed: the badge's answer, or the worker's own failure.
using EchecUsb = std::variant<ErreurBadge, PanneFilUsb>;

// Called on the worker thread after each report written: (written so far, total).
using Progression = std::function<void(unsigned envoyes, unsigned total)>;

// The text between double quotes, with \" \\ and control characters escaped.
[[nodiscard]] std::string entre_guillemets(std::string_view);

// Number of distinct badge paths; a failed enumeration is Communication with hidapi's
// error as its detail. Never call it from the worker itself, for instance from a progress
// callback: that is a PanneFilUsb.
[[nodiscard]] std::expected<unsigned, EchecUsb> detecter();

// Writes each report as 65 bytes (report number 0 first) after its pause, to the one
// badge present. An open refused by the system is AccesRefuse, any other failure to open
// or write is Communication. An exception out of `progression` is dropped and the send
// goes on. Never call it from the worker itself.
[[nodiscard]] std::expected<void, EchecUsb> programmer(std::vector<Rapport> rapports,
                                                       std::vector<std::uint32_t> delais,
                                                       Progression progression);

}  // namespace moteur
