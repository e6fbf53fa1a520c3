#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera {

// One medical feature switch of the pharmacy.
class MedicalFeatureSwitch {
public:
    // "enabled" and "lockedByAdmin" must both be booleans: "Expected the switch and who set it".
    static MedicalFeatureSwitch fromJson(const Json& object);

    bool enabled() const noexcept { return enabled_; }
    // The service's operators set this switch and the pharmacy cannot change it.
    bool lockedByAdmin() const noexcept { return lockedByAdmin_; }

private:
    MedicalFeatureSwitch(bool enabled, bool lockedByAdmin) : enabled_(enabled), lockedByAdmin_(lockedByAdmin) {}

    bool enabled_;
    bool lockedByAdmin_;
};

class PharmacyMedicalFeatures {
public:
    static PharmacyMedicalFeatures fromJson(const Json& object);

    const MedicalFeatureSwitch& alternatives() const noexcept { return alternatives_; }
    const MedicalFeatureSwitch& warnings() const noexcept { return warnings_; }

private:
    PharmacyMedicalFeatures(MedicalFeatureSwitch alternatives, MedicalFeatureSwitch warnings)
        : alternatives_(alternatives), warnings_(warnings) {}

    MedicalFeatureSwitch alternatives_;
    MedicalFeatureSwitch warnings_;
};

enum class MedicalFeature { alternatives, warnings };

// "alternatives" or "warnings".
std::string memberName(MedicalFeature feature);
// "MedicalFeature." and the member name.
std::string toString(MedicalFeature feature);

}  // namespace tovera
