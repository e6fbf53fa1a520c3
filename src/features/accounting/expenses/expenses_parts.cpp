/*
 * Holds the wording and small rules that expense pages share: payment choices, status texts, VAT
 * and approval checks, attachment types and a few widgets. The functions keep no state; what
 * depends on the pharmacy is read from the scope's workspace at each call. paidFromItems(),
 * paidFromBody() and paidFromChoice() share one key format, "m:" plus an account id or a fixed
 * word, and have to change together.
 */
#include "features/accounting/expenses/expenses_parts.h"

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_session.h"
#include "features/accounting/common/accounting_words.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/settings_choices.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/identity/user_identity.h"
#include <QHBoxLayout>

#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::expenses {

using accounting::money;

// The language is chosen at the call, so a text already made does not follow a later switch; it
// has to be built again.
QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

QString qtext(const std::string& text) { return QString::fromStdString(text); }

QString expensesWords() { return say(u"Expenses", u"المصروفات"); }

// An empty Arabic name falls back to the general one, so an Arabic page does not show a blank.
QString categoryName(const settings::ExpenseCategory& category) {
    return qtext(ToveraLanguage::isArabic() && !category.nameAr.empty() ? category.nameAr : category.name);
}

// Leaves out archived and system categories and keeps the order of the rest.
std::vector<settings::ExpenseCategory> expenseCategories(const std::vector<settings::ExpenseCategory>& categories) {
    std::vector<settings::ExpenseCategory> offered;
    for (const settings::ExpenseCategory& category : categories) {
        if (!category.archived && !category.isSystem) offered.push_back(category);
    }
    return offered;
}

QString branchName(const AccountingScope& scope, const std::string& branchId) {
    for (const OwnerBranch& branch : scope.workspace().session().branches()) {
        if (branch.id() == branchId) return qtext(branch.name());
    }
    // An id that is not among the session's branches gets this general word instead of an empty
    // name.
    return say(u"Branch", u"فرع");
}

// Prefers the workspace's own branch, then the first of the session. The empty check must come
// before front(), which is undefined on an empty vector.
std::optional<std::string> startBranch(const AccountingScope& scope) {
    const AccountingWorkspace& workspace = scope.workspace();
    if (workspace.branchId()) return workspace.branchId();
    const std::vector<OwnerBranch>& branches = workspace.session().branches();
    if (branches.empty()) return std::nullopt;
    return branches.front().id();
}

// The list is never empty, since the owner and pay-later choices are added whatever the accounts
// are.
PaidFromItems paidFromItems(const std::vector<MoneyAccount>& accounts, const std::optional<std::string>& branchId) {
    PaidFromItems items;
    for (const MoneyAccount& account : accounts) {
        if (account.archived) continue;
        // Bank accounts are offered for each branch, other kinds only for their own: on branch
        // "b1" a cash account of "b2" is skipped, a bank account is not.
        if (account.kind != "BANK" && account.branchId != branchId) continue;
        // The prefix keeps account ids apart from the two fixed keys; account "a1" becomes "m:a1".
        items.emplace_back("m:" + account.id, qtext(account.label(ToveraLanguage::isArabic())));
    }
    items.emplace_back("OWNER", say(u"Owner paid personally", u"دفعها المالك شخصيًا"));
    items.emplace_back("PAY_LATER", say(u"Pay later · owed to a supplier", u"الدفع لاحقًا · مستحق لمورد"));
    return items;
}

// Only sets keys and removes none, so it expects a body that does not already hold another
// choice's account or supplier. A supplier given with any choice but PAY_LATER is ignored.
void paidFromBody(Json& body, const std::string& choice, const std::optional<std::string>& supplierId) {
    if (choice.starts_with("m:")) {
        body["paidFrom"] = "MONEY_ACCOUNT";
        // Cuts off the two characters of the prefix: "m:a1" sends "a1".
        body["moneyAccountId"] = choice.substr(2);
    } else if (choice == "PAY_LATER") {
        body["paidFrom"] = "PAY_LATER";
        if (supplierId) body["supplierId"] = *supplierId;
    } else {
        // Whatever matches neither case above is sent as OWNER, an empty choice included.
        body["paidFrom"] = "OWNER";
    }
}

// The way back from a stored template to a key of paidFromItems(). A money account that is absent
// gives a bare "m:", which stands for no account.
std::string paidFromChoice(const ExpenseTemplate& stored) {
    if (stored.paidFrom == "MONEY_ACCOUNT") return "m:" + (stored.moneyAccount ? stored.moneyAccount->id : std::string());
    return stored.paidFrom;
}

// Tells whether a stored choice can still be picked: an account archived since then is no longer
// among the items, so its key gives false.
bool offersChoice(const PaidFromItems& items, const std::string& choice) {
    for (const auto& [offered, label] : items) {
        if (offered == choice) return true;
    }
    return false;
}

QString paidFromText(const ExpenseSpec& expense) {
    if (expense.paidFrom == "MONEY_ACCOUNT") {
        return expense.moneyAccount ? qtext(expense.moneyAccount->name) : QStringLiteral("—");
    }
    if (expense.paidFrom == "OWNER") return say(u"Owner paid personally", u"دفعها المالك شخصيًا");
    const QString supplier = expense.supplierName ? qtext(*expense.supplierName) : say(u"supplier", u"المورد");
    return say(u"Pay later · ", u"الدفع لاحقًا · ") + supplier;
}

// Gives the short text and tone of the status chip. The limit is the one on the expense itself,
// not the current setting that approvalLimit() reads.
StatusLine expenseStatus(const AccountingScope& scope, const Expense& expense) {
    const std::optional<QString> limit =
        expense.approvalLimit ? std::optional<QString>(money(scope, qtext(*expense.approvalLimit))) : std::nullopt;
    const std::string& status = expense.status;
    if (status == "DRAFT") {
        if (expense.fromMonthly) return {say(u"Draft · made by a monthly expense", u"مسودة · من مصروف شهري"), TvTone::warn};
        return {say(u"Draft · not sent yet", u"مسودة · لم تُرسل بعد"), TvTone::neutral};
    }
    if (status == "WAITING_APPROVAL") {
        if (!limit) return {say(u"Waiting for approval", u"بانتظار الموافقة"), TvTone::info};
        return {say(u"Waiting for approval · above %1", u"بانتظار الموافقة · أكثر من %1").arg(*limit), TvTone::info};
    }
    if (status == "POSTED") {
        // The first match wins: an expense that is both approved and monthly reads as approved,
        // and the limit is mentioned only when neither applies.
        if (expense.approvedAt) return {say(u"Posted · approved above the limit", u"مُرحّل · تمت الموافقة فوق الحد"), TvTone::ok};
        if (expense.fromMonthly) return {say(u"Posted · monthly expense", u"مُرحّل · مصروف شهري"), TvTone::ok};
        if (limit) return {say(u"Posted · within %1", u"مُرحّل · ضمن %1").arg(*limit), TvTone::ok};
        return {say(u"Posted · no approval limit set", u"مُرحّل · لا يوجد حد موافقة"), TvTone::ok};
    }
    if (status == "DECLINED") {
        return {say(u"Declined · ", u"مرفوض · ") + qtext(expense.declineReason.value_or("")), TvTone::error};
    }
    if (status == "REVERSED") {
        return {say(u"Reversed · ", u"معكوس · ") + qtext(expense.reverseReason.value_or("")), TvTone::neutral};
    }
    return {say(u"Discarded · never posted", u"مُلغاة · لم تُرحّل"), TvTone::neutral};
}

// The key goes on the chip, not on the holder that is returned. The stretch before the chip pushes
// it to the end, which is the left side in a right-to-left layout.
QWidget* endChip(const StatusLine& status, const QString& key) {
    auto* chip = new StatusChip(status.text, status.tone, true);
    chip->setObjectName(key);
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    line->addWidget(chip);
    return holder;
}

// A known next draft date is preferred to the day of the month. A status other than ACTIVE or
// PAUSED reads as ended.
StatusLine templateStatus(const ExpenseTemplate& stored) {
    if (stored.status == "ACTIVE") {
        if (stored.nextDraftOn) {
            return {say(u"Active · next draft %1", u"نشط · المسودة التالية %1").arg(accounting::day(qtext(*stored.nextDraftOn))),
                    TvTone::ok};
        }
        return {say(u"Active · day %1 of each month", u"نشط · يوم %1 من كل شهر").arg(stored.dayOfMonth), TvTone::ok};
    }
    if (stored.status == "PAUSED") {
        if (stored.pausedByName) {
            return {say(u"Paused by %1 · no drafts until resumed", u"أوقفه %1 مؤقتًا · لا مسودات حتى الاستئناف")
                        .arg(qtext(*stored.pausedByName)),
                    TvTone::neutral};
        }
        return {say(u"Paused · no drafts until resumed", u"متوقف مؤقتًا · لا مسودات حتى الاستئناف"), TvTone::neutral};
    }
    return {say(u"Ended · makes no more drafts", u"منتهٍ · لا ينشئ مسودات بعد الآن"), TvTone::neutral};
}

// Explains the basis stored on the expense; an absent or unknown one gives none, so the caller
// shows no hint.
std::optional<QString> vatBasisText(const Expense& expense) {
    const std::string basis = expense.vatBasis.value_or("");
    if (basis == "NOT_VAT_REGISTERED") {
        return say(u"VAT is part of the cost: the pharmacy is not VAT-registered", u"الضريبة جزء من التكلفة: الصيدلية غير مسجلة في ض.ق.م");
    }
    if (basis == "NO_INVOICE_NUMBER") {
        return say(u"VAT is part of the cost: no supplier's e-invoice number",
                   u"الضريبة جزء من التكلفة: لا يوجد رقم فاتورة إلكترونية للمورد");
    }
    if (basis == "DEDUCTIBLE") {
        return say(u"VAT goes to VAT on purchases: e-invoice ", u"الضريبة إلى ض.ق.م على المشتريات: فاتورة إلكترونية ") +
               qtext(expense.invoiceNumber.value_or(""));
    }
    return std::nullopt;
}

// Without settings the answer is false, so VAT is then treated as part of the cost.
bool vatRegistered(const AccountingScope& scope) {
    const auto& settings = scope.workspace().settings();
    return settings && settings->vatRegistered;
}

std::optional<std::string> approvalLimit(const AccountingScope& scope) {
    const auto& settings = scope.workspace().settings();
    return settings ? settings->approvalLimit : std::nullopt;
}

// The limit itself is still allowed: with a limit of 500, an amount of 500 is not above it and
// 500.01 is. Without a limit nothing is above it. The caller passes units, the same scale the
// limit is parsed into.
bool aboveLimit(const AccountingScope& scope, const BigInteger& units) {
    const std::optional<std::string> limit = approvalLimit(scope);
    return limit && units > accounting::units(qtext(*limit));
}

// Cuts the last two of four decimals and does not round: "12.5" becomes "12.5000" and then
// "12.50", while "12.3456" gives "12.34".
std::string twoDecimals(const QString& typed) {
    const std::string four = moneyText(accounting::units(typed));
    return four.substr(0, four.size() - 2);
}

// Goes by the ending of the name alone, in any letter case: "Scan.PDF" is a PDF. The content is
// not looked at here.
std::optional<std::string> attachmentType(const QString& fileName) {
    const QString name = fileName.toLower();
    if (name.endsWith(QStringLiteral(".pdf"))) return "application/pdf";
    if (name.endsWith(QStringLiteral(".png"))) return "image/png";
    if (name.endsWith(QStringLiteral(".jpg")) || name.endsWith(QStringLiteral(".jpeg"))) return "image/jpeg";
    return std::nullopt;
}

QString refusedFileText(const QString& fileName) {
    return say(u"Only a photo (JPG or PNG) or a PDF can be attached. %1 is not one.",
               u"يمكن إرفاق صورة (JPG أو PNG) أو ملف PDF فقط. %1 ليس منها.")
        .arg(fileName);
}

QString tooLargeFileText() { return accountingErrorText("ATTACHMENT_INVALID"); }

QString unreadableFileText() {
    return say(u"This file could not be read. Choose it again.", u"تعذرت قراءة هذا الملف. اختره مرة أخرى.");
}

// Tells the type from the opening bytes, whatever the file was called. Empty or too short data
// matches none and gives no kind.
std::optional<SavedKind> attachmentKind(const std::string& bytes) {
    if (bytes.starts_with("%PDF")) return SavedKind{QStringLiteral("pdf"), QStringLiteral("application/pdf"), QStringLiteral("PDF")};
    if (bytes.starts_with("\x89PNG")) return SavedKind{QStringLiteral("png"), QStringLiteral("image/png"), say(u"Photo", u"صورة")};
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return SavedKind{QStringLiteral("jpg"), QStringLiteral("image/jpeg"), say(u"Photo", u"صورة")};
    }
    return std::nullopt;
}

// The order of the columns is fixed, main first; without a side panel, main is returned as it is,
// with no wrapper.
QWidget* twoColumns(QWidget* main, QWidget* side, bool phone) {
    if (side == nullptr) return main;
    return panelColumns({{760, main}, {448, side}}, !phone, 0);
}

}  // namespace tovera::expenses

namespace tovera::expenses {

TextView* hiddenErrorLine(const QString& key) {
    TextView* line = settings::errorLine(QString(), key);
    // An explicit hide keeps the line hidden when its parent is shown; showLine() brings it out
    // once there is a text.
    line->hide();
    return line;
}

// No text and an empty text both hide the line, and the old message is cleared as well.
void showLine(TextView* line, const std::optional<QString>& text) {
    line->setText(text.value_or(QString()));
    line->setVisible(text.has_value() && !text->isEmpty());
}

}  // namespace tovera::expenses
