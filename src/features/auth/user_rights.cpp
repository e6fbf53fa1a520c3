/*
 * Decides which sections the signed-in account sees, asking the auth controller afresh on each
 * call, so a changed sign-in counts at once.
 */
#include "features/auth/user_rights.h"

#include "features/auth/auth_controller.h"

namespace tovera {

bool shownTo(UserSection section, const HumanAuthController& controller) {
    if (section == UserSection::accounting) return false;
    if (section == UserSection::userAccounts) return controller.isOwner();
    return controller.opens(userSectionInfo(section).code->toStdString());
}

std::optional<UserSection> firstOpenSection(const HumanAuthController& controller) {
    for (const UserSectionInfo& info : userSections()) {
        if (info.section != UserSection::overview && shownTo(info.section, controller)) return info.section;
    }
    // Reached, for example, by an account that opens nothing but the overview.
    return std::nullopt;
}

}  // namespace tovera
