/*
 * Decodes the sign-in answer, the user's sections and branches, and the staff accounts from JSON
 * into value objects. Each fromJson reads and checks the members first and calls a private
 * constructor last, so a failed decode leaves no half-filled object. MySections and UserAccount
 * share one section filter. A branch keeps its whole JSON object, from which pharmacyCurrency
 * later gets a currency by way of the country table.
 */
#include "protocol/identity/user_identity.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// sectionKeys drops a key that is not in this list without an error, so a new section stays
// invisible in both the user's own sections and the staff accounts until its key is added here.
bool isSectionKey(std::string_view text) {
    // "credit_insurance" is the credit section's own code, which a staff account must be able to hold.
    return isOneOf(text, {"overview",         "transfers",          "setup",
                             "customers",        "credit_insurance",   "suppliers",          "storage_places",
                             "reports",          "report_sales",       "report_profitability",
                             "report_transfers", "report_receiving",   "report_expiration",
                             "report_lot_discounts", "report_loyalty", "inbox",        "waste",
                             "recall",           "call_center",        "count_review",
                             "returns",          "payment_methods",    "payouts",
                             "change_lot_prices", "lot_discounts",     "configuration",
                             "accounting",       "accounting_post",    "accounting_approve",
                             "accounting_setup", "accounting_close"});
}

// The section keys of "sections" in list order; texts that name no section are dropped.
std::vector<std::string> sectionKeys(const Json& object) {
    const Json* sections = findMember(object, "sections");
    // The list is required and must hold only strings: one number or null in it fails the whole
    // list, whereas an unknown text is merely skipped below. An empty list passes and gives no
    // keys.
    if (sections == nullptr || !sections->is_array() ||
        !std::all_of(sections->begin(), sections->end(), [](const Json& item) { return item.is_string(); })) {
        throw FormatException("Expected section names");
    }
    std::vector<std::string> keys;
    for (const Json& item : *sections) {
        if (isSectionKey(item.get_ref<const std::string&>())) {
            keys.push_back(item.get<std::string>());
        }
    }
    return keys;
}

// An absent or null member gives no value, but any other kind is an error: the text "30.1" is
// refused, not converted.
std::optional<double> coordinate(const Json& branch, std::string_view key) {
    const Json* value = findMember(branch, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        throw FormatException("Expected number " + std::string(key));
    }
    return value->get<double>();
}

struct CountryCurrency {
    std::string_view country;
    std::string_view currency;
};

// The upper-case form of a text as far as a country code can show it: ASCII
// letters, and the two other letters whose upper case is ASCII (dotless i and
// long s); any other character stays and so matches no code.
std::string upperCountryCode(std::string_view text) {
    std::string upper;
    for (std::size_t at = 0; at < text.size();) {
        const DecodedCodePoint point = decodeCodePoint(text, at);
        // This letter and the long s below take two bytes each in UTF-8 and become one here: a
        // dotless i followed by "t" gives "IT", which the table knows.
        if (point.value == U'\u0131') {
            upper += 'I';
        } else if (point.value == U'\u017F') {
            upper += 'S';
        } else if (point.length == 1 && text[at] >= 'a' && text[at] <= 'z') {
            upper += static_cast<char>(text[at] - 'a' + 'A');
        } else {
            upper.append(text.substr(at, point.length));
        }
        at += point.length;
    }
    return upper;
}

// Four countries share EUR, so the table can be read only from country to currency. The size is
// written out and must match the rows: a larger number would leave blank rows at the end, and a
// blank country text would then match one of them.
constexpr std::array<CountryCurrency, 18> kCountryCurrencies{{
    {"EG", "EGP"}, {"SA", "SAR"}, {"AE", "AED"}, {"KW", "KWD"}, {"QA", "QAR"}, {"BH", "BHD"},
    {"OM", "OMR"}, {"JO", "JOD"}, {"US", "USD"}, {"GB", "GBP"}, {"DE", "EUR"}, {"FR", "EUR"},
    {"IT", "EUR"}, {"ES", "EUR"}, {"SD", "SDG"}, {"LY", "LYD"}, {"IQ", "IQD"}, {"LB", "LBP"},
}};

}  // namespace

HumanUser::HumanUser(std::string id, std::string pharmacyId, std::string displayName, bool isOwner)
    : id_(std::move(id)), pharmacyId_(std::move(pharmacyId)), displayName_(std::move(displayName)), isOwner_(isOwner) {}

HumanUser HumanUser::fromJson(const Json& user) {
    std::string id = uuidField(user, "id");
    std::string pharmacyId = uuidField(user, "pharmacyId");
    std::string displayName = stringField(user, "displayName");
    // From here to the last login, the members are read for their checks alone: a bad one fails
    // the sign-in answer although HumanUser keeps none of them.
    stringField(user, "usernameNormalized");
    stringField(user, "status");
    nullableString(user, "emailNormalized");
    nullableString(user, "phoneNormalized");
    instantField(user, "createdAt");
    instantField(user, "updatedAt");
    // When there is a text it must parse as an instant; the parsed value is not kept.
    if (const std::optional<std::string> lastLogin = nullableString(user, "lastLoginAt")) {
        ProtocolInstant::parse(*lastLogin);
    }
    const Json* isOwner = findMember(user, "isOwner");
    // A missing flag is an error and is not read as false, so an owner is not taken for an
    // ordinary user because the member was left out.
    if (isOwner == nullptr || !isOwner->is_boolean()) {
        throw FormatException("Expected boolean isOwner");
    }
    return HumanUser(std::move(id), std::move(pharmacyId), std::move(displayName), isOwner->get<bool>());
}

HumanLoginResponse::HumanLoginResponse(std::string token, HumanUser user)
    : token_(std::move(token)), user_(std::move(user)) {}

HumanLoginResponse HumanLoginResponse::fromJson(const Json& answer) {
    std::string token = stringField(answer, "token");
    HumanUser user = HumanUser::fromJson(objectField(answer, "user"));
    return HumanLoginResponse(std::move(token), std::move(user));
}

std::optional<std::string> currencyOfCountry(const Json& value) {
    // A value that is not text gives no currency instead of an exception, which lets
    // pharmacyCurrency go on to another branch.
    if (!value.is_string()) {
        return std::nullopt;
    }
    // Trimmed, then put in upper case, then compared whole: " eg " becomes "EG" and gives "EGP",
    // while "EGY" matches no row.
    const std::string upper = upperCountryCode(trimWhiteSpace(value.get_ref<const std::string&>()));
    for (const CountryCurrency& entry : kCountryCurrencies) {
        if (entry.country == upper) {
            return std::string(entry.currency);
        }
    }
    return std::nullopt;
}

OwnerBranch::OwnerBranch(std::string id, std::string pharmacyId, std::string code, std::string name,
                         std::string locationType, std::string status, std::optional<double> latitude,
                         std::optional<double> longitude, Json object)
    : id_(std::move(id)),
      pharmacyId_(std::move(pharmacyId)),
      code_(std::move(code)),
      name_(std::move(name)),
      locationType_(std::move(locationType)),
      status_(std::move(status)),
      latitude_(latitude),
      longitude_(longitude),
      object_(std::move(object)) {}

// One bad item fails the whole list, so a caller never gets part of the branches; an empty array
// gives an empty list.
std::vector<OwnerBranch> OwnerBranch::decodeList(const Json& value) {
    if (!value.is_array()) {
        throw FormatException("Expected direct branch array");
    }
    std::vector<OwnerBranch> branches;
    for (const Json& item : value) {
        if (!item.is_object()) {
            throw FormatException("Expected branch object");
        }
        branches.push_back(fromJson(item));
    }
    return branches;
}

OwnerBranch OwnerBranch::fromJson(const Json& branch) {
    std::string id = uuidField(branch, "id");
    std::string pharmacyId = uuidField(branch, "pharmacyId");
    std::string code = stringField(branch, "code");
    std::string name = stringField(branch, "name");
    std::string locationType = stringField(branch, "locationType");
    std::string status = stringField(branch, "status");
    const std::optional<double> latitude = coordinate(branch, "latitude");
    const std::optional<double> longitude = coordinate(branch, "longitude");
    // A copy of the whole branch, kept because currency() reads the country code from it later and
    // no other member holds that code.
    Json object = branch;
    // A position needs both numbers or neither; a branch with only a latitude is refused.
    if (latitude.has_value() != longitude.has_value()) {
        throw FormatException("Expected both latitude and longitude");
    }
    return OwnerBranch(std::move(id), std::move(pharmacyId), std::move(code), std::move(name),
                       std::move(locationType), std::move(status), latitude, longitude, std::move(object));
}

// Worked out anew on each call. An absent code, one that is not text and a country outside the
// table all give none.
std::optional<std::string> OwnerBranch::currency() const {
    const Json* country = findMember(object_, "addressCountryCode");
    return country == nullptr ? std::nullopt : currencyOfCountry(*country);
}

std::string pharmacyCurrency(const std::vector<OwnerBranch>& branches, const std::string& branchId) {
    for (const OwnerBranch& branch : branches) {
        if (branch.id() != branchId) continue;
        // A matching branch with no known currency does not settle the answer; the search falls
        // through to the second loop. With branch A in "SA" and branch B without a country, asking
        // for B gives "SAR".
        if (const std::optional<std::string> currency = branch.currency()) return *currency;
    }
    for (const OwnerBranch& branch : branches) {
        if (const std::optional<std::string> currency = branch.currency()) return *currency;
    }
    // An empty list ends here too, so callers always get a currency and need no case for a missing
    // one.
    return "EGP";
}

MySections::MySections(std::vector<std::string> sections, std::vector<OwnerBranch> branches)
    : sections_(std::move(sections)), branches_(std::move(branches)) {}

MySections MySections::fromJson(const Json& answer) {
    std::vector<std::string> sections;
    // sectionKeys keeps repeats, so they are dropped here: "inbox", "waste", "inbox" becomes
    // "inbox", "waste". The loop runs over a list of its own, which is why a key can be moved out
    // of it, and the search comes before the move because it still needs the text.
    for (std::string& key : sectionKeys(answer)) {
        if (std::find(sections.begin(), sections.end(), key) == sections.end()) {
            sections.push_back(std::move(key));
        }
    }
    const Json* branches = findMember(answer, "branches");
    // Branches that are absent or null count as an empty list, unlike "sections", which must be
    // present.
    return MySections(std::move(sections), branches == nullptr || branches->is_null()
                                               ? std::vector<OwnerBranch>()
                                               : OwnerBranch::decodeList(*branches));
}

UserAccount::UserAccount(std::string id, std::string username, std::string displayName, std::string status,
                         bool isOwner, std::vector<std::string> sections, std::vector<std::string> branchIds)
    : id_(std::move(id)),
      username_(std::move(username)),
      displayName_(std::move(displayName)),
      status_(std::move(status)),
      isOwner_(isOwner),
      sections_(std::move(sections)),
      branchIds_(std::move(branchIds)) {}

// As with the branches, the first bad item ends the decode and no partial list is returned.
std::vector<UserAccount> UserAccount::decodeList(const Json& value) {
    if (!value.is_array()) {
        throw FormatException("Expected user accounts");
    }
    std::vector<UserAccount> accounts;
    for (const Json& item : value) {
        if (!item.is_object()) {
            throw FormatException("Expected a user account");
        }
        accounts.push_back(fromJson(item));
    }
    return accounts;
}

UserAccount UserAccount::fromJson(const Json& account) {
    std::string id = uuidField(account, "id");
    std::string username = stringField(account, "username");
    std::string displayName = stringField(account, "displayName");
    std::string status = stringField(account, "status");
    const bool isOwner = memberIsTrue(account, "isOwner");
    std::vector<std::string> sections = sectionKeys(account);
    std::vector<std::string> branchIds;
    // The ids may be absent or null, which leaves the list empty. A value of the wrong kind raises
    // TypeError, where a bad section list raises FormatException.
    if (const Json* ids = findMember(account, "branchIds"); ids != nullptr && !ids->is_null()) {
        if (!ids->is_array()) {
            throw TypeError("Expected a list of branch ids");
        }
        for (const Json& item : *ids) {
            if (!item.is_string()) {
                throw TypeError("Expected a list of branch ids");
            }
            // Each id is taken as plain text: unlike the account's own id, it does not pass
            // through uuidField.
            branchIds.push_back(item.get<std::string>());
        }
    }
    return UserAccount(std::move(id), std::move(username), std::move(displayName), std::move(status), isOwner,
                       std::move(sections), std::move(branchIds));
}

}  // namespace tovera
