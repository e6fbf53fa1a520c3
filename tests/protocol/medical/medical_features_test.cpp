/*
 * Checks that the two medical feature switches of a pharmacy decode strictly, so a missing or
 * mistyped value is refused instead of being read as off.
 */
#include "protocol/medical/medical_features.h"

#include <gtest/gtest.h>

#include "protocol/mutation_table.h"

namespace tovera {
namespace {

using test::expectRefusals;

// The two switches hold opposite values, so mixing them up would fail the test. The extra key
// "other" shows that unknown keys are ignored.
Json features() {
    return Json::parse(R"({"alternatives": {"enabled": true, "lockedByAdmin": false, "other": 1},
                           "warnings": {"enabled": false, "lockedByAdmin": true}})");
}

TEST(PharmacyMedicalFeatures, DecodesBothSwitches) {
    const PharmacyMedicalFeatures decoded = PharmacyMedicalFeatures::fromJson(features());
    EXPECT_TRUE(decoded.alternatives().enabled());
    EXPECT_FALSE(decoded.alternatives().lockedByAdmin());
    EXPECT_FALSE(decoded.warnings().enabled());
    EXPECT_TRUE(decoded.warnings().lockedByAdmin());
}

// Neither the string "true" nor the number 1 is converted to a boolean. With both objects missing,
// the refusal names alternatives, which is therefore looked at first.
TEST(PharmacyMedicalFeatures, NeverReadsAMissingSwitchAsOff) {
    expectRefusals(features(), PharmacyMedicalFeatures::fromJson, {
        {[](Json& f) { f.erase("alternatives"); f.erase("warnings"); }, "Expected object alternatives"},
        {[](Json& f) { f.erase("warnings"); }, "Expected object warnings"},
        {[](Json& f) { f["alternatives"]["enabled"] = "true"; }, "Expected the switch and who set it"},
        {[](Json& f) { f["alternatives"]["enabled"] = 1; }, "Expected the switch and who set it"},
        {[](Json& f) { f["warnings"].erase("lockedByAdmin"); }, "Expected the switch and who set it"},
        {[](Json& f) { f["warnings"]["lockedByAdmin"] = nullptr; }, "Expected the switch and who set it"},
    });
}

TEST(MedicalFeature, TextForms) {
    // One form carries the type name as a prefix, the other gives the bare member name.
    EXPECT_EQ(toString(MedicalFeature::alternatives), "MedicalFeature.alternatives");
    EXPECT_EQ(memberName(MedicalFeature::warnings), "warnings");
}

}  // namespace
}  // namespace tovera
