#pragma once
// A player's display name as the service keeps it: NFC-normalised (utf8proc), 1 to 20 code points, at
// most 80 bytes, no control, format or line/paragraph separator characters, no space at either end.
// It never changes what the player chose beyond the normalisation: a name that breaks a rule is refused
// with the rule, not mended.
#include <optional>
#include <string>

namespace srv {

// The name to keep, or nullopt with `why` set.
std::optional<std::string> displayName(const std::string& raw, std::string& why);

}  // namespace srv
