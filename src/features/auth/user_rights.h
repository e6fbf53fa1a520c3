#pragma once

#include <optional>

#include "frames/user_section.h"

namespace tovera {

class HumanAuthController;

// Whether the user-account frame lists the section for the signed-in account:
// never the accounting workspace, the user accounts only for the owner, every
// other section when the account opens its code.
bool shownTo(UserSection section, const HumanAuthController& controller);

// The first listed section after the overview, or none.
std::optional<UserSection> firstOpenSection(const HumanAuthController& controller);

}  // namespace tovera
