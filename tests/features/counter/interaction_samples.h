#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/counter/interaction_banner.h"

namespace tovera {

// One finding of a warning, in English unless told otherwise.
inline WarningText finding(std::string severity, std::string kind, std::string effect,
                           std::optional<std::string> effectAr = std::nullopt, std::optional<std::string> adviceEn = std::nullopt,
                           std::optional<std::string> adviceAr = std::nullopt) {
    return WarningText(std::move(severity), std::move(kind), std::nullopt, std::move(effect), std::move(effectAr),
                       std::move(adviceEn), std::move(adviceAr));
}

// A warning between aspirin and warfarin, the products "pa" and "pb" unless told otherwise.
inline InteractionWarning warning(WarningText headline, std::vector<WarningText> details = {}, std::string a = "pa",
                                  std::string b = "pb", std::vector<WarningName> ingredients = {},
                                  std::optional<WarningSides> sides = std::nullopt) {
    return InteractionWarning(std::move(headline), {a, b},
                              {WarningName("Aspirin", std::string("أسبرين")), WarningName("Warfarin", std::nullopt)},
                              std::move(ingredients), std::move(details), std::move(sides));
}

}  // namespace tovera
