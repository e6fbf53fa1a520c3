/*
 * Reads and writes a pair of names, where the caller supplies the noun for the object check and
 * decides how strictly the English text is checked.
 */
#include "protocol/medical/bilingual_name.h"

#include <utility>

#include "protocol/core/members.h"

namespace tovera {

BilingualName::BilingualName(std::string nameEn, std::optional<std::string> nameAr)
    : nameEn_(std::move(nameEn)), nameAr_(std::move(nameAr)) {}

BilingualName BilingualName::fromJson(const Json& value, std::string_view noun, English english) {
    requireObject(value, noun);
    std::string nameEn =
        english == English::nonBlank ? nonBlankTextField(value, "nameEn") : stringField(value, "nameEn");
    return BilingualName(std::move(nameEn), nullableString(value, "nameAr"));
}

// An absent Arabic name is written as null, so both keys are present.
Json BilingualName::toJson() const { return Json{{"nameEn", nameEn_}, {"nameAr", textOrNull(nameAr_)}}; }

}  // namespace tovera
