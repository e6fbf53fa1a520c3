#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

// A name in both languages: the shape of an alternative's effect and usage
// type and of a warning's product and ingredient names. Keys "nameEn", "nameAr".
class BilingualName {
public:
    // What the English name must be: any text, or a text that is not blank.
    enum class English { anyText, nonBlank };

    BilingualName(std::string nameEn, std::optional<std::string> nameAr);
    // An object ("Expected <noun>"); "nameEn" a text ("Expected string nameEn"),
    // with English::nonBlank not blank either ("Expected nameEn"); "nameAr" optional.
    static BilingualName fromJson(const Json& value, std::string_view noun, English english);
    Json toJson() const;

    const std::string& nameEn() const noexcept { return nameEn_; }
    const std::optional<std::string>& nameAr() const noexcept { return nameAr_; }

private:
    std::string nameEn_;
    std::optional<std::string> nameAr_;
};

}  // namespace tovera
