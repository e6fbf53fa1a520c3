/*
 * Supplies the choices, wording and checks for adding an account under a parent in the chart of
 * accounts. accountParents walks the tree for accounts that may be a parent, nextCode proposes a
 * code from the children of one, and newAccountReason gives the first thing that still blocks the
 * form. The word lookups turn stored codes into English and Arabic text and fall back to the code
 * itself. Nothing here changes the tree.
 */
#include "features/accounting/journal/chart_account_rules.h"

#include <QtGlobal>

#include <map>

#include "protocol/accounting/ledger.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

// The same text serves both languages, so a code missing from the tables is shown as it is instead
// of as a blank.
Words codeWords(const std::string& code) {
    const QString shown = QString::fromStdString(code);
    return {shown, shown};
}

// An account that does not qualify is still searched, so the children of an archived account are
// visited too. Parents come out in tree order, each before its own descendants.
void addParents(const AccountNode& account, std::vector<const AccountNode*>& parents) {
    if (account.level == 3 && !account.archived) parents.push_back(&account);
    for (const AccountNode& child : account.children) addParents(child, parents);
}

// Empty text is refused, so a code that ends right after the hyphen is not taken for a number.
bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// The table is built on the first call and reused after that.
Words accountTypeWords(const std::string& type) {
    static const std::map<std::string, Words> words{
        {"ASSET", {QStringLiteral("Assets"), QStringLiteral("الأصول")}},
        {"LIABILITY", {QStringLiteral("Liabilities"), QStringLiteral("الخصوم")}},
        {"EQUITY", {QStringLiteral("Equity"), QStringLiteral("حقوق الملكية")}},
        {"REVENUE", {QStringLiteral("Revenue"), QStringLiteral("الإيرادات")}},
        {"COGS", {QStringLiteral("Cost of sales"), QStringLiteral("تكلفة المبيعات")}},
        {"EXPENSE", {QStringLiteral("Operating expenses"), QStringLiteral("مصروفات التشغيل")}},
        {"OTHER_EXPENSE", {QStringLiteral("Other expenses"), QStringLiteral("مصروفات أخرى")}},
    };
    const auto found = words.find(type);
    return found == words.end() ? codeWords(type) : found->second;
}

// Each code here has an entry in cashFlowWords; one added to this list alone would be shown as its
// raw code.
const std::vector<std::string>& cashFlowLines() {
    static const std::vector<std::string> lines{"CUSTOMERS",        "SUPPLIERS",       "EXPENSES",  "FEES",
                                                "TAXES",            "CASH_DIFFERENCES", "OTHER_OPERATING", "INVESTING",
                                                "FINANCING",        "OWNER",            "FOLLOW"};
    return lines;
}

Words cashFlowWords(const std::string& line) {
    static const std::map<std::string, Words> words{
        {"CUSTOMERS", {QStringLiteral("Cash from customers"), QStringLiteral("نقدية من العملاء")}},
        {"SUPPLIERS", {QStringLiteral("Paid to suppliers"), QStringLiteral("مدفوع للموردين")}},
        {"EXPENSES", {QStringLiteral("Expenses paid"), QStringLiteral("مصروفات مدفوعة")}},
        {"FEES", {QStringLiteral("Card and wallet fees"), QStringLiteral("رسوم البطاقات والمحافظ")}},
        {"TAXES", {QStringLiteral("Taxes"), QStringLiteral("الضرائب")}},
        {"CASH_DIFFERENCES", {QStringLiteral("Cash over and short"), QStringLiteral("زيادة وعجز النقدية")}},
        {"OTHER_OPERATING", {QStringLiteral("Other operating"), QStringLiteral("تشغيلية أخرى")}},
        {"INVESTING", {QStringLiteral("Investing"), QStringLiteral("استثمارية")}},
        {"FINANCING", {QStringLiteral("Financing"), QStringLiteral("تمويلية")}},
        {"OWNER", {QStringLiteral("Owner"), QStringLiteral("المالك")}},
        {"FOLLOW", {QStringLiteral("Follows the other side of each line"), QStringLiteral("يتبع الطرف الآخر لكل سطر")}},
    };
    const auto found = words.find(line);
    return found == words.end() ? codeWords(line) : found->second;
}

// The pointers lead into the caller's tree, so they hold only while roots is neither changed nor
// destroyed.
std::vector<const AccountNode*> accountParents(const std::vector<AccountNode>& roots) {
    std::vector<const AccountNode*> parents;
    for (const AccountNode& root : roots) addParents(root, parents);
    return parents;
}

// Takes the highest number among the children and adds one, so gaps are not filled: under 1110,
// the children 1110-001 and 1110-007 give 1110-008. A parent without numbered children starts from
// 0 and gives 1110-001.
std::string nextCode(const AccountNode& parent) {
    const std::string prefix = parent.code + "-";
    QString highest = QStringLiteral("0");
    for (const AccountNode& child : parent.children) {
        // The prefix includes the hyphen, so a code that merely starts with the same digits does
        // not count.
        if (!child.code.starts_with(prefix)) continue;
        const std::string rest = child.code.substr(prefix.size());
        // A deeper code such as 1110-001-2 leaves "001-2", which is not a plain number, and is
        // passed over.
        if (!allDigits(rest)) continue;
        // Compared as whole numbers of any length, without leading zeros.
        QString number = QString::fromStdString(rest);
        while (number.size() > 1 && number.startsWith(QLatin1Char('0'))) number.remove(0, 1);
        // With leading zeros gone, the longer number is the larger, and numbers of equal length
        // compare correctly as text. Text order alone would put "10" before "9".
        if (number.size() > highest.size() || (number.size() == highest.size() && number > highest)) highest = number;
    }
    // One more, digit by digit, so no number is too long.
    QString next = highest;
    // Carries from the right: 199 turns its two nines into zeros and raises the 1, giving 200.
    int at = static_cast<int>(next.size()) - 1;
    for (; at >= 0 && next[at] == QLatin1Char('9'); --at) next[at] = QLatin1Char('0');
    // Every digit was a nine, so the number grows by one place: 999 has become 000 and now becomes
    // 1000.
    if (at < 0) next.prepend(QLatin1Char('1'));
    else next[at] = QChar(next[at].unicode() + 1);
    while (next.size() < 3) next.prepend(QLatin1Char('0'));
    return prefix + next.toStdString();
}

// Returns one reason at a time, in the order of the checks, and nullopt when nothing blocks the
// form. The parent must be checked first because the later steps read through it.
std::optional<NewAccountReason> newAccountReason(const NewAccountForm& form) {
    if (!form.parent) {
        return NewAccountReason{ToveraLanguage::tr(QStringLiteral("Choose the parent account."), QStringLiteral("اختر الحساب الأب."))};
    }
    if (!form.branchId) {
        return NewAccountReason{ToveraLanguage::tr(QStringLiteral("Choose the branch this account is for."),
                                                   QStringLiteral("اختر الفرع الذي يخص هذا الحساب."))};
    }
    // A parent takes one account per branch. The first child with the chosen branch ends the check
    // and is named in the message, and this is the only reason that sets the second member to
    // true.
    for (const AccountNode& child : form.parent->children) {
        if (child.branchId != form.branchId) continue;
        const QString code = QString::fromStdString(form.parent->code);
        const QString label = QString::fromStdString(child.label(ToveraLanguage::isArabic()));
        return NewAccountReason{ToveraLanguage::tr(code + QStringLiteral(" already has an account for this branch: ") + label + QStringLiteral("."),
                                                   code + QStringLiteral(" له حساب لهذا الفرع بالفعل: ") + label + QStringLiteral(".")),
                                true};
    }
    // A name made only of spaces counts as missing. The cash flow line is asked for only once both
    // names are there, so a form lacking the Arabic name and the line gets the message about names
    // first.
    const bool named = !trimmedText(form.name).isEmpty() && !trimmedText(form.nameAr).isEmpty();
    if (named && !form.cashFlowLine) {
        return NewAccountReason{ToveraLanguage::tr(QStringLiteral("Choose the cash flow line."), QStringLiteral("اختر سطر التدفق النقدي."))};
    }
    if (named) return std::nullopt;
    return NewAccountReason{ToveraLanguage::tr(QStringLiteral("Type the name in English and in Arabic."),
                                               QStringLiteral("اكتب الاسم بالإنجليزية والعربية."))};
}

}  // namespace tovera
