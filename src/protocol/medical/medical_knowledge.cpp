/*
 * Turns the bytes of one downloaded medical data part into typed, immutable rows, and a JSON
 * manifest into a list of part names and versions. A part passes through partBody, which inflates
 * gzip and parses the JSON, then decodeMedicalPart checks the name and version, takes a row
 * decoder from decoderOf and runs it on each row. Two failure levels meet there: a FormatException
 * refuses the whole part, while UnknownValue drops one row and is counted. The row classes build
 * themselves through static fromJson methods that share the small field helpers, and their key()
 * values are used to refuse duplicates.
 */
#include "protocol/medical/medical_knowledge.h"

#include <zlib.h>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <unordered_set>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// A listed value outside its list: the row is dropped, not the part. Deliberately
// no FormatException, so that only the part decoder handles it.
class UnknownValue final : public std::exception {};

// A gzip body that inflates beyond the cap: a damaged part, never a memory exhaustion.
class InflatedTooLarge final : public std::runtime_error {
public:
    InflatedTooLarge() : std::runtime_error("Inflated medical data part is too large") {}
};

// Stricter than stringField: an empty string is refused too. It serves ids and also required texts
// such as effect_en, and the error names the field, for example "Expected product_id".
std::string idField(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    if (text.empty()) {
        throw FormatException("Expected " + std::string(key));
    }
    return text;
}

// A string outside the list raises UnknownValue instead of FormatException, so a part that brings
// a new kind or severity loses those rows and keeps the rest. Use it only in code that runs under
// decodeMedicalPart, where that exception is caught.
std::string known(const Json& object, std::string_view key, std::initializer_list<std::string_view> members) {
    std::string text = stringField(object, key);
    if (!isOneOf(text, members)) {
        throw UnknownValue();
    }
    return text;
}

// The severity that interactions and tag rules share.
std::string knownSeverity(const Json& object) { return known(object, "severity", {"AVOID", "CAUTION", "WATCH"}); }

// The lenient sibling of known(): absent, null and unlisted strings all become nullopt and the row
// survives. A mechanism of "PK_OTHER", for instance, is stored as no mechanism, and skippedRows
// does not count it.
OptionalText knownOrNull(const Json& object, std::string_view key, std::initializer_list<std::string_view> members) {
    if (isAbsentOrNull(object, key)) {
        return std::nullopt;
    }
    std::string text = stringField(object, key);
    return isOneOf(text, members) ? OptionalText(std::move(text)) : std::nullopt;
}

// One element that is not a string, or is empty, refuses the whole list. Order and repeated ids
// are kept as received, and an empty list is accepted.
std::vector<std::string> ids(const Json& object, std::string_view key) {
    std::vector<std::string> list;
    for (const Json& item : listField(object, key)) {
        if (!item.is_string() || item.get_ref<const std::string&>().empty()) {
            throw FormatException("Expected ids " + std::string(key));
        }
        list.push_back(item.get<std::string>());
    }
    return list;
}

// Adapts a fromJson that returns a row by value to the shared pointer the decoders return. Base is
// the pointer type handed back: MedicalRow fits RowDecoder, while the effect tag rows ask for
// MedicalEffectTagRow.
template <typename Row, typename Base = MedicalRow>
std::shared_ptr<const Base> shared(const Json& object) {
    return std::make_shared<const Row>(Row::fromJson(object));
}

using RowDecoder = std::function<std::shared_ptr<const MedicalRow>(const Json&)>;

// The returned pointer refers into a function-local static table that is never changed after its
// construction, so callers may keep it without owning it. Names are compared exactly, including
// case, and an unlisted name gives nullptr.
const RowDecoder* decoderOf(std::string_view part) {
    // A part name needs an entry here before decodeMedicalPart accepts it. EFFECT_TAGS goes
    // straight to its own fromJson, because its rows have three different types and the choice is
    // made row by row.
    static const std::vector<std::pair<std::string_view, RowDecoder>> decoders{
        {"PRODUCTS", shared<MedicalProduct>},
        {"INGREDIENTS", shared<MedicalIngredient>},
        {"EFFECTS", shared<MedicalEffect>},
        {"USAGE_TYPES", shared<MedicalUsageType>},
        {"INTERACTIONS", shared<MedicalInteraction>},
        {"ENZYME_ROLES", shared<MedicalEnzymeRole>},
        {"EFFECT_TAGS", MedicalEffectTagRow::fromJson},
    };
    for (const auto& [name, decoder] : decoders) {
        if (name == part) {
            return &decoder;
        }
    }
    return nullptr;
}

// Every gzip member of the body inflated in turn, up to kMaxMedicalPartBytes.
std::string gunzip(std::string_view bytes) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib accept a gzip header and trailer only, not a zlib or
    // raw deflate stream. Up to this point nothing has to be released, so the throw needs no
    // inflateEnd.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        throw std::runtime_error("inflateInit2 failed");
    }
    std::string inflated;
    char buffer[64 * 1024];
    // zlib's input pointer is not const by default, hence the const_cast; inflate reads these
    // bytes and does not write them.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    try {
        while (true) {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
                throw FormatException(std::string("Invalid gzip data: ") +
                                      (stream.msg != nullptr ? stream.msg : "inflate failed"));
            }
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                // Out of memory or a broken stream state: the body is not at fault.
                throw std::runtime_error("inflate failed with status " + std::to_string(status));
            }
            // avail_out is what inflate left unused, so the difference is the output of this
            // round: with 1,536 bytes left, 64,000 of the 65,536 are appended.
            inflated.append(buffer, sizeof buffer - stream.avail_out);
            // Checked after each round rather than at the end, so the string passes the cap by at
            // most one 64 KiB buffer before decoding stops. Exactly 67,108,864 bytes are still
            // accepted.
            if (inflated.size() > kMaxMedicalPartBytes) {
                throw InflatedTooLarge();
            }
            if (status == Z_STREAM_END) {
                // The end of a member is the end of the body only when no input is left. Remaining
                // bytes have to form another complete gzip member, so trailing bytes of another
                // kind make the body fail.
                if (stream.avail_in == 0) {
                    break;
                }
                inflateReset(&stream);  // another member follows
            } else if (status == Z_BUF_ERROR && stream.avail_in == 0) {
                // A cut body first yields what it can with Z_OK; the next round can make no
                // progress and reports Z_BUF_ERROR with no input left. Without this throw the loop
                // would repeat that round forever.
                throw FormatException("Invalid gzip data: truncated stream");
            }
        }
    } catch (...) {
        // inflateEnd frees zlib's internal state, which no destructor does, so it has to run for
        // every exception from the loop, including a failed append.
        inflateEnd(&stream);
        throw;
    }
    inflateEnd(&stream);
    return inflated;
}

// Whether the body is compressed is decided by its first two bytes, the gzip magic number 1F 8B.
// Plain JSON text cannot begin with 1F, so the two forms are not confused; a body shorter than two
// bytes is taken as plain.
Json partBody(std::string_view bytes) {
    try {
        const bool gzipped = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
                             static_cast<unsigned char>(bytes[1]) == 0x8B;
        // The view in text points into this string when the body was gzipped, so the string has to
        // live until parsing is done.
        const std::string inflated = gzipped ? gunzip(bytes) : std::string();
        const std::string_view text = gzipped ? std::string_view(inflated) : bytes;
        if (!isValidUtf8(text)) {
            throw FormatException("Invalid UTF-8 text");
        }
        return parseJsonText(text);
    } catch (const FormatException&) {
        // This handler comes first so that a FormatException keeps its specific message, such as
        // the truncated stream one, and is not logged here.
        throw;
    } catch (const std::exception& error) {
        // Other failures, among them the size cap and a zlib status that is not the body's fault,
        // reach the caller as one general FormatException; the original cause is kept only in the
        // failure log.
        logFailure("medical_snapshot", error);
        throw FormatException("Medical data part is damaged");
    }
}

}  // namespace

MedicalProductIngredient MedicalProductIngredient::fromJson(const Json& value) {
    requireObject(value, "product ingredient");
    MedicalProductIngredient ingredient;
    ingredient.ingredientId_ = idField(value, "ingredient_id");
    ingredient.strengthText_ = nullableString(value, "strength_text");
    ingredient.concentrationKey_ = nullableString(value, "concentration_key");
    return ingredient;
}

Json MedicalProductIngredient::toJson() const {
    return Json{{"ingredient_id", ingredientId_},
                {"strength_text", textOrNull(strengthText_)},
                {"concentration_key", textOrNull(concentrationKey_)}};
}

MedicalProduct MedicalProduct::fromJson(const Json& object) {
    MedicalProduct product;
    product.productId_ = idField(object, "product_id");
    product.usageTypeCode_ = nullableString(object, "usage_type");
    product.effectIds_ = ids(object, "effect_ids");
    product.ingredients_ = decodeEach(listField(object, "ingredients"), MedicalProductIngredient::fromJson);
    product.descriptionEn_ = nullableString(object, "description_en");
    product.descriptionAr_ = nullableString(object, "description_ar");
    product.nameAr_ = nullableString(object, "name_ar");
    return product;
}

MedicalIngredient MedicalIngredient::fromJson(const Json& object) {
    MedicalIngredient ingredient;
    ingredient.ingredientId_ = idField(object, "ingredient_id");
    ingredient.nameEn_ = stringField(object, "name_en");
    ingredient.nameAr_ = nullableString(object, "name_ar");
    ingredient.medicalEffectEn_ = nullableString(object, "medical_effect_en");
    ingredient.medicalEffectAr_ = nullableString(object, "medical_effect_ar");
    ingredient.sideEffectsEn_ = nullableString(object, "side_effects_en");
    ingredient.sideEffectsAr_ = nullableString(object, "side_effects_ar");
    // An ingredient may come without effect_ids, which leaves the list empty. Once the member is
    // there, it has to pass the same checks as a product's list.
    if (findMember(object, "effect_ids") != nullptr) {
        ingredient.effectIds_ = ids(object, "effect_ids");
    }
    return ingredient;
}

MedicalEffect MedicalEffect::fromJson(const Json& object) {
    MedicalEffect effect;
    effect.effectId_ = idField(object, "effect_id");
    effect.nameEn_ = stringField(object, "name_en");
    effect.nameAr_ = nullableString(object, "name_ar");
    return effect;
}

MedicalUsageType MedicalUsageType::fromJson(const Json& object) {
    MedicalUsageType usage;
    const auto positionValue = jsonInt64Member(object, "position");
    if (!positionValue) {
        throw FormatException("Expected position");
    }
    usage.position_ = *positionValue;
    // An absent "systemic" leaves the field's default of true, so a usage type has to say false
    // explicitly. A present value that is not a boolean refuses the part.
    if (const Json* systemic = findMember(object, "systemic"); systemic != nullptr) {
        if (!systemic->is_boolean()) {
            throw FormatException("Expected systemic");
        }
        usage.systemic_ = systemic->get<bool>();
    }
    usage.code_ = idField(object, "code");
    usage.nameEn_ = stringField(object, "name_en");
    usage.nameAr_ = nullableString(object, "name_ar");
    return usage;
}

MedicalInteraction MedicalInteraction::fromJson(const Json& object) {
    MedicalInteraction interaction;
    interaction.objectIngredientId_ = optionalOf(object, "object_ingredient_id", idField);
    interaction.objectEffectId_ = optionalOf(object, "object_effect_id", idField);
    // Equal answers mean both objects are given or neither is, and both cases are refused. An
    // accepted interaction therefore has exactly one of objectIngredientId and objectEffectId, and
    // readers can branch on either one.
    if (interaction.objectIngredientId_.has_value() == interaction.objectEffectId_.has_value()) {
        throw FormatException("An interaction names one ingredient or one product effect");
    }
    interaction.id_ = idField(object, "id");
    interaction.subjectIngredientId_ = idField(object, "subject_ingredient_id");
    // The order of reads decides the outcome for a row with several faults. A bad id above refuses
    // the part, whereas an unlisted kind or severity skips the row before effect_en is looked at.
    interaction.kind_ = known(object, "kind", {"HARMFUL", "WEAKENS", "STRENGTHENS", "OTHER"});
    interaction.severity_ = knownSeverity(object);
    interaction.mechanism_ = knownOrNull(object, "mechanism",
                                         {"PK_METABOLISM", "PK_TRANSPORT", "PK_ABSORPTION", "PK_EXCRETION",
                                          "PD_ADDITIVE", "PD_OPPOSING", "OTHER"});
    interaction.effectEn_ = idField(object, "effect_en");
    interaction.effectAr_ = nullableString(object, "effect_ar");
    interaction.adviceEn_ = nullableString(object, "advice_en");
    interaction.adviceAr_ = nullableString(object, "advice_ar");
    return interaction;
}

MedicalEnzymeRole MedicalEnzymeRole::fromJson(const Json& object) {
    MedicalEnzymeRole role;
    role.ingredientId_ = idField(object, "ingredient_id");
    role.enzyme_ = idField(object, "enzyme");
    role.role_ = idField(object, "role");
    return role;
}

// An enzyme role has no id of its own, so its three fields together identify it. The line breaks
// keep the borders visible: without them "ab" with "c" and "a" with "bc" would give the same key.
std::string MedicalEnzymeRole::key() const { return ingredientId_ + "\n" + enzyme_ + "\n" + role_; }

// A "type" that is absent or not a string matches no branch and ends in the FormatException, so an
// unknown row type refuses the part instead of being skipped. The three kinds share one key set,
// and the "NAME", "RULE" and "TAG" prefixes of their keys keep them from clashing.
std::shared_ptr<const MedicalEffectTagRow> MedicalEffectTagRow::fromJson(const Json& object) {
    const Json* type = findMember(object, "type");
    const std::string_view kind = type != nullptr && type->is_string()
                                      ? std::string_view(type->get_ref<const std::string&>())
                                      : std::string_view();
    if (kind == "NAME") {
        return shared<MedicalTagName, MedicalEffectTagRow>(object);
    }
    if (kind == "RULE") {
        return shared<MedicalTagRule, MedicalEffectTagRow>(object);
    }
    if (kind == "TAG") {
        return shared<MedicalIngredientTag, MedicalEffectTagRow>(object);
    }
    throw FormatException("Expected effect tag row type");
}

MedicalTagName MedicalTagName::fromJson(const Json& object) {
    MedicalTagName name;
    name.tagCode_ = idField(object, "tag_code");
    name.nameEn_ = idField(object, "name_en");
    name.nameAr_ = nullableString(object, "name_ar");
    return name;
}

// The key consists of tag_a and tag_b in that order. Two rules with the same ordered pair count as
// duplicates even when their kind or severity differs.
MedicalTagRule MedicalTagRule::fromJson(const Json& object) {
    MedicalTagRule rule;
    rule.tagA_ = idField(object, "tag_a");
    rule.tagB_ = idField(object, "tag_b");
    rule.kind_ = known(object, "kind", {"ADDITIVE", "OPPOSING"});
    rule.severity_ = knownSeverity(object);
    rule.textEn_ = idField(object, "text_en");
    rule.textAr_ = nullableString(object, "text_ar");
    rule.adviceEn_ = nullableString(object, "advice_en");
    rule.adviceAr_ = nullableString(object, "advice_ar");
    return rule;
}

MedicalIngredientTag MedicalIngredientTag::fromJson(const Json& object) {
    MedicalIngredientTag tag;
    tag.ingredientId_ = idField(object, "ingredient_id");
    tag.tagCode_ = idField(object, "tag_code");
    return tag;
}

MedicalManifest MedicalManifest::fromJson(const Json& value) {
    const Json* parts = findMember(value, "parts");
    if (parts == nullptr || !parts->is_array()) {
        throw FormatException("Expected medical data manifest");
    }
    std::vector<MedicalManifestPart> decoded;
    std::unordered_set<std::string> names;
    for (const Json& entry : *parts) {
        if (!entry.is_object()) {
            throw FormatException("Expected medical data manifest part");
        }
        std::string part = idField(entry, "part");
        // insert copies the name, so the original can still be moved into the list below. A
        // repeated name is refused because it could carry two versions for one part.
        if (!names.insert(part).second) {
            throw FormatException("Medical data manifest names a part twice");
        }
        // "rowCount", "builtAt" and "sizeBytes" are informational only: never stored, never refused.
        decoded.emplace_back(std::move(part), idField(entry, "version"));
    }
    return MedicalManifest(std::move(decoded));
}

MedicalPartRows decodeMedicalPart(std::string_view bytes, std::string_view part, std::string_view version) {
    const Json body = partBody(bytes);
    const Json* rows = findMember(body, "rows");
    if (rows == nullptr || !rows->is_array()) {
        throw FormatException("Expected medical data part");
    }
    // The body states its own part and version, and both have to match the request, so an answer
    // for another snapshot is not stored under the asked version.
    if (!isOneOf(findMember(body, "part"), {part}) || !isOneOf(findMember(body, "version"), {version})) {
        throw FormatException("Medical data part is not the part and version asked for");
    }
    const RowDecoder* decoder = decoderOf(part);
    if (decoder == nullptr) {
        throw FormatException("Medical data part this app does not keep");
    }
    MedicalPartRows decoded{std::string(part), std::string(version), {}, 0};
    decoded.rows.reserve(rows->size());
    std::unordered_set<std::string> keys;
    for (const Json& row : *rows) {
        if (!row.is_object()) {
            throw FormatException("Expected medical data row");
        }
        // Declared outside the try block because the key check and the push below still need it.
        std::shared_ptr<const MedicalRow> typed;
        try {
            // Only UnknownValue is caught here; a FormatException from the decoder leaves the
            // function and discards the rows decoded so far.
            typed = (*decoder)(row);
        } catch (const UnknownValue&) {
            // A skipped row never reaches the key check, so its key does not block a later row. Of
            // three rows with one unlisted severity, two are returned and skippedRows is 1.
            ++decoded.skippedRows;
            continue;
        }
        if (!keys.insert(typed->key()).second) {
            throw FormatException("Medical data part names a row twice");
        }
        decoded.rows.push_back(std::move(typed));
    }
    return decoded;
}

}  // namespace tovera
