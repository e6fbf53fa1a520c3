/*
 * Keeps the asset form's values and converts them from and to JSON. The constructor reads what
 * body() wrote earlier, or starts from the line's description and day; pick() and pickMethod()
 * change values that belong together. ready() and body() both ask depreciates(), so a rate or life
 * is required only when it is also sent.
 */
#include "features/accounting/suppliers/bill_asset_fields.h"

#include <QRegularExpression>

#include "features/accounting/assets/asset_form_state.h"
#include "protocol/accounting/fixed_assets.h"
#include "ui/display_formats.h"

namespace tovera::accounting {
namespace {

// Anchored, so the whole text has to match: "12a" is no number.
bool matches(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// A missing key and a value that is not a string both give none, and the caller falls back to its
// default.
std::optional<std::string> textOf(const std::optional<Json>& map, const char* key) {
    if (!map || !map->is_object()) return std::nullopt;
    const auto found = map->find(key);
    if (found == map->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A whole number of months; anything unreadable counts as 0.
long long wholeMonths(const QString& text) {
    bool ok = false;
    const long long months = trimmedText(text).toLongLong(&ok);
    return ok ? months : 0;
}

// Used by ready() and body() alike, so the value checked is the value sent: an empty field counts
// as "0".
QString scrapSent(const QString& scrap) {
    const QString typed = trimmedText(scrap);
    return typed.isEmpty() ? QStringLiteral("0") : typed;
}

}  // namespace

BillAssetFields::BillAssetFields(const std::optional<Json>& current, const QString& description, const std::string& startDay)
    : start(textOf(current, "depreciationStart").value_or(startDay)) {
    const auto qtext = [&current](const char* key) { return QString::fromStdString(textOf(current, key).value_or("")); };
    name = textOf(current, "name") ? qtext("name") : description;
    rate = qtext("ratePercent");
    // body() writes the life as a number, which textOf() would pass over.
    if (current && current->is_object() && current->contains("lifeMonths") && (*current)["lifeMonths"].is_number_integer()) {
        life = QString::number((*current)["lifeMonths"].get<long long>());
    }
    if (const std::optional<std::string> kept = textOf(current, "scrapValue")) scrap = QString::fromStdString(*kept);
    typeId = textOf(current, "typeId");
    method = textOf(current, "method").value_or(method);
    setBy = textOf(current, "setBy").value_or(setBy);
    charges = textOf(current, "charges").value_or(charges);
}

std::vector<std::string> BillAssetFields::setByChoices() const {
    if (method == "DECLINING") return {"RATE"};
    return {"RATE", "LIFE"};
}

bool BillAssetFields::ready() const {
    if (trimmedText(name).isEmpty() || !typeId) return false;
    if (depreciates()) {
        // "33.3333" passes, "1000" and "12.34567" do not; a life must be at least one month.
        const bool figure = setBy == "RATE" ? matches(QStringLiteral("\\d{1,3}(\\.\\d{1,4})?"), trimmedText(rate))
                                            : wholeMonths(life) >= 1;
        if (!figure) return false;
    }
    return matches(QStringLiteral("\\d+(\\.\\d{1,2})?"), scrapSent(scrap));
}

// Replaces rate and life even if they were typed. An id not in the list is kept, with the other
// values unchanged.
void BillAssetFields::pick(const std::vector<AssetType>& types, const std::string& id) {
    typeId = id;
    for (const AssetType& type : types) {
        if (type.id != id) continue;
        method = type.method;
        setBy = type.setBy;
        charges = type.charges;
        rate = assets::shortRate(type.ratePercent);
        life = type.lifeMonths ? QString::number(*type.lifeMonths) : QString();
        return;
    }
}

void BillAssetFields::pickMethod(const std::string& code) {
    method = code;
    // The declining method works by rate only, so a "LIFE" chosen before must not remain.
    if (method == "DECLINING") setBy = "RATE";
}

Json BillAssetFields::body() const {
    Json fields = Json::object();
    fields["name"] = trimmedText(name).toStdString();
    fields["typeId"] = typeId.value_or("");
    fields["depreciationStart"] = start;
    fields["method"] = method;
    if (depreciates()) {
        fields["setBy"] = setBy;
        // Only the figure named by setBy is sent; one left in the other field is dropped.
        if (setBy == "RATE") {
            fields["ratePercent"] = trimmedText(rate).toStdString();
        } else {
            fields["lifeMonths"] = wholeMonths(life);
        }
    }
    fields["scrapValue"] = scrapSent(scrap).toStdString();
    fields["charges"] = charges;
    return fields;
}

}  // namespace tovera::accounting
