/*
 * Decodes the two medical feature switches of a pharmacy, refusing a malformed switch, and gives
 * each feature its text name.
 */
#include "protocol/medical/medical_features.h"

#include "protocol/core/members.h"
#include "protocol/core/failures.h"

namespace tovera {

MedicalFeatureSwitch MedicalFeatureSwitch::fromJson(const Json& object) {
    const Json* enabled = findMember(object, "enabled");
    const Json* locked = findMember(object, "lockedByAdmin");
    // A missing member and a non-boolean such as 1 or "true" fail alike; there is no default to
    // fall back on.
    if (enabled == nullptr || !enabled->is_boolean() || locked == nullptr || !locked->is_boolean()) {
        throw FormatException("Expected the switch and who set it");
    }
    return MedicalFeatureSwitch(enabled->get<bool>(), locked->get<bool>());
}

// Both switches are required, and alternatives is decoded first, so its failure is the one
// reported when both are bad.
PharmacyMedicalFeatures PharmacyMedicalFeatures::fromJson(const Json& object) {
    const MedicalFeatureSwitch alternatives = MedicalFeatureSwitch::fromJson(objectField(object, "alternatives"));
    return PharmacyMedicalFeatures(alternatives, MedicalFeatureSwitch::fromJson(objectField(object, "warnings")));
}

// Any value other than alternatives yields "warnings", so a new enumerator needs its own case
// here.
std::string memberName(MedicalFeature feature) {
    return feature == MedicalFeature::alternatives ? "alternatives" : "warnings";
}

std::string toString(MedicalFeature feature) { return "MedicalFeature." + memberName(feature); }

}  // namespace tovera
