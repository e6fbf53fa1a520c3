#include "protocol/accounting/bank_statements.h"

#include "protocol/core/members.h"
#include "protocol/core/shapes.h"

namespace tovera {
namespace {

std::optional<std::string> finishedDay(const Json& value) {
    if (std::optional<std::string> day = textOrNone(value, "finishedOn")) return day;
    if (std::optional<std::string> at = textOrNone(value, "finishedAt")) return at->substr(0, 10);
    return std::nullopt;
}

// Every "YYYY-MM-DD" in the text, in order, none overlapping.
std::vector<std::string> daysIn(const std::string& text) {
    std::vector<std::string> days;
    std::size_t at = 0;
    while (at + 10 <= text.size()) {
        const std::string_view candidate = std::string_view(text).substr(at, 10);
        if (isDateShape(candidate)) {
            days.emplace_back(candidate);
            at += 10;
        } else {
            ++at;
        }
    }
    return days;
}

template <typename Item>
ReportPart<Item> reportPartAt(const Json& value, std::string_view key, bool withBasis) {
    const Json& part = objAt(value, key);
    return {textMemberOrEmpty(part, "total"), recordsAt<Item>(part, "items"),
            withBasis ? textOrNone(part, "basis") : std::nullopt};
}

}  // namespace

Statement Statement::fromJson(const Json& value) {
    const Json& account = objAt(value, "moneyAccount");
    const Json& warning = objAt(value, "warning");
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(account, "id"),
            textMemberOrEmpty(account, "name"),
            textMemberOrEmpty(account, "nameAr"),
            textMemberOrEmpty(value, "startsOn"),
            textMemberOrEmpty(value, "endsOn"),
            textMemberOrEmpty(value, "openingBalance"),
            textMemberOrEmpty(value, "closingBalance"),
            textMemberOrEmpty(value, "status"),
            finishedDay(value),
            wholeAt(value, "lineCount"),
            textMemberOrEmpty(value, "linesTotal"),
            textMemberOrEmpty(value, "difference"),
            memberIsTrue(value, "balanced"),
            textOrNone(objAt(value, "previous"), "endsOn"),
            textOrNone(warning, "gapFrom"),
            textOrNone(warning, "gapTo")};
}

StatementLine StatementLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),          textMemberOrEmpty(value, "postedOn"),
            textOrNone(value, "valueOn"),            textMemberOrEmpty(value, "description"),
            textOrNone(value, "reference"),          textMemberOrEmpty(value, "amount")};
}

BadRow BadRow::fromJson(const Json& value) {
    return {wholeAt(value, "rowNo"), textMemberOrEmpty(value, "reason"), textFormsIn(value, "raw")};
}

ImportResult ImportResult::fromJson(const Json& value) {
    return {wholeAt(value, "fileRows"),         wholeAt(value, "inserted"),
            wholeAt(value, "duplicates"),       recordsAt<BadRow>(value, "badRows"),
            wholeAt(value, "badRowCount"),      Statement::fromJson(objAt(value, "statement"))};
}

ColumnMap ColumnMap::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "dateCol"),
            textOrNone(value, "valueDateCol"),
            textMemberOrEmpty(value, "descriptionCol"),
            textOrNone(value, "referenceCol"),
            textOrNone(value, "debitCol"),
            textOrNone(value, "creditCol"),
            textOrNone(value, "amountCol"),
            textOrNone(value, "balanceCol"),
            textOrNone(value, "dateFormat").value_or("DD/MM/YYYY"),
            textOrNone(value, "decimalSeparator").value_or("."),
            optionalWholeAt(value, "headerRows").value_or(1)};
}

Json ColumnMap::toJson() const {
    const std::optional<std::string> none;
    Json map = Json::object();
    map["dateCol"] = dateCol;
    map["valueDateCol"] = textOrNull(valueDateCol);
    map["descriptionCol"] = descriptionCol;
    map["referenceCol"] = textOrNull(referenceCol);
    map["debitCol"] = textOrNull(amountCol ? none : debitCol);
    map["creditCol"] = textOrNull(amountCol ? none : creditCol);
    map["amountCol"] = textOrNull(amountCol);
    map["balanceCol"] = textOrNull(balanceCol);
    map["dateFormat"] = dateFormat;
    map["decimalSeparator"] = decimalSeparator;
    map["headerRows"] = headerRows;
    return map;
}

MatchLine MatchLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"), textMemberOrEmpty(value, "postedOn"),
            textMemberOrEmpty(value, "description"), textMemberOrEmpty(value, "amount"),
            textOrNone(value, "reference")};
}

BookLine BookLine::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "journalLineId"),
            textMemberOrEmpty(value, "entryNumber"),
            textMemberOrEmpty(value, "entryDate"),
            textMemberOrEmpty(value, "amount"),
            textMemberOrEmpty(value, "expectedOn"),
            textOrNone(value, "sourceRef"),
            textOrNone(value, "narration"),
            textOrNone(value, "memo"),
            textOrNone(value, "basis")};
}

Match Match::fromJson(const Json& value) {
    const Json& card = objAt(value, "card");
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "kind"),
            textMemberOrEmpty(value, "status"),
            memberIsTrue(value, "auto"),
            recordsAt<MatchLine>(value, "bankLines"),
            recordsAt<BookLine>(value, "bookLines"),
            EntryRef::of(memberOrNull(value, "entry")),
            textOrNone(objAt(card, "paymentMethod"), "name"),
            textFormsIn(card, "dates"),
            textMemberOrEmpty(value, "basis")};
}

BankOnlyHint BankOnlyHint::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "accountCode"), textOrNone(value, "name"), textOrNone(value, "nameAr"),
            textMemberOrEmpty(value, "basis")};
}

Suggestions Suggestions::fromJson(const Json& value) {
    return {recordsAt<Suggestion>(value, "candidates"), BankOnlyHint::fromJson(objAt(value, "bankOnly"))};
}

OpenItem OpenItem::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "statementId"),
            textMemberOrEmpty(value, "statementStartsOn"),
            textMemberOrEmpty(value, "statementEndsOn"),
            textOrNone(value, "note"),
            MatchLine::fromJson(objAt(value, "statementLine")),
            textMemberOrEmpty(value, "basis")};
}

ReconReport ReconReport::fromJson(const Json& value) {
    const Json& bookBalance = objAt(value, "bookBalance");
    return {textMemberOrEmpty(value, "endsOn"),
            textMemberOrEmpty(bookBalance, "amount"),
            textMemberOrEmpty(bookBalance, "basis"),
            reportPartAt<BookLine>(value, "depositsNotInBank", true),
            reportPartAt<BookLine>(value, "paymentsNotCleared", true),
            reportPartAt<BookLine>(value, "openingItems", true),
            reportPartAt<OpenItem>(value, "openItems", false),
            reportPartAt<MatchLine>(value, "bankLinesNotMatched", false),
            reportPartAt<BookLine>(value, "bankLinesBookedLater", true),
            textMemberOrEmpty(value, "expectedClosing"),
            textMemberOrEmpty(value, "closingBalance"),
            textMemberOrEmpty(value, "difference"),
            textMemberOrEmpty(value, "basis")};
}

std::optional<TransitStatus> TransitStatus::of(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::string label = textMemberOrEmpty(value, "label");
    const Json* dates = findMember(value, "dates");
    std::vector<std::string> days = dates != nullptr && dates->is_array() ? textFormsIn(value, "dates") : daysIn(label);
    return TransitStatus{textMemberOrEmpty(value, "code"), std::move(label), textMemberOrEmpty(value, "basis"),
                         std::move(days)};
}

TransitDay TransitDay::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"), textMemberOrEmpty(objAt(value, "branch"), "name"),
            textMemberOrEmpty(value, "businessDate"), textMemberOrEmpty(value, "amount"),
            textOrNone(objAt(value, "expected"), "on")};
}

TransitMethod TransitMethod::fromJson(const Json& value) {
    const Json& method = objAt(value, "paymentMethod");
    const Json& account = objAt(method, "moneyAccount");
    return {textMemberOrEmpty(method, "id"),
            textMemberOrEmpty(method, "name"),
            textOrNone(method, "clears"),
            textOrNone(account, "id"),
            textOrNone(account, "name"),
            textOrNone(method, "feePercent"),
            textOrNone(method, "feeFixed"),
            optionalWholeAt(method, "arrivesAfterBankDays"),
            textMemberOrEmpty(value, "waiting"),
            textOrNone(value, "expectedBy"),
            TransitStatus::of(memberOrNull(value, "status")),
            textOrNone(objAt(value, "lastStatement"), "endsOn"),
            recordsAt<TransitDay>(value, "days")};
}

TransitList TransitList::fromJson(const Json& value) { return {recordsAt<TransitMethod>(value, "methods")}; }

TransitDayRef TransitDayRef::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"), textMemberOrEmpty(value, "businessDate")};
}

CardSuggestion CardSuggestion::fromJson(const Json& value) {
    return {textMemberOrEmpty(objAt(value, "paymentMethod"), "id"), recordsAt<TransitDayRef>(value, "days")};
}

FoundInStatement FoundInStatement::fromJson(const Json& value) {
    const Json& statement = objAt(value, "statement");
    return {textMemberOrEmpty(value, "matchId"),
            textMemberOrEmpty(value, "bankDate"),
            textMemberOrEmpty(objAt(value, "paymentMethod"), "name"),
            textMemberOrEmpty(objAt(value, "moneyAccount"), "name"),
            recordsAt<TransitDayRef>(value, "days"),
            textMemberOrEmpty(value, "sales"),
            textMemberOrEmpty(value, "fee"),
            textMemberOrEmpty(value, "amount"),
            textOrNone(objAt(value, "statementLine"), "reference"),
            textMemberOrEmpty(statement, "startsOn"),
            textMemberOrEmpty(statement, "endsOn")};
}

WalletClearing WalletClearing::fromJson(const Json& value) {
    return {textMemberOrEmpty(value, "id"),
            textMemberOrEmpty(value, "number"),
            textMemberOrEmpty(objAt(value, "moneyAccount"), "name"),
            textMemberOrEmpty(value, "moneyAccountBasis"),
            textMemberOrEmpty(value, "sales"),
            textMemberOrEmpty(value, "amountArrived"),
            textMemberOrEmpty(value, "fee"),
            textMemberOrEmpty(value, "feeBasis"),
            textMemberOrEmpty(value, "status")};
}

CategorySales CategorySales::fromJson(const Json& value) {
    return {textOrNone(value, "category"), textMemberOrEmpty(value, "name"), textMemberOrEmpty(value, "revenue"),
            textOrNone(value, "marginPct")};
}

SalesByCategory SalesByCategory::fromJson(const Json& value) {
    const Json& totals = objAt(value, "totals");
    return {recordsAt<CategorySales>(value, "items"), textMemberOrEmpty(totals, "revenue"),
            textOrNone(totals, "marginPct")};
}

}  // namespace tovera
