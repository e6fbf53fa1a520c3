#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

// The Main's local copy of the pharmacy's medical knowledge: the manifest of the
// snapshot's seven parts, the decoding of one downloaded part into typed rows,
// and the outcomes of one part download.
namespace tovera {

using OptionalText = std::optional<std::string>;

// A row of one part; its key is unique within the part.
class MedicalRow {
public:
    virtual ~MedicalRow() = default;
    virtual std::string key() const = 0;
};

// An element of a product's "ingredients"; not a row of its own.
class MedicalProductIngredient {
public:
    static MedicalProductIngredient fromJson(const Json& value);
    // "ingredient_id", "strength_text", "concentration_key"; none written as null.
    Json toJson() const;

    const std::string& ingredientId() const noexcept { return ingredientId_; }
    const OptionalText& strengthText() const noexcept { return strengthText_; }
    const OptionalText& concentrationKey() const noexcept { return concentrationKey_; }

private:
    MedicalProductIngredient() = default;
    std::string ingredientId_;
    OptionalText strengthText_;
    OptionalText concentrationKey_;
};

class MedicalProduct final : public MedicalRow {
public:
    static MedicalProduct fromJson(const Json& object);
    std::string key() const override { return productId_; }

    const std::string& productId() const noexcept { return productId_; }
    const OptionalText& usageTypeCode() const noexcept { return usageTypeCode_; }
    const std::vector<std::string>& effectIds() const noexcept { return effectIds_; }
    const std::vector<MedicalProductIngredient>& ingredients() const noexcept { return ingredients_; }
    const OptionalText& descriptionEn() const noexcept { return descriptionEn_; }
    const OptionalText& descriptionAr() const noexcept { return descriptionAr_; }
    const OptionalText& nameAr() const noexcept { return nameAr_; }

private:
    MedicalProduct() = default;
    std::string productId_;
    OptionalText usageTypeCode_;
    std::vector<std::string> effectIds_;
    std::vector<MedicalProductIngredient> ingredients_;
    OptionalText descriptionEn_;
    OptionalText descriptionAr_;
    OptionalText nameAr_;
};

class MedicalIngredient final : public MedicalRow {
public:
    static MedicalIngredient fromJson(const Json& object);
    std::string key() const override { return ingredientId_; }

    const std::string& ingredientId() const noexcept { return ingredientId_; }
    const std::string& nameEn() const noexcept { return nameEn_; }
    const OptionalText& nameAr() const noexcept { return nameAr_; }
    const OptionalText& medicalEffectEn() const noexcept { return medicalEffectEn_; }
    const OptionalText& medicalEffectAr() const noexcept { return medicalEffectAr_; }
    const OptionalText& sideEffectsEn() const noexcept { return sideEffectsEn_; }
    const OptionalText& sideEffectsAr() const noexcept { return sideEffectsAr_; }
    const std::vector<std::string>& effectIds() const noexcept { return effectIds_; }

private:
    MedicalIngredient() = default;
    std::string ingredientId_;
    std::string nameEn_;
    OptionalText nameAr_;
    OptionalText medicalEffectEn_;
    OptionalText medicalEffectAr_;
    OptionalText sideEffectsEn_;
    OptionalText sideEffectsAr_;
    std::vector<std::string> effectIds_;
};

class MedicalEffect final : public MedicalRow {
public:
    static MedicalEffect fromJson(const Json& object);
    std::string key() const override { return effectId_; }

    const std::string& effectId() const noexcept { return effectId_; }
    const std::string& nameEn() const noexcept { return nameEn_; }
    const OptionalText& nameAr() const noexcept { return nameAr_; }

private:
    MedicalEffect() = default;
    std::string effectId_;
    std::string nameEn_;
    OptionalText nameAr_;
};

class MedicalUsageType final : public MedicalRow {
public:
    static MedicalUsageType fromJson(const Json& object);
    std::string key() const override { return code_; }

    const std::string& code() const noexcept { return code_; }
    const std::string& nameEn() const noexcept { return nameEn_; }
    const OptionalText& nameAr() const noexcept { return nameAr_; }
    std::int64_t position() const noexcept { return position_; }
    bool systemic() const noexcept { return systemic_; }

private:
    MedicalUsageType() = default;
    std::string code_;
    std::string nameEn_;
    OptionalText nameAr_;
    std::int64_t position_ = 0;
    bool systemic_ = true;
};

// An interaction of a subject ingredient with one other ingredient or one product effect.
class MedicalInteraction final : public MedicalRow {
public:
    static MedicalInteraction fromJson(const Json& object);
    std::string key() const override { return id_; }

    const std::string& id() const noexcept { return id_; }
    const std::string& subjectIngredientId() const noexcept { return subjectIngredientId_; }
    const OptionalText& objectIngredientId() const noexcept { return objectIngredientId_; }
    const OptionalText& objectEffectId() const noexcept { return objectEffectId_; }
    const std::string& kind() const noexcept { return kind_; }
    const std::string& severity() const noexcept { return severity_; }
    const OptionalText& mechanism() const noexcept { return mechanism_; }
    const std::string& effectEn() const noexcept { return effectEn_; }
    const OptionalText& effectAr() const noexcept { return effectAr_; }
    const OptionalText& adviceEn() const noexcept { return adviceEn_; }
    const OptionalText& adviceAr() const noexcept { return adviceAr_; }

private:
    MedicalInteraction() = default;
    std::string id_;
    std::string subjectIngredientId_;
    OptionalText objectIngredientId_;
    OptionalText objectEffectId_;
    std::string kind_;
    std::string severity_;
    OptionalText mechanism_;
    std::string effectEn_;
    OptionalText effectAr_;
    OptionalText adviceEn_;
    OptionalText adviceAr_;
};

class MedicalEnzymeRole final : public MedicalRow {
public:
    static MedicalEnzymeRole fromJson(const Json& object);
    std::string key() const override;

    const std::string& ingredientId() const noexcept { return ingredientId_; }
    const std::string& enzyme() const noexcept { return enzyme_; }
    const std::string& role() const noexcept { return role_; }

private:
    MedicalEnzymeRole() = default;
    std::string ingredientId_;
    std::string enzyme_;
    std::string role_;
};

// A row of the "EFFECT_TAGS" part: a tag name, a rule between two tags or an ingredient's tag.
class MedicalEffectTagRow : public MedicalRow {
public:
    // Chooses the kind by "type": "NAME", "RULE" or "TAG"; else "Expected effect tag row type".
    static std::shared_ptr<const MedicalEffectTagRow> fromJson(const Json& object);
};

class MedicalTagName final : public MedicalEffectTagRow {
public:
    static MedicalTagName fromJson(const Json& object);
    std::string key() const override { return "NAME\n" + tagCode_; }

    const std::string& tagCode() const noexcept { return tagCode_; }
    const std::string& nameEn() const noexcept { return nameEn_; }
    const OptionalText& nameAr() const noexcept { return nameAr_; }

private:
    MedicalTagName() = default;
    std::string tagCode_;
    std::string nameEn_;
    OptionalText nameAr_;
};

class MedicalTagRule final : public MedicalEffectTagRow {
public:
    static MedicalTagRule fromJson(const Json& object);
    std::string key() const override { return "RULE\n" + tagA_ + "\n" + tagB_; }

    const std::string& tagA() const noexcept { return tagA_; }
    const std::string& tagB() const noexcept { return tagB_; }
    const std::string& kind() const noexcept { return kind_; }
    const std::string& severity() const noexcept { return severity_; }
    const std::string& textEn() const noexcept { return textEn_; }
    const OptionalText& textAr() const noexcept { return textAr_; }
    const OptionalText& adviceEn() const noexcept { return adviceEn_; }
    const OptionalText& adviceAr() const noexcept { return adviceAr_; }

private:
    MedicalTagRule() = default;
    std::string tagA_;
    std::string tagB_;
    std::string kind_;
    std::string severity_;
    std::string textEn_;
    OptionalText textAr_;
    OptionalText adviceEn_;
    OptionalText adviceAr_;
};

class MedicalIngredientTag final : public MedicalEffectTagRow {
public:
    static MedicalIngredientTag fromJson(const Json& object);
    std::string key() const override { return "TAG\n" + ingredientId_ + "\n" + tagCode_; }

    const std::string& ingredientId() const noexcept { return ingredientId_; }
    const std::string& tagCode() const noexcept { return tagCode_; }

private:
    MedicalIngredientTag() = default;
    std::string ingredientId_;
    std::string tagCode_;
};

class MedicalManifestPart {
public:
    MedicalManifestPart(std::string part, std::string version) : part_(std::move(part)), version_(std::move(version)) {}

    const std::string& part() const noexcept { return part_; }
    const std::string& version() const noexcept { return version_; }

private:
    std::string part_;
    std::string version_;
};

class MedicalManifest {
public:
    static MedicalManifest fromJson(const Json& value);

    // In the order received; part names outside the seven are kept too.
    const std::vector<MedicalManifestPart>& parts() const noexcept { return parts_; }

private:
    explicit MedicalManifest(std::vector<MedicalManifestPart> parts) : parts_(std::move(parts)) {}
    std::vector<MedicalManifestPart> parts_;
};

// The part was received and decoded.
struct MedicalPartRows {
    std::string part;
    std::string version;
    std::vector<std::shared_ptr<const MedicalRow>> rows;
    std::int64_t skippedRows = 0;
};

// The server holds the same version of the part as the Main.
struct MedicalPartNotModified {};
// The server has no such part.
struct MedicalPartMissing {};
// The snapshot moved on while the part was being asked for.
struct MedicalPartVersionChanged {};
// The server has no medical data to offer now.
struct MedicalDataUnavailable {};

using MedicalPartReply = std::variant<MedicalPartRows, MedicalPartNotModified, MedicalPartMissing,
                                      MedicalPartVersionChanged, MedicalDataUnavailable>;

// The decompressed size beyond which a gzip body counts as damaged.
inline constexpr std::size_t kMaxMedicalPartBytes = 64u * 1024u * 1024u;

// The rows of the asked part and version from the answer's bytes, plain or gzip.
// Pure but for the failure log, so it may run on a background worker.
MedicalPartRows decodeMedicalPart(std::string_view bytes, std::string_view part, std::string_view version);

// A part the Main left as it was, with the reason ("NOT_FOUND", "SNAPSHOT_VERSION_CHANGED").
class MedicalPartKept final : public ToveraFailure {
public:
    explicit MedicalPartKept(std::string reason)
        : ToveraFailure("Medical data part kept: " + reason), reason_(std::move(reason)) {}
    const char* typeName() const noexcept override { return "MedicalPartKept"; }

    const std::string& reason() const noexcept { return reason_; }
    std::string toString() const { return message(); }

private:
    std::string reason_;
};

}  // namespace tovera
