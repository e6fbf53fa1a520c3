/*
 * Turns one CashFlow answer into the cash flow report. The filters build the query from the chosen
 * period, branch and comparison; the answer then becomes either a table with a check under it or a
 * shorter slip of names and amounts. No amounts are added up here: sections, lines, totals and the
 * check difference arrive ready, and the code names, orders and formats them. Names are looked up
 * by key in one fixed bilingual table, with the answer's own label as the fallback, so an unknown
 * key still shows.
 */
#include "features/accounting/reports/cash_flow_screen.h"

#include <span>

#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/financial_statements.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

// One entry of the dictionary. The pointers refer to string literals, so nothing is owned or
// freed, and a pointer to an entry stays good for the whole run.
struct FlowWords {
    const char* key;
    const char* en;
    const char* ar;
    // The fixed Arabic explanation of a line, when it has one.
    const char* noteAr = nullptr;
};

// Section keys and line keys share this table, so a key has to be unique across both: the lookup
// stops at the first match. An entry without a fourth text leaves noteAr null.
constexpr FlowWords kWords[] = {
    {"OPERATING", "Operating", "التشغيل"},
    {"INVESTING", "Investing", "الاستثمار", "أموال مدفوعة أو مستلمة عن الأصول الثابتة"},
    {"FINANCING", "Financing", "التمويل", "قروض مستلمة ومسددة وفوائد"},
    {"OWNER", "Owner", "المالك", "رأس مال المالك المدفوع ناقص المسحوبات"},
    {"MOVES", "Between money accounts", "بين حسابات الأموال"},
    {"CUSTOMERS", "Cash from customers", "نقدية من العملاء",
     "المبيعات ورسوم التوصيل وأموال البطاقات والمحافظ الواصلة لحساب أموال، ناقص المرتجعات النقدية. تسوية البطاقات تظهر "
     "بالمبيعات كاملة والرسوم في سطرها"},
    {"SUPPLIERS", "Paid to suppliers", "مدفوع للموردين",
     "مدفوعات الموردين واستردادهم: المال الخارج أو العائد بعد الخصم تحت حساب الضريبة"},
    {"EXPENSES", "Expenses paid", "مصروفات مدفوعة", "المصروفات والمسحوبات المدفوعة من حساب أموال، شاملة القيمة المضافة"},
    {"FEES", "Card and wallet fees", "رسوم البطاقات والمحافظ",
     "ما احتفظت به شركات البطاقات والمحافظ: أموال البطاقات تصل بالمبيعات كاملة ناقص هذه الرسوم"},
    {"TAXES", "Taxes paid", "ضرائب مدفوعة", "القيمة المضافة والخصم تحت حساب الضريبة المدفوعة لمصلحة الضرائب أو المستردة منها"},
    {"CASH_DIFFERENCES", "Cash short and over", "عجز وزيادة النقدية", "جرد إغلاق الوردية: المعدود − المتوقع"},
    {"OTHER_OPERATING", "Other money in and out", "أموال أخرى داخلة وخارجة", "حركات أموال على حسابات بلا سطر تدفق نقدي آخر"},
    {"OTHER_MONEY", "Moved to or from other money accounts", "محوّل من أو إلى حسابات أموال أخرى",
     "تحويلات بين درج هذا الفرع أو العهدة والبنوك أو الفروع الأخرى؛ لا تضيف شيئًا للصيدلية كلها"},
};

const FlowWords* wordsOf(const std::string& key) {
    for (const FlowWords& words : kWords) {
        if (key == words.key) return &words;
    }
    // An unknown key is an ordinary case, so callers must test for null before reading the words.
    return nullptr;
}

// The answer's basis is shown only when the language is not Arabic. In Arabic the note comes from
// the table alone, so an unknown key, or one like MOVES without noteAr, gets no note at all.
std::optional<QString> lineNote(const CashFlowLine& line) {
    if (!ToveraLanguage::isArabic()) return text(line.basis);
    const FlowWords* words = wordsOf(line.key);
    if (!words || !words->noteAr) return std::nullopt;
    return QString::fromUtf8(words->noteAr);
}

constexpr auto bilingual = reportWords;

// The table and the slip both take these words, which keeps the two naming the same figures alike.
QString netWords() { return bilingual("Net change in money", "صافي التغير في الأموال"); }
QString endWords() { return bilingual("Money at end", "الأموال في النهاية"); }

}  // namespace

QString cashFlowWords(const std::string& key, const std::string& label) {
    const FlowWords* words = wordsOf(key);
    return words ? bilingual(words->en, words->ar) : text(label);
}

CashFlowScreen::CashFlowScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // This needs period_, which the base class holds, and comes before start() so that the first
    // comparison choice is already in place when the report begins.
    compare_ = compareChoices(period_).front();
    start({.reportKey = QStringLiteral("cash-flow"), .title = bilingual("Cash flow", "التدفقات النقدية")});
}

ReportFilters CashFlowScreen::filters() {
    // compareFrom and compareTo both depend on compare_, so the query carries either both days or
    // neither.
    return {.pickers = {periodPicker(), branchPicker(), comparePicker()},
            .query = cleanQuery({{"from", period_.from.toStdString()},
                                 {"to", period_.to.toStdString()},
                                 {"branchId", branchId_},
                                 {"compareFrom", compare_ ? std::optional(compare_->from.toStdString()) : std::nullopt},
                                 {"compareTo", compare_ ? std::optional(compare_->to.toStdString()) : std::nullopt}}),
            .subtitle = bilingual("Money in and out of drawers, petty cash and banks, grouped by what it was for · ",
                           "الأموال الداخلة والخارجة من الأدراج والعهدة والبنوك، حسب الغرض منها · ") +
                        branchWords(),
            .fileName = reportFileName(QStringLiteral("Cash flow"), period_.from, period_.to)};
}

QWidget* CashFlowScreen::content(const CashFlow& flow) {
    // The answer decides whether there is a comparison column, not the picker's compare_, so
    // columns and cells always follow the data being drawn.
    const bool comparing = flow.compare.has_value();
    // Keeps the rows as long as the column list: two cells without a comparison, three with one.
    const auto cells = [&](QString label, const std::string& amount, const std::optional<std::string>& compare) {
        std::vector<QString> row{std::move(label), cash(amount)};
        if (comparing) row.push_back(cashOrDash(compare));
        return row;
    };
    std::vector<RCol> columns{{lineWords(), 520}, {period_.monthWord(), 200, true}};
    if (comparing) {
        // Without a last day the column is named after the first alone.
        const QString from = text(flow.compareFrom.value_or(flow.compareTo.value_or("")));
        // When only compareTo is present, from has already taken that day, so both ends of the
        // period are the same day.
        columns.push_back({ReportPeriod{from, flow.compareTo ? text(*flow.compareTo) : from}.monthWord(), 200, true});
    }
    std::vector<RRow> rows;
    for (const CashFlowSection& section : flow.sections) {
        rows.push_back({.cells = {cashFlowWords(section.key, section.label)}, .heading = true});
        for (const CashFlowLine& line : section.lines) {
            rows.push_back({.cells = cells(cashFlowWords(line.key, line.label), line.amount, line.compareAmount),
                            .key = QStringLiteral("cf-line-") + text(line.key),
                            .indent = true,
                            .note = lineNote(line)});
        }
    }
    // Takes a pointer to member so that a row reads the same figure from both sets of totals.
    // flow.compare is dereferenced only when comparing is true.
    const auto compared = [&](std::string CashFlowTotals::* figure) {
        return comparing ? std::optional((*flow.compare).*figure) : std::nullopt;
    };
    // The closing rows follow the sum behind the check: with 1000 at start, a net change of 250
    // and opening balances of 50, the end is 1300 and the difference 1300 − 1000 − 250 − 50 = 0.
    rows.push_back({.cells = cells(netWords(), flow.totals.netChange, compared(&CashFlowTotals::netChange)),
                    .key = QStringLiteral("cf-net"),
                    .total = true,
                    .note = bilingual("the sum of the lines above", "مجموع السطور أعلاه")});
    rows.push_back({.cells = cells(bilingual("Money at start", "الأموال في البداية"), flow.totals.moneyAtStart,
                                   compared(&CashFlowTotals::moneyAtStart)),
                    .note = bilingual("drawers, petty cash and banks the day before the first day", "الأدراج والعهدة والبنوك قبل أول يوم")});
    rows.push_back({.cells = cells(bilingual("Opening balances typed in these dates", "أرصدة افتتاحية في هذه التواريخ"),
                                   flow.totals.openingBalancesInPeriod, compared(&CashFlowTotals::openingBalancesInPeriod)),
                    .note = bilingual("not a movement: shown apart", "ليست حركة: تظهر منفصلة")});
    rows.push_back({.cells = cells(endWords(), flow.totals.moneyAtEnd, compared(&CashFlowTotals::moneyAtEnd)),
                    .key = QStringLiteral("cf-end"),
                    .total = true});
    // columns and rows are moved into the table here, so nothing may be added to them after this
    // point.
    auto* table = new ReportTable(
        {.columns = std::move(columns),
         .rows = std::move(rows),
         .notes = {basisWords(flow.basis,
                              QStringLiteral("الطريقة المباشرة: كل حركة أموال (الأدراج والعهدة والبنوك؛ المدفوعات في الطريق ليست "
                                             "أموالًا بعد) تظهر على سطر التدفق النقدي للحسابات الأخرى في نفس القيد. التحويلات بين "
                                             "حسابات الأموال لا تضيف شيئًا. الأرصدة الافتتاحية ليست حركة."))}});
    table->setObjectName(QStringLiteral("cf-table"));
    return reportColumn(
        {table, booksCheck(scope_, text(flow.totals.checkDifference),
                           basisWords(flow.totals.checkBasis,
                                      QStringLiteral("الأموال في النهاية − الأموال في البداية − صافي التغير − الأرصدة الافتتاحية في "
                                                     "الفترة؛ 0 يعني أن كل حركة أموال على سطر")),
                           bilingual("Every money movement is on a line", "كل حركة أموال على سطر"))});
}

// Leaves out headings, notes, the comparison, the money at start and the opening balances. Without
// those last two the net change alone does not lead to the money at end.
ReportBody::SlipRows CashFlowScreen::slip(const CashFlow& flow) const {
    ReportBody::SlipRows rows;
    for (const CashFlowSection& section : flow.sections) {
        for (const CashFlowLine& line : section.lines) rows.emplace_back(cashFlowWords(line.key, line.label), cash(line.amount));
    }
    rows.emplace_back(netWords(), cash(flow.totals.netChange));
    rows.emplace_back(endWords(), cash(flow.totals.moneyAtEnd));
    return rows;
}

}  // namespace tovera::accounting
