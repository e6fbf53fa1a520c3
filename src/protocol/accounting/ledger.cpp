#include "protocol/accounting/ledger.h"

#include "protocol/core/members.h"

namespace tovera {
namespace {

std::string totalText(const Json& value, std::string_view key) {
    const Json* totals = findMember(value, "totals");
    return totals != nullptr && totals->is_object() ? textMemberOrEmpty(*totals, key) : std::string("0");
}

std::int64_t wholeOr(const Json& value, std::string_view key, std::int64_t fallback) {
    return optionalWhole(memberOrNull(value, key)).value_or(fallback);
}

}  // namespace

std::string accountLabel(const std::string& code, const std::string& name, const std::optional<std::string>& nameAr,
                         bool arabic) {
    return code + " " + (arabic && nameAr && !nameAr->empty() ? *nameAr : name);
}

LedgerLine LedgerLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "entryId"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(value, "entryDate"),
            textMemberOrEmpty(value, "sourceType"),
            textOrNone(value, "narration"),
            textOrNone(value, "memo"),
            textOrNone(obj(memberOrNull(value, "contact")), "name"),
            textMemberOrEmpty(value, "debit"),
            textMemberOrEmpty(value, "credit"),
            textMemberOrEmpty(value, "balance")};
}

std::string LedgerPage::accountLabel(bool arabic) const { return tovera::accountLabel(code, name, nameAr, arabic); }

LedgerPage LedgerPage::fromJson(const Json& value) {
    const Json& account = obj(memberOrNull(value, "account"));
    const Json& include = memberOrNull(account, "includeSubAccounts");
    return {textMemberOrEmpty(account, "code"),
            textMemberOrEmpty(account, "name"),
            textOrNone(account, "nameAr"),
            !(include.is_boolean() && !include.get<bool>()),
            textMemberOrEmpty(value, "from"),
            textMemberOrEmpty(value, "to"),
            textMemberOrEmpty(value, "opening"),
            textMemberOrEmpty(value, "closing"),
            totalText(value, "debit"),
            totalText(value, "credit"),
            wholeOr(value, "total", 0),
            wholeOr(value, "page", 1),
            wholeOr(value, "pageSize", 50),
            objectRecordsInList<LedgerLine>(value, "lines")};
}

}  // namespace tovera
