/*
 * Draws the income statement as a table of sections with totals, a second table of margins by
 * category, and a slip with the main figures. filters() turns the period, branch, comparison and
 * column choice into one query, and the loaded statement goes to content() and slip(). The amounts
 * come ready from the statement; nothing is added up here. Tapping a line runs open(), which reads
 * the chart of accounts once, matches the line's account codes and goes to a ledger, asking first
 * when several accounts match. Its failures go through showProblem() to a text under the table,
 * and are kept in openProblem_ so that a redraw shows them again.
 */
#include "features/accounting/reports/income_statement_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include <span>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/scoped_dialog.h"
#include "features/accounting/journal/chart_tree.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/reports_api.h"
#include "protocol/accounting/financial_statements.h"
#include "protocol/accounting/ledger.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

struct KeyWords {
    const char* key;
    const char* en;
    const char* ar;
};

// Compares the text of the keys and returns nothing for one the table lacks, so that each caller
// can choose its own fallback for a key the service sends and this screen does not know.
std::optional<QString> wordsOf(std::span<const KeyWords> table, const std::string& key) {
    for (const KeyWords& words : table) {
        if (key == words.key) return ToveraLanguage::tr(QString::fromUtf8(words.en), QString::fromUtf8(words.ar));
    }
    return std::nullopt;
}

constexpr KeyWords kSections[] = {
    {"SALES", "Sales", "المبيعات"},
    {"COST_OF_SALES", "Cost of sales", "تكلفة المبيعات"},
    {"OPERATING_EXPENSES", "Operating expenses", "المصروفات التشغيلية"},
    {"CARD_FEES", "Card and wallet fees", "رسوم البطاقات والمحافظ"},
    {"OTHER_INCOME", "Other income", "إيرادات أخرى"},
    {"OTHER_EXPENSES", "Other expenses", "مصروفات أخرى"},
};

constexpr KeyWords kCategories[] = {
    {"MEDICINE", "Medicine", "دواء"},
    {"MEDICAL_DEVICE", "Medical device", "أجهزة طبية"},
    {"MEDICAL_SUPPLY", "Medical supplies", "مستلزمات طبية"},
    {"SKINCARE", "Skincare", "العناية بالبشرة"},
    {"VITAMIN", "Vitamins", "فيتامينات"},
    {"OTHER", "Other", "أخرى"},
};

constexpr auto words = reportWords;

QString totalSalesWords() { return words("Total sales", "إجمالي المبيعات"); }
QString grossProfitWords() { return words("Gross profit", "مجمل الربح"); }
QString netProfitWords() { return words("Net profit", "صافي الربح"); }

QString lineLabel(const PlLine& line) { return localName(line.label, line.labelAr); }

// An absent key gives nothing rather than zero; the caller decides what that means. For branch
// columns content() reads it as "0".
std::optional<std::string> amountOf(const AmountMap& amounts, const std::string& key) {
    for (const auto& [at, amount] : amounts) {
        if (at == key) return amount;
    }
    return std::nullopt;
}

// Reads compareFrom without testing it, so the statement must have a first day of comparison;
// content() calls this only when the statement is compared().
ReportPeriod comparedPeriod(const IncomeStatement& statement) {
    // Without a last day the column is named after the first alone.
    return {text(*statement.compareFrom), text(statement.compareTo.value_or(*statement.compareFrom))};
}

}  // namespace

QString categoryWords(const std::string& category, const std::optional<QString>& label) {
    // The built-in words win over the label given, because they exist in both languages. A label
    // is used only for an unknown category, and an unknown one without a label falls under the
    // general words for "other".
    if (std::optional<QString> known = wordsOf(kCategories, category)) return *known;
    return label.value_or(otherWords());
}

QString IncomeStatementScreen::sectionWords(const PlSection& section) {
    // For a section this table does not know, the label sent with the statement is shown as it is,
    // in either language.
    return wordsOf(kSections, section.key).value_or(text(section.label));
}

IncomeStatementScreen::IncomeStatementScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // The screen opens with the first comparison offered for its starting period. It is set before
    // start() because filters() reads it for both the query and the subtitle; front() needs at
    // least one choice to be offered.
    compare_ = compareChoices(period_).front();
    start({.reportKey = QStringLiteral("profit-and-loss"), .title = words("Income statement", "قائمة الدخل")});
}

IncomeStatementScreen::~IncomeStatementScreen() = default;

ReportFilters IncomeStatementScreen::filters() {
    // No comparison leaves this empty, and the two comparison dates in the query below are then
    // absent together, so the subtitle and the request agree.
    const QString against = compare_ ? ToveraLanguage::tr(QStringLiteral(" against "), QStringLiteral(" مقابل ")) + compare_->label()
                                     : QString();
    auto* columns = sized(boolPick(byBranch_, words("Columns: total", "الأعمدة: الإجمالي"),
                                   words("A column per branch", "عمود لكل فرع"),
                                   [this](bool byBranch) {
                                       // The choice is stored before refilter(), since filters()
                                       // reads byBranch_ to decide whether the query asks for a
                                       // column per branch.
                                       byBranch_ = byBranch;
                                       refilter();
                                   },
                                   QStringLiteral("report-columns")),
                          220);
    return {.pickers = {periodPicker(), branchPicker(), comparePicker(), columns},
            .query = cleanQuery({{"from", period_.from.toStdString()},
                                 {"to", period_.to.toStdString()},
                                 {"compareFrom", compare_ ? std::optional(compare_->from.toStdString()) : std::nullopt},
                                 {"compareTo", compare_ ? std::optional(compare_->to.toStdString()) : std::nullopt},
                                 {"branchId", branchId_},
                                 {"columns", byBranch_ ? std::optional<std::string>("branch") : std::nullopt}}),
            .subtitle = period_.label() + against + QStringLiteral(" · ") + branchWords() +
                        ToveraLanguage::tr(QStringLiteral(" · every line opens its entries"), QStringLiteral(" · كل سطر يفتح قيوده")),
            .fileName = reportFileName(QStringLiteral("Income statement"), period_.from, period_.to)};
}

QWidget* IncomeStatementScreen::content(const IncomeStatement& statement) {
    // Without branch columns in the statement this is an empty list, so the loops and the padding
    // below add nothing and no separate case is needed.
    const std::vector<BranchColumn> branches = statement.branchColumns.value_or(std::vector<BranchColumn>{});
    // Gives the number cells of a row in the order of the columns built below: the period, the
    // comparison if there is one, then each branch. With a comparison and three branches that is
    // five cells, six with the label that row() puts in front. A change to the order or number of
    // columns has to be made in both places.
    const auto figures = [&](const std::string& amount, const std::optional<std::string>& compare, const AmountMap& perBranch) {
        std::vector<QString> cells{cash(amount)};
        if (statement.compared()) cells.push_back(cashOrDash(compare));
        for (const BranchColumn& column : branches) cells.push_back(cash(amountOf(perBranch, column.key).value_or("0")));
        return cells;
    };
    const auto row = [](QString label, std::vector<QString> figures) {
        std::vector<QString> cells{std::move(label)};
        cells.insert(cells.end(), figures.begin(), figures.end());
        return cells;
    };

    std::vector<RCol> columns{{lineWords(), 360}, {period_.monthWord(), 180, true}};
    if (statement.compared()) columns.push_back({comparedPeriod(statement).monthWord(), 180, true});
    for (const BranchColumn& column : branches) {
        columns.push_back({column.noBranch() ? words("No branch (VAT, card fees)", "بدون فرع (القيمة المضافة، رسوم البطاقات)")
                                             : text(column.label),
                           170, true});
    }

    std::vector<RRow> rows;
    for (const PlSection& section : statement.sections) {
        // A section without lines gets no heading and none of the total rows below, as they are
        // added inside this same pass.
        if (section.lines.empty()) continue;
        rows.push_back({.cells = {sectionWords(section)}, .heading = true});
        for (const PlLine& line : section.lines) {
            // The tap handler copies the line, because the loop's reference belongs to a statement
            // that need not exist when the tap comes. The task is dropped on purpose: open() runs
            // on by itself and reports its own problems.
            rows.push_back({.cells = row(lineLabel(line), figures(line.amount, line.compareAmount, line.branches)),
                            .key = QStringLiteral("pl-line-") + text(line.key),
                            .onTap = [this, line] { static_cast<void>(open(line)); },
                            .indent = true});
        }
        // Total rows depend on the section's key: sales and operating expenses close with their
        // own total, the cost of sales closes with the gross profit instead, and other sections
        // end with their last line.
        if (section.key == "SALES") {
            rows.push_back({.cells = row(totalSalesWords(), figures(section.total, section.compareTotal, section.branches)),
                            .key = QStringLiteral("pl-total-sales"),
                            .total = true});
        } else if (section.key == "COST_OF_SALES") {
            std::vector<QString> cells{grossProfitWords(), cash(statement.grossProfit)};
            if (statement.compared()) cells.push_back(cashOrDash(statement.compareGrossProfit));
            // Gross profit has no figures per branch here, so the row is filled up with blank
            // cells to the width of the others. With a comparison and three branches, three cells
            // become six. Blank cells also keep it from reading as a zero profit in each branch.
            cells.resize(cells.size() + branches.size());
            // The percentage comes with the statement and is not worked out here; the note only
            // explains it. For sales of 200 and a cost of 150 the formula in the note gives (200 −
            // 150) ÷ 200, or 25%.
            const QString margin = pctText(statement.grossMarginPct ? std::optional(text(*statement.grossMarginPct)) : std::nullopt);
            const QString before =
                pctText(statement.compareGrossMarginPct ? std::optional(text(*statement.compareGrossMarginPct)) : std::nullopt);
            QString note = ToveraLanguage::tr(QStringLiteral("Margin ") + margin + QStringLiteral(" = (sales − cost of sales) ÷ sales"),
                                              QStringLiteral("الهامش ") + margin +
                                                  QStringLiteral(" = (المبيعات − تكلفة المبيعات) ÷ المبيعات"));
            if (statement.compared()) {
                note += ToveraLanguage::tr(QStringLiteral(" · ") + before + QStringLiteral(" before"),
                                           QStringLiteral(" · ") + before + QStringLiteral(" قبلها"));
            }
            rows.push_back({.cells = std::move(cells), .key = QStringLiteral("pl-gross-profit"), .total = true, .note = note});
        } else if (section.key == "OPERATING_EXPENSES") {
            rows.push_back({.cells = row(words("Total operating expenses", "إجمالي المصروفات التشغيلية"),
                                         figures(section.total, section.compareTotal, section.branches)),
                            .total = true});
        }
    }
    // Added after the loop, so the row is there even when every section is empty. Unlike gross
    // profit it has branch figures and can go through figures().
    rows.push_back({.cells = row(netProfitWords(), figures(statement.netProfit, statement.compareNetProfit, statement.netProfitBranches)),
                    .key = QStringLiteral("pl-net-profit"),
                    .total = true,
                    .note = words("Gross profit − operating expenses − card and wallet fees + other income − other expenses",
                                  "مجمل الربح − المصروفات التشغيلية − رسوم البطاقات والمحافظ + الإيرادات الأخرى − المصروفات الأخرى")});

    std::vector<QString> notes;
    if (!branches.empty()) {
        notes.push_back(words("\"No branch\" holds the lines that belong to no branch: VAT, card fees and the owner's money.",
                              "\"بدون فرع\" يضم السطور التي لا تخص فرعًا: القيمة المضافة ورسوم البطاقات وأموال المالك."));
    }
    notes.push_back(basisWords(statement.basis, QStringLiteral("قائمة الدخل: مجاميع سطور القيود المرحّلة من ") + arabicDay(statement.from) +
                                                    QStringLiteral(" إلى ") + arabicDay(statement.to) +
                                                    QStringLiteral(". المبيعات والإيرادات دائن − مدين، والتكاليف والمصروفات مدين − "
                                                                   "دائن. قيد إقفال السنة غير محسوب.")));
    auto* table = new ReportTable({.columns = std::move(columns), .rows = std::move(rows), .notes = std::move(notes)});
    table->setObjectName(QStringLiteral("pl-table"));

    // The view is made anew with each drawing, so it takes its text from openProblem_; otherwise a
    // redraw would lose a message still in force. It stays in the page while hidden, so that
    // showProblem() can fill it without a redraw.
    problemView_ = new TextView(openProblem_.value_or(QString()), {.size = 13, .color = toneRoles(TvTone::error).foreground});
    problemView_->setObjectName(QStringLiteral("pl-open-problem"));
    problemView_->setVisible(openProblem_.has_value());

    std::vector<RRow> categories;
    for (const PlCategory& category : statement.byCategory) {
        // The five cells follow the order of the columns below: category, sales, cost, margin and
        // margin percentage. The percentage may be absent, and pctText() is then given an empty
        // value.
        categories.push_back({.cells = {categoryWords(category.category, text(category.label)), cash(category.sales),
                                        cash(category.cogs), cash(category.margin),
                                        pctText(category.marginPct ? std::optional(text(*category.marginPct)) : std::nullopt)},
                              .key = QStringLiteral("pl-category-") + text(category.category)});
    }
    auto* byCategory = new ReportTable(
        {.columns = {{words("Category", "الفئة"), 260},
                     {words("Sales", "المبيعات"), 150, true},
                     {words("Cost of goods sold", "تكلفة البضاعة المباعة"), 150, true},
                     {words("Margin", "الهامش"), 150, true},
                     {words("Margin %", "نسبة الهامش"), 110, true}},
         .rows = std::move(categories),
         .title = words("By category", "حسب الفئة"),
         .notes = {words("Margin % = (sales − cost of goods sold) ÷ sales, to 0.1%.",
                         "نسبة الهامش = (المبيعات − تكلفة البضاعة المباعة) ÷ المبيعات، لأقرب 0.1%."),
                   basisWords(statement.byCategoryBasis,
                              QStringLiteral("مبيعات كل فئة ناقص تكلفة بضاعتها المباعة. مرتجعات المبيعات والخصومات سطر واحد في "
                                             "الدفاتر ولا تُقسَّم على الفئات، لذا هذه الهوامش قبلها؛ تقرير هوامش الربح يخصمها لكل "
                                             "منتج."))}});
    byCategory->setObjectName(QStringLiteral("pl-categories"));
    return reportColumn({table, problemView_, blockGap(), byCategory});
}

ReportBody::SlipRows IncomeStatementScreen::slip(const IncomeStatement& statement) const {
    ReportBody::SlipRows rows;
    for (const PlSection& section : statement.sections) {
        // The lines are listed without section headings or comparison. The two totals depend on
        // the section's key and not on its lines, so a section with no lines still gives its total
        // here, unlike in the table.
        for (const PlLine& line : section.lines) rows.emplace_back(lineLabel(line), cash(line.amount));
        if (section.key == "SALES") rows.emplace_back(totalSalesWords(), cash(section.total));
        if (section.key == "COST_OF_SALES") rows.emplace_back(grossProfitWords(), cash(statement.grossProfit));
    }
    rows.emplace_back(netProfitWords(), cash(statement.netProfit));
    return rows;
}

void IncomeStatementScreen::showProblem(const std::optional<QString>& problem) {
    // Stored before the view is tested: a problem that arrives while there is no view is then
    // shown by the next content(). An empty value both clears the text and hides the view.
    openProblem_ = problem;
    if (!problemView_) return;
    problemView_->setText(problem.value_or(QString()));
    problemView_->setVisible(problem.has_value());
}

// Takes the line by value, so the coroutine keeps its own copy across the waits. It ends in one of
// three ways: a problem text when no account matches, the ledger at once for a single match, or a
// choice between several.
QCoro::Task<void> IncomeStatementScreen::open(PlLine line) {
    QPointer<IncomeStatementScreen> self(this);
    showProblem(std::nullopt);
    // The chart is read at the first tap and kept for later ones. After a failure chart_ stays
    // empty, so the next tap tries again.
    if (!chart_) {
        try {
            QCoro::Task<std::vector<AccountNode>> reading = reportsApiOf(scope_).accounts();
            std::vector<AccountNode> chart = co_await std::move(reading);
            // The screen may have been closed during the wait; chart_ is a member and must not be
            // touched then. The handler below makes the same test before it shows the problem.
            if (!self) co_return;
            chart_ = std::move(chart);
        } catch (const AccountingFailure& failure) {
            if (self) showProblem(accountingFailureText(failure));
            co_return;
        }
    }
    // The chart is a tree, and a line's account may lie at any depth, so the nodes of all roots
    // are laid out in one list for the search. It holds pointers and is used only before the next
    // wait.
    std::vector<const AccountNode*> flat;
    for (const AccountNode& root : *chart_) {
        const std::vector<const AccountNode*> all = root.all();
        flat.insert(flat.end(), all.begin(), all.end());
    }
    std::vector<AccountNode> found;
    // Matches follow the order of the line's codes, which is also the order of the buttons later.
    // A code the chart lacks is passed over: of two codes with one in the chart, found holds one
    // account and its ledger opens without a question. The accounts are copied, as they are needed
    // while the dialog is open.
    for (const std::string& code : line.accountCodes) {
        for (const AccountNode* account : flat) {
            if (account->code == code) found.push_back(*account);
        }
    }
    if (found.empty()) {
        showProblem(words("This line has no account in the chart yet: it has no entries.",
                          "هذا السطر ليس له حساب في الدليل بعد: لا قيود له."));
        co_return;
    }
    if (found.size() == 1) {
        go(ledgerPath(found.front()));
        co_return;
    }
    std::function<QDialog*(const AccountingScope&, std::function<void(AccountNode)>)> build =
        [found](const AccountingScope&, std::function<void(AccountNode)> close) -> QDialog* {
        auto* options = new QWidget;
        auto* column = new QVBoxLayout(options);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        for (const AccountNode& account : found) {
            auto* option = new TvButton(tvButton(TvButtonKind::secondary),
                                        text(account.code) + u' ' + localName(account.name, account.nameAr));
            option->setObjectName(QStringLiteral("pl-account-") + text(account.code));
            // Each button answers the dialog with its own account. The button is also the
            // connection's context, so the connection ends with it.
            QObject::connect(option, &QPushButton::clicked, option, [close, account] { close(account); });
            column->addWidget(option);
        }
        auto* dialog = new TvFormDialog({.title = words("Open the entries of", "افتح قيود"), .submitLabel = QString()}, options);
        // Choosing an account is the answer, so there is nothing to submit and the form's button
        // is hidden.
        dialog->submitButton()->hide();
        return dialog;
    };
    QCoro::Task<std::optional<AccountNode>> choosing = showScopedDialog<AccountNode>(this, scope_, std::move(build));
    const std::optional<AccountNode> chosen = co_await std::move(choosing);
    // A dialog closed without a choice gives no account and leaves the user on the statement; the
    // screen itself may also have gone during the wait.
    if (self && chosen) go(ledgerPath(*chosen));
}

}  // namespace tovera::accounting
