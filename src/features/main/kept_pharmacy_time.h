#pragma once

#include <string>

#include "main_runtime/write/main_clock.h"

namespace tovera {

// The time settings of the pharmacy a session of this computer learned, kept
// beside the sign-in records: a later session of the same pharmacy reads its
// times on the pharmacy's clock before its pharmacy is installed again.
class KeptPharmacyTime {
public:
    KeptPharmacyTime(std::string pharmacyId, MainPharmacyClock clock);

    // Version 1, the pharmacy's id and the members of its row the clock reads.
    std::string encode() const;
    // "Unsupported or corrupt kept pharmacy time", or the clock's own refusal.
    static KeptPharmacyTime decode(const std::string& text);

    const std::string& pharmacyId() const noexcept { return pharmacyId_; }
    const MainPharmacyClock& clock() const noexcept { return clock_; }
    // The same pharmacy with the same settings.
    bool sameAs(const KeptPharmacyTime& other) const;

private:
    std::string pharmacyId_;
    MainPharmacyClock clock_;
};

}  // namespace tovera
