#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace levelgen {

// "Login" (build index 0, where the game starts): the back-end log-in and registration
// forms with the remember switch and the forgotten-password button, the own-server log-in
// page, the message box with its message table, the desktop's own log-in, the kept UID
// display, a way to play offline, and the loading page. Texts and messages come from the
// "login" part of the front description; nothing when it is missing or wrong (ERRORS says why).
std::optional<nlohmann::json> makeLoginScene(const nlohmann::json& front, std::vector<std::string>& errors);

} // namespace levelgen
