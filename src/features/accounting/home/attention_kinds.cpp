/*
 * Turns the codes of an attention item into what a user reads and where the fix button leads. Two
 * tables, one keyed by reason and one by source type, hold the English and Arabic words; a code
 * absent from either gets a general row or label. The reason picks the kind, and the kind together
 * with the item's own details gives the route. The document line and the explanation are built
 * from the item alone. They read the language when called, so text already returned does not
 * follow a later change of language.
 */
#include "features/accounting/home/attention_kinds.h"

#include <map>
#include <string>

#include "features/accounting/common/money_text.h"
#include "protocol/accounting/attention.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

// English comes first and Arabic second, the order in which Words is filled; swapped arguments
// would compile and show the wrong language. The literals are read as UTF-8, so the source must
// stay in that encoding.
Words words(const char* en, const char* ar) { return {QString::fromUtf8(en), QString::fromUtf8(ar)}; }

using Fix = AttentionFix;

// Each row lists title, advice, fix, fix label, may be posted again, may be dismissed. The last
// two are bare booleans, so their order matters: "false, true" in PAYOUTS_DIFFER means no posting
// again, but dismissing is allowed. Fix and label are set together or left out together, since the
// card draws a fix button only when it has both a route and a label.
const std::map<std::string, AttentionKind, std::less<>>& kinds() {
    // Built on the first call and kept until the program ends, which is what lets the lookup hand
    // out references to rows. The transparent std::less<> lets a string_view be looked up without
    // first making a std::string.
    static const std::map<std::string, AttentionKind, std::less<>> table{
        {"NO_CATEGORY",
         {words("Payout without a category", "صرف بدون تصنيف"),
          words("Pick the expense it belongs to", "اختر المصروف الذي يتبعه"), Fix::classify,
          words("Classify", "صنّف"), false, true}},
        {"INVOICE_NUMBER_MISSING",
         {words("Invoice number missing", "رقم الفاتورة ناقص"),
          words("Type the number printed on the supplier invoice (older receipts only)",
                "اكتب الرقم المطبوع على فاتورة المورد (للاستلامات القديمة فقط)"),
          Fix::invoice, words("Add invoice number", "إضافة رقم الفاتورة"), false, false}},
        {"CARD_MONEY_NOT_FOUND",
         {words("Card money not found in the bank", "أموال البطاقات غير موجودة في البنك"),
          words("Ask the bank, or import a newer statement", "اسأل البنك، أو استورد كشفًا أحدث"), Fix::reconcile,
          words("Reconcile bank", "مطابقة البنك"), false, false}},
        {"BANK_OPEN_ITEM",
         {words("Bank line kept open", "سطر بنكي مفتوح"),
          words("Match it to its document in bank reconciliation", "طابقه مع مستنده في مطابقة البنك"), Fix::match,
          words("Match it", "طابقه"), false, false}},
        {"ACCOUNT_MISSING",
         {words("No account in a rule", "لا يوجد حساب في قاعدة"),
          words("Choose the account in Settings › Mapping, then post it again",
                "اختر الحساب من الإعدادات › الربط، ثم رحّله مرة أخرى"),
          Fix::mapping, words("Fix mapping", "إصلاح الربط"), true, true}},
        {"ACCOUNT_ARCHIVED",
         {words("Account archived in a rule", "حساب مؤرشف داخل قاعدة"),
          words("Choose another account in Settings › Mapping, then post it again",
                "اختر حسابًا آخر من الإعدادات › الربط، ثم رحّله مرة أخرى"),
          Fix::mapping, words("Fix mapping", "إصلاح الربط"), true, true}},
        {"UNBALANCED",
         {words("Entry does not balance", "القيد غير متوازن"),
          words("Post it again once the document is right, or dismiss it with a reason",
                "رحّله مرة أخرى بعد تصحيح المستند، أو تجاهله مع ذكر السبب"),
          std::nullopt, std::nullopt, true, true}},
        {"NOT_SET_UP",
         {words("Came before accounting was set up", "جاء قبل إعداد المحاسبة"),
          words("Post it again now that accounting is on", "رحّله مرة أخرى بعد تشغيل المحاسبة"), std::nullopt,
          std::nullopt, true, true}},
        {"COST_MISSING",
         {words("Cost not known yet", "التكلفة غير معروفة بعد"),
          words("Post it again once the batch has its cost, or dismiss it with a reason",
                "رحّله مرة أخرى عندما تصبح للتشغيلة تكلفة، أو تجاهله مع ذكر السبب"),
          std::nullopt, std::nullopt, true, true}},
        {"COST_MISMATCH",
         {words("Costs do not agree", "التكاليف غير متطابقة"),
          words("Check both documents, then post it again or dismiss it with a reason",
                "راجع المستندين، ثم رحّله مرة أخرى أو تجاهله مع ذكر السبب"),
          std::nullopt, std::nullopt, true, true}},
        {"CREDIT_DETAILS_MISSING",
         {words("Customer or insurance details missing", "بيانات العميل أو التأمين ناقصة"),
          words("An On account amount needs its customer, and an Insurance amount its insurance record. Post it "
                "again once the order has them, or dismiss it with a reason",
                "مبلغ \"على الحساب\" يحتاج إلى عميله، ومبلغ التأمين إلى بيانات تأمينه. رحّله مرة أخرى عندما تصبح "
                "في الطلب، أو تجاهله مع ذكر السبب"),
          std::nullopt, std::nullopt, true, true}},
        {"CLAIM_NOT_SENT",
         {words("Claim not marked sent", "مطالبة لم تُعلَّم كمُرسلة"),
          words("Mark it sent in Credit and insurance › Claims; this item closes then. It does not stop a month lock.",
                "علّمها كمُرسلة في الآجل والتأمين › المطالبات؛ عندها يُغلق هذا البند. ولا يمنع قفل الشهر."),
          Fix::claim, words("Open claim", "فتح المطالبة"), false, false}},
        {"PAYOUTS_DIFFER",
         {words("Closing shift payouts differ", "مسحوبات إغلاق الوردية مختلفة"),
          words("Check Management payouts and the closing shift on Main, then dismiss it with a reason; a recount "
                "with the right payouts closes it",
                "راجع المسحوبات الإدارية وإغلاق الوردية على المحطة الرئيسية، ثم تجاهله مع ذكر السبب؛ إعادة العد "
                "بالمسحوبات الصحيحة تغلقه"),
          std::nullopt, std::nullopt, false, true}},
        {"TEMPLATE_INVALID",
         {words("Monthly expense could not be made", "تعذر إنشاء المصروف الشهري"),
          words("Fix, pause or end the monthly expense", "أصلح المصروف الشهري أو أوقفه مؤقتًا أو أنهِه"),
          Fix::monthly, words("Open monthly expenses", "فتح المصروفات الشهرية"), false, true}},
    };
    return table;
}

// Keyed by the item's source type, not its reason, although some codes such as BANK_OPEN_ITEM
// stand in both tables. Different types may share one label: BANK_ONLY and BANK_OPEN_ITEM both
// read "Bank line".
const std::map<std::string, Words, std::less<>>& sourceLabels() {
    static const std::map<std::string, Words, std::less<>> table{
        {"SALES_DAY", words("Sales day", "يوم مبيعات")},
        {"SALES_LATE", words("Late sales", "مبيعات متأخرة")},
        {"ORDER", words("Order", "طلب")},
        {"PAID_RETURN", words("Paid return", "مرتجع مدفوع")},
        {"RECEIPT", words("Receipt", "استلام")},
        {"SUPPLIER_RETURN", words("Supplier return", "مرتجع مورد")},
        {"TRANSFER", words("Transfer", "تحويل")},
        {"COUNT", words("Count", "جرد")},
        {"WASTE", words("Waste", "هالك")},
        {"EXPIRY", words("Expiry write-off", "شطب منتهي الصلاحية")},
        {"RECALL", words("Recall", "سحب")},
        {"PAYOUT", words("Management payout", "مسحوبات إدارية")},
        {"SHIFT_COUNT", words("Closing shift", "إغلاق الوردية")},
        {"SHIFT_PAYOUTS", words("Closing shift payouts", "مسحوبات إغلاق الوردية")},
        {"SUPPLIER_BILL", words("Bill", "فاتورة مورد")},
        {"SUPPLIER_PAYMENT", words("Payment", "دفعة")},
        {"CREDIT_NOTE_REFUND", words("Credit note refund", "استرداد إشعار دائن")},
        {"EXPENSE", words("Expense", "مصروف")},
        {"EXPENSE_TEMPLATE", words("Monthly expense", "مصروف شهري")},
        {"MONEY_MOVE", words("Money move", "نقل أموال")},
        {"STATEMENT_MATCH", words("Bank match", "مطابقة بنكية")},
        {"BANK_ONLY", words("Bank line", "سطر بنكي")},
        {"BANK_OPEN_ITEM", words("Bank line", "سطر بنكي")},
        {"BANK_OPENING_ITEM", words("Opening bank item", "بند بنكي افتتاحي")},
        {"CARD_MONEY_NOT_FOUND", words("Card sales", "مبيعات البطاقات")},
        {"COST_ADJUSTMENT", words("Cost adjustment", "تعديل تكلفة")},
        {"OPENING", words("Opening balances", "الأرصدة الافتتاحية")},
        {"MANUAL", words("Manual entry", "قيد يدوي")},
        {"REVERSAL", words("Reversal", "عكس قيد")},
        {"YEAR_CLOSE", words("Year close", "إغلاق السنة")},
        {"FIXED_ASSET_OPENING", words("Fixed asset in the opening balances", "أصل ثابت في الأرصدة الافتتاحية")},
        {"FIXED_ASSET_PURCHASE", words("Fixed asset purchase", "شراء أصل ثابت")},
        {"FIXED_ASSET_DEPRECIATION", words("Depreciation", "إهلاك")},
        {"FIXED_ASSET_DISPOSAL", words("Fixed asset disposal", "استبعاد أصل ثابت")},
        {"INSURANCE_CLAIM", words("Insurance claim", "مطالبة تأمين")},
        {"CUSTOMER_PAYMENT", words("Customer payment", "سداد عميل")},
        {"INSURANCE_PAYMENT", words("Insurance company payment", "سداد شركة تأمين")},
        {"CLAIM_CLOSE", words("Claim closed", "إغلاق مطالبة")},
    };
    return table;
}

// fromStdString reads UTF-8, so Arabic names held in a std::string come through whole.
QString qtext(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

// The reference returned is to static storage, a table row or the fallback, so callers may keep
// it. The fallback has no fix but allows both posting again and dismissing, so an item with a
// reason unknown here can still be dealt with.
const AttentionKind& AttentionKind::of(std::string_view code) {
    static const AttentionKind fallback{
        words("Needs a person", "يحتاج إلى شخص"),
        words("Post it again once the document is right, or dismiss it with a reason",
              "رحّله مرة أخرى بعد تصحيح المستند، أو تجاهله مع ذكر السبب"),
        std::nullopt, std::nullopt, true, true};
    // The match is exact and depends on case: "UNBALANCED" finds its row, "unbalanced" gets the
    // fallback.
    const auto found = kinds().find(code);
    return found == kinds().end() ? fallback : found->second;
}

// The kind chooses the page, and the item narrows it to one record where it names one. Routes are
// plain text joined with the id as it stands, so they have to agree with the paths the navigation
// knows.
std::optional<QString> AttentionKind::fixPathFor(const AttentionItem& item) const {
    if (!fix) return std::nullopt;
    // There is no default case, so a compiler can warn when a new fix is added without a route.
    // The return after the switch covers a value outside the enumerators.
    switch (*fix) {
        case Fix::classify: return QStringLiteral("/accounting/expenses");
        case Fix::monthly: return QStringLiteral("/accounting/expenses/monthly");
        case Fix::invoice:
            // The source id is a bill's id only when the source is a bill. SUPPLIER_BILL with id
            // 42 gives /accounting/suppliers/bills/42, while a RECEIPT with id 42 opens the list
            // of bills.
            if (item.sourceType == "SUPPLIER_BILL" && !item.sourceId.empty()) {
                return QStringLiteral("/accounting/suppliers/bills/") + qtext(item.sourceId);
            }
            return QStringLiteral("/accounting/suppliers/bills");
        case Fix::reconcile: return QStringLiteral("/accounting/banks");
        case Fix::match: {
            // An absent and an empty statement id are treated alike: both lead to the banks page,
            // the same place as the reconcile fix.
            const std::optional<std::string> statement = item.detailText("statementId");
            if (statement && !statement->empty()) return QStringLiteral("/accounting/banks/statements/") + qtext(*statement);
            return QStringLiteral("/accounting/banks");
        }
        case Fix::mapping: return QStringLiteral("/accounting/settings/mapping");
        case Fix::claim:
            // The claimId detail goes before the source id, which is used only when the detail is
            // absent. This route lies under /human/credit, outside the accounting pages, so the
            // card checks the right to that area separately.
            return QStringLiteral("/human/credit/claims/") + qtext(item.detailText("claimId").value_or(item.sourceId));
    }
    return std::nullopt;
}

// Joins the parts that exist with a middle dot. Missing details are never added to the list, so no
// empty part or stray separator appears.
QString attentionDocument(const AttentionItem& item) {
    const bool arabic = ToveraLanguage::isArabic();
    const auto found = sourceLabels().find(item.sourceType);
    // An unknown source type reads "Document" rather than showing its raw code.
    const QString label = ToveraLanguage::tr(found == sourceLabels().end() ? words("Document", "مستند") : found->second);
    QStringList parts;
    const std::optional<std::string> month = item.detailText("month");
    // A claim that names its month is described by label, company and month, without reference or
    // entry date. A claim with no month, or an empty one, goes on to the general form below.
    if (item.reason == "CLAIM_NOT_SENT" && month && !month->empty()) {
        parts.push_back(label);
        if (const auto company = item.detailText("companyName")) parts.push_back(qtext(*company));
        const std::optional<std::string> monthName = item.detailText("monthName");
        // The ready-made month name serves English only; Arabic, or a missing name, formats the
        // month value instead.
        parts.push_back(!arabic && monthName ? qtext(*monthName) : formatMonthYear(qtext(*month), arabic));
        return parts.join(QStringLiteral(" · "));
    }
    // The item's own reference wins, and the claim number stands in only when there is none.
    const std::optional<std::string> reference = item.sourceRef ? item.sourceRef : item.detailText("claimNumber");
    // Codes and dates keep their own order inside an Arabic line.
    const auto isolated = [arabic](const QString& part) { return arabic ? firstStrongIsolate(part) : part; };
    // The reference joins the label as one part, with no dot between them: a bill with reference
    // B-12 reads "Bill B-12". It is isolated as left to right in Arabic, unlike the names and date
    // below.
    parts.push_back(reference ? label + u' ' + (arabic ? ltrIsolate(qtext(*reference)) : qtext(*reference)) : label);
    // The order of the keys is the order on screen, and an item that carries several of them shows
    // each one.
    for (const char* key : {"paymentMethodName", "name", "companyName"}) {
        if (const auto value = item.detailText(key)) parts.push_back(isolated(qtext(*value)));
    }
    if (!item.entryDate.empty()) parts.push_back(isolated(formatBusinessDate(qtext(item.entryDate), arabic)));
    return parts.join(QStringLiteral(" · "));
}

// The cases run from the most particular to the general, and the first that fits returns. Moving
// the plain basis up would hide the claim sentences that add the claimed amount.
std::optional<QString> attentionBasis(const AttentionItem& item, const QString& currency) {
    const bool arabic = ToveraLanguage::isArabic();
    const std::optional<std::string> claimed = item.detailText("claimed");
    // The Arabic sentence is put together here from the item's details and needs the entry date.
    // Without a date an Arabic claim falls through to the basis below.
    if (item.reason == "CLAIM_NOT_SENT" && arabic && !item.entryDate.empty()) {
        QString line = QStringLiteral("المطالبة");
        // Claim number and claimed amount are each optional; the sentence still reads whole
        // without them.
        if (const auto number = item.detailText("claimNumber")) line += u' ' + qtext(*number);
        line += QStringLiteral(" جاهزة منذ ") + formatBusinessDate(qtext(item.entryDate), true) +
                QStringLiteral(" ولم تُعلَّم كمُرسلة");
        if (claimed) line += QStringLiteral(" · المطالب به ") + accountingMoney(currency, qtext(*claimed), true);
        return line;
    }
    const std::optional<std::string> message = item.detailText("message");
    // Both the message and the amount are needed here; with either missing, the claim is left to
    // the basis.
    if (item.reason == "CLAIM_NOT_SENT" && !arabic && claimed && message) {
        return qtext(*message) + QStringLiteral(" · claimed ") + accountingMoney(currency, qtext(*claimed), false);
    }
    if (const auto basis = item.basis()) return qtext(*basis);
    // Reached only when the item has no basis. Arabic shows a fixed sentence instead of the
    // message, yet the message must still be present, or there is no explanation in either
    // language.
    if (item.reason == "CREDIT_DETAILS_MISSING" && message) {
        return arabic ? QStringLiteral("بيانات الآجل أو التأمين لهذا البيع ناقصة") : qtext(*message);
    }
    // With no value the card leaves the line out altogether.
    return std::nullopt;
}

}  // namespace tovera
