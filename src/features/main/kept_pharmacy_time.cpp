/*
 * Turns a pharmacy's id and clock settings into versioned JSON text and back, refusing text of any
 * other shape. The encoder and decoder agree on exactly three members, so a change to one needs
 * the same change in the other.
 */
#include "features/main/kept_pharmacy_time.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::string_view kCorrupt = "Unsupported or corrupt kept pharmacy time";

}  // namespace

KeptPharmacyTime::KeptPharmacyTime(std::string pharmacyId, MainPharmacyClock clock)
    : pharmacyId_(std::move(pharmacyId)), clock_(std::move(clock)) {}

std::string KeptPharmacyTime::encode() const {
    return WireJson::javascript(Json{{"version", 1}, {"pharmacyId", pharmacyId_}, {"time", clock_.configuration()}});
}

KeptPharmacyTime KeptPharmacyTime::decode(const std::string& text) {
    Json record;
    try {
        record = parseJsonText(text);
    } catch (const FormatException&) {
        // The parser's own message is replaced, so broken JSON and a wrong shape fail alike.
        throw FormatException(std::string(kCorrupt));
    }
    const Json* time = record.is_object() ? findMember(record, "time") : nullptr;
    // The object test comes first because the later ones look up members. A size of 3 with three
    // required names also rules out extras: a record with a fourth member is refused.
    const bool versionOne = record.is_object() && record.size() == 3 && jsonInt64Member(record, "version") == 1 &&
                            textMember(record, "pharmacyId") != nullptr && time != nullptr && time->is_object();
    if (!versionOne) throw FormatException(std::string(kCorrupt));
    // The id pointer was checked for null above. The clock may still refuse the settings with its
    // own failure.
    return KeptPharmacyTime(*textMember(record, "pharmacyId"), MainPharmacyClock(*time));
}

bool KeptPharmacyTime::sameAs(const KeptPharmacyTime& other) const {
    return pharmacyId_ == other.pharmacyId_ && clock_.configuration() == other.clock_.configuration();
}

}  // namespace tovera
