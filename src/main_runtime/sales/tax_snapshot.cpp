/*
 * Turns a tax result into a JSON array for keeping, a tagged summary followed by one tagged entry
 * per applied rule, and accepts such an array only if the engine reproduces it. Both encode and
 * decode lead to proven, which feeds the summary's inputs and the rules to ExactTaxEngine again
 * and compares the figures. decode can skip that for entries written like an already proven
 * snapshot, but still checks them against the owning line. Arrays of objects without tags give no
 * snapshot instead of an error.
 */
#include "main_runtime/sales/tax_snapshot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// The engine's figures apart from applied_rules, which proven compares separately. The summary's
// kind and context are left out because the engine does not produce them.
constexpr std::string_view kSummaryKeys[] = {"schema_version", "price_basis",  "quantity",   "unit_price",
                                             "quoted_subtotal", "quoted_discount", "net_subtotal", "net_discount",
                                             "net_amount",     "tax_total",    "line_total"};

bool isVersionOne(const Json& entry) {
    const Json* version = findMember(entry, "schema_version");
    return version != nullptr && jsonInt64(*version) == 1;
}

// YYYY-MM-DDTHH:MM:SS.ffffffZ in digits and nothing else: the shape only, so
// an impossible date or time is the instant reader's to refuse.
bool hasSnapshotInstantShape(std::string_view text) {
    // The length is tested first, so the fixed positions after it are sure to lie inside the text.
    return text.size() == 27 && isDateShape(text.substr(0, 10)) && text[10] == 'T' && isAsciiDigitsAt(text, 11, 2) &&
           text[13] == ':' && isAsciiDigitsAt(text, 14, 2) && text[16] == ':' && isAsciiDigitsAt(text, 17, 2) &&
           text[19] == '.' && isAsciiDigitsAt(text, 20, 6) && text[26] == 'Z';
}

ProtocolInstant snapshotInstant(const Json* value) {
    if (value == nullptr || !value->is_string() || !hasSnapshotInstantShape(value->get_ref<const std::string&>())) {
        throw FormatException("Canonical UTC microsecond tax instant required");
    }
    return ProtocolInstant::parse(value->get_ref<const std::string&>());
}

// Whether the two are surely written alike: the same members in the same order
// and the same values of the same kinds, the two integer kinds counting as one.
bool writtenAlike(const Json& left, const Json& right) {
    // Signed and unsigned integers are different types to the JSON library, so without this line a
    // 1 set in code and a 1 read from text would count as different.
    if (left.is_number_integer() && right.is_number_integer()) return left == right;
    if (left.type() != right.type()) return false;
    if (left.is_array()) {
        return std::equal(left.begin(), left.end(), right.begin(), right.end(), writtenAlike);
    }
    if (left.is_object()) {
        const auto& a = left.get_ref<const Json::object_t&>();
        const auto& b = right.get_ref<const Json::object_t&>();
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
            return x.first == y.first && writtenAlike(x.second, y.second);
        });
    }
    return left == right;
}

// A rule entry without the tags the snapshot adds: the rule as the engine takes it.
Json untagged(const Json& entry) {
    Json rule = entry;
    rule.erase("kind");
    rule.erase("schema_version");
    return rule;
}

// A stored rule entry as an effective rule, in force at the evaluation instant.
Json ruleOfEntry(const Json& entry, const ProtocolInstant& evaluatedAt) {
    if (!memberIs(entry, "kind", "TAX_RULE") || !isVersionOne(entry)) {
        throw FormatException("Tagged version1 tax rule required");
    }
    Json rule = untagged(entry);
    const ProtocolInstant from = snapshotInstant(findMember(rule, "effective_from"));
    const Json* to = findMember(rule, "effective_to");
    // A missing end is treated like null here, but EffectiveTaxRule::fromJson refuses it later,
    // because the member has to be present.
    const std::optional<ProtocolInstant> until =
        to == nullptr || to->is_null() ? std::nullopt : std::optional(snapshotInstant(to));
    // The start belongs to the interval and the end does not: a rule starting exactly at the
    // evaluation instant applies, one ending exactly then does not.
    const bool inForce = from.compareTo(evaluatedAt) <= 0 &&
                         (!until || (until->compareTo(from) > 0 && until->compareTo(evaluatedAt) > 0));
    if (!inForce) {
        throw FormatException("Tax rule outside original half-open evaluation interval");
    }
    return rule;
}

// Compares units and not text, so 2 and 2.000000 are the same quantity.
bool sameAnchor(std::string_view anchor, const Json& fresh, int scale, int digits) {
    return ExactDecimal::parseUnits(anchor, scale, digits) ==
           ExactDecimal::parseUnits(fresh.get_ref<const std::string&>(), scale, digits);
}

// The owning line's figures must be the result's.
void requireAnchors(const Json& figures, std::string_view lineTotal, std::string_view saleQuantity,
                    std::string_view unitPrice) {
    // A snapshot can agree with its own calculation and still belong to another line; these three
    // values tie it to the line that holds it.
    if (!sameAnchor(saleQuantity, figures.at("quantity"), Quantity::kScale, Quantity::kDigits) ||
        !sameAnchor(unitPrice, figures.at("unit_price"), Money::kScale, Money::kDigits) ||
        !sameAnchor(lineTotal, figures.at("line_total"), Money::kScale, Money::kDigits)) {
        throw FormatException("Tax snapshot differs from owning line anchors");
    }
}

// The engine's input of a summary entry, with the given discount and rules.
Json engineInput(const Json& summary, const Json& discount, const Json& rules) {
    Json input = Json::object();
    input["quantity"] = memberOrNull(summary, "quantity");
    input["unit_price"] = memberOrNull(summary, "unit_price");
    // Set even when the summary lacks it, as null, so that the engine's reader refuses the input
    // instead of taking the discount as 0.
    input["discount_amount"] = discount;
    input["price_basis"] = memberOrNull(summary, "price_basis");
    input["effective_rules"] = rules;
    return input;
}

}  // namespace

// The new snapshot goes through the same proof as a stored one, so a context without a valid
// evaluated_at, or a rule not in force at that instant, fails here and not at a later read.
TaxSnapshot TaxSnapshot::encode(const TaxLineResult& result, const Json& context) {
    const Json& figures = result.figures();
    Json summary = Json::object();
    for (const auto& [key, value] : figures.items()) {
        if (key != "applied_rules") {
            summary[key] = value;
        }
    }
    // This tag makes proven treat the array as versioned, so the optional that encode dereferences
    // below holds a value.
    summary["kind"] = "TAX_LINE_SUMMARY";
    summary["context"] = context;
    Json entries = Json::array({std::move(summary)});
    for (Json rule : figures.at("applied_rules")) {
        rule["kind"] = "TAX_RULE";
        rule["schema_version"] = 1;
        entries.push_back(std::move(rule));
    }
    // The entries are read as their text would read back, without writing and parsing it.
    return *proven(std::move(entries), figures.at("line_total").get<std::string>(),
                   figures.at("quantity").get<std::string>(), figures.at("unit_price").get<std::string>());
}

std::optional<TaxSnapshot> TaxSnapshot::decode(const Json& entries, std::string_view lineTotal,
                                               std::string_view saleQuantity, std::string_view unitPrice) {
    return decode(entries, lineTotal, saleQuantity, unitPrice, nullptr);
}

std::optional<TaxSnapshot> TaxSnapshot::decode(const Json& entries, std::string_view lineTotal,
                                               std::string_view saleQuantity, std::string_view unitPrice,
                                               const TaxSnapshot* known) {
    // The known entries were proven when that snapshot was made, so equal ones need no new
    // calculation. The anchors come from this call and are checked again. A false answer only
    // costs the full proof.
    if (known != nullptr && writtenAlike(entries, known->read_)) {
        requireAnchors(known->result_.figures(), lineTotal, saleQuantity, unitPrice);
        return *known;
    }
    return proven(parseJsonText(WireJson::javascript(entries)), lineTotal, saleQuantity, unitPrice);
}

std::string TaxSnapshot::text() const { return WireJson::javascript(read_); }

std::optional<TaxSnapshot> TaxSnapshot::proven(Json entries, std::string_view lineTotal, std::string_view saleQuantity,
                                               std::string_view unitPrice) {
    if (!entries.is_array()) {
        throw FormatException("Tax snapshot entries must be objects");
    }
    bool versioned = false;
    for (const Json& entry : entries) {
        if (!entry.is_object()) {
            throw FormatException("Tax snapshot entries must be objects");
        }
        // One tagged entry is enough to make the whole array versioned, and then each entry has to
        // fit. An empty array stays unversioned, which is why front() below has an element to
        // return.
        versioned = versioned || entry.contains("kind") || entry.contains("schema_version");
    }
    if (!versioned) {
        return std::nullopt;
    }
    const Json& summary = entries.front();
    if (!memberIs(summary, "kind", "TAX_LINE_SUMMARY") || !isVersionOne(summary) || summary.contains("applied_rules")) {
        throw FormatException("Version1 tax summary required at index0");
    }
    const Json& context = objectField(summary, "context");
    const ProtocolInstant evaluatedAt = snapshotInstant(findMember(context, "evaluated_at"));
    if (!isOneOf(findMember(context, "price_source"), {"BRANCH_PRICE", "PRINTED_PRICE", "PURCHASE_COST"})) {
        throw FormatException("Unknown tax price source");
    }
    Json rules = Json::array();
    for (std::size_t at = 1; at < entries.size(); ++at) {
        // Only the tags are taken off, so the stored amounts stay in the rule. The engine
        // overwrites them with its own, and a stored tax_amount that was changed shows up as a
        // difference in the rule comparison below.
        rules.push_back(ruleOfEntry(entries[at], evaluatedAt));
    }

    TaxLineResult fresh = ExactTaxEngine::calculate(
        TaxLineInput::fromJson(engineInput(summary, memberOrNull(summary, "quoted_discount"), rules)));
    const Json figures = fresh.toJson();
    // Here the written form counts, unlike in sameAnchor: a summary quantity of "2" differs from
    // the engine's "2.000000". A missing figure compares as null and fails too.
    for (const std::string_view key : kSummaryKeys) {
        if (WireJson::canonical(memberOrNull(summary, key)) != WireJson::canonical(figures.at(std::string(key)))) {
            throw FormatException("Versioned tax " + std::string(key) + " differs from exact calculation");
        }
    }
    if (WireJson::canonical(rules) != WireJson::canonical(figures.at("applied_rules"))) {
        throw FormatException("Tax rule snapshots differ from exact original calculation");
    }
    // Has to stay ahead of the return, where entries and fresh are moved into the snapshot.
    requireAnchors(figures, lineTotal, saleQuantity, unitPrice);
    return TaxSnapshot(std::move(entries), std::move(fresh));
}

TaxLineResult TaxSnapshot::withoutDiscount() const {
    // The stored rules were proven in force when the snapshot was read.
    Json rules = Json::array();
    // Starts at 1 because entry 0 is the summary. Old amounts left in the rules do no harm, since
    // the engine replaces them.
    for (std::size_t at = 1; at < read_.size(); ++at) rules.push_back(untagged(read_[at]));
    return ExactTaxEngine::calculate(TaxLineInput::fromJson(engineInput(read_.front(), "0", rules)));
}

std::string canonicalTaxInstant(const ProtocolInstant& instant) {
    using namespace std::chrono;
    const sys_time<microseconds> at{microseconds(instant.microseconds())};
    // Rounds down and not towards zero, so the time of day is not negative before the epoch: one
    // microsecond earlier gives the previous day at 23:59:59.999999.
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss<microseconds> time(at - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lld.%06lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
    return text;
}

}  // namespace tovera
