/*
 * Draws what each insurance company was claimed, paid, withheld and rejected for the claims of a
 * period, with what is still open and when it is expected. The filters give the query; each answer
 * is parsed into a report, which first refreshes the list of companies for the picker and then
 * goes to the drawing and slip steps. The period, the picked company and the learned companies are
 * state that the filters read, so a change to one of them is followed by a refilter. Phone and
 * wide layouts come from one table builder, and the money shown is the answer's own, with no sums
 * made here.
 */
#include "features/accounting/reports/insurance_claims_screen.h"

#include <QTimer>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/reports/receivables_parts.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/receivables.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

constexpr auto bilingual = reportWords;

// Runs the raw amount through text() and accountingAmount(), for use inside running words; the
// table's cells go through cash() instead.
QString sentence(const std::string& amount) { return accountingAmount(text(amount)); }

// Joins the amounts in a fixed order, claimed, received, withheld, rejected, so that a " − "
// separator reads as a subtraction. The phone total passes false for `withClaimed` because it
// writes the claimed amount itself, ahead of its own separator.
QString sumsLine(const ClaimSums& sums, const QString& separator, bool withClaimed) {
    const bool arabic = ToveraLanguage::isArabic();
    QStringList parts;
    if (withClaimed) parts << (arabic ? QStringLiteral("المطالب به ") : QStringLiteral("Claimed ")) + sentence(sums.claimed);
    parts << (arabic ? QStringLiteral("المستلم ") : QStringLiteral("received ")) + sentence(sums.received)
          << (arabic ? QStringLiteral("المخصوم ") : QStringLiteral("withheld ")) + sentence(sums.withheld)
          << (arabic ? QStringLiteral("المرفوض ") : QStringLiteral("rejected ")) + sentence(sums.rejected);
    return parts.join(separator);
}

}  // namespace

// The first case that holds wins: a claim not sent hides a day that may be set too, and a day goes
// before the server's word. The dash is left for a company with none of them.
QString expectedWords(const ClaimsReportCompany& company, bool oneLine) {
    QString words = company.notSent()         ? bilingual("Not sent", "لم تُرسل")
                    : company.expectedBy      ? shortDay(text(*company.expectedBy))
                    : company.expected        ? serverText(text(*company.expected))
                                              : QStringLiteral("—");
    if (oneLine) {
        // Only a real day gets the "Expected by" lead, since "Not sent" or the server's word would
        // not read after it. With a day D and a claim C, one line gives "Expected by D · C", while
        // the table cell gives D with C on a second line under its own column heading.
        if (!company.notSent() && company.expectedBy) words = bilingual("Expected by ", "متوقع بحلول ") + words;
        if (company.expectedClaim) words += QStringLiteral(" · ") + text(*company.expectedClaim);
    } else if (company.expectedClaim) {
        words += u'\n' + text(*company.expectedClaim);
    }
    return words;
}

InsuranceClaimsScreen::InsuranceClaimsScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // Set before start(), so that the first filters and query already cover the last three months.
    period_ = ReportPeriod::lastThreeMonths(today_);
    FilteredReport::start({.reportKey = QStringLiteral("insurance-claims"),
                           .title = bilingual("Insurance claims", "مطالبات التأمين"),
                           .coversEveryBranch = true},
                          [this](const Json& answer) {
                              // The companies are read from the report before it is moved into the
                              // std::any; the other order would leave learnCompanies() a
                              // moved-from report. The any_casts below must name this same type,
                              // or they throw std::bad_any_cast.
                              InsuranceClaimsReport report = InsuranceClaimsReport::fromJson(answer);
                              learnCompanies(report);
                              return std::any(std::move(report));
                          },
                          [this](const std::any& value) { return content(std::any_cast<const InsuranceClaimsReport&>(value)); },
                          [this](const std::any& value) { return slip(std::any_cast<const InsuranceClaimsReport&>(value)); });
}

QString InsuranceClaimsScreen::made(const ReportPeriod& period) const {
    return bilingual("Claims made ", "مطالبات ") + period.label();
}

// Keeps the picker's companies in step with the answer. The comparison is by size and membership,
// so the same companies in another order count as unchanged, while a changed name under an old id
// counts as new.
void InsuranceClaimsScreen::learnCompanies(const InsuranceClaimsReport& report) {
    std::vector<std::pair<std::string, std::string>> answered;
    for (const ClaimsCompanyChoice& company : report.companies) answered.emplace_back(company.id, company.name);
    const bool same = answered.size() == companies_.size() &&
                      std::ranges::all_of(answered, [this](const auto& pair) { return std::ranges::find(companies_, pair) != companies_.end(); });
    // This return also stops a loop: the refilter below can bring another answer through here, and
    // an equal list must end it.
    if (same) return;
    // Once the answer is drawn, so that the picker lists the answer's companies.
    QTimer::singleShot(0, this, [this, answered] {
        companies_ = answered;
        refilter();
    });
}

// Builds the pickers anew from the current state on each call, which is how a list learned from an
// answer reaches the company picker. Both callbacks store the choice before refilter(), so that
// the new query carries it.
ReportFilters InsuranceClaimsScreen::filters() {
    PickField<ReportPeriod>::Choices periods;
    for (const ReportPeriod& choice : periodChoices(today_, booksStart(scope_), period_)) periods.emplace_back(choice, made(choice));
    auto* period = new PickField<ReportPeriod>(period_, std::move(periods),
                                               [this](const ReportPeriod& picked) {
                                                   period_ = picked;
                                                   refilter();
                                               },
                                               QStringLiteral("report-period"));
    // The empty choice stands for no company filter and comes first. Until an answer has been
    // learned it is the only choice.
    PickField<std::optional<std::string>>::Choices choices{{std::nullopt, bilingual("All companies", "كل الشركات")}};
    for (const auto& [id, name] : companies_) choices.emplace_back(id, text(name));
    auto* company = new PickField<std::optional<std::string>>(companyId_, std::move(choices),
                                                              [this](const std::optional<std::string>& id) {
                                                                  companyId_ = id;
                                                                  refilter();
                                                              },
                                                              QStringLiteral("report-company"));
    return {.pickers = {sized(period, 300), sized(company, 240)},
            .query = cleanQuery({{"from", period_.from.toStdString()}, {"to", period_.to.toStdString()}, {"companyId", companyId_}}),
            .subtitle = bilingual("Claimed, received, withheld, rejected and open, per company",
                                  "المطالب به والمستلم والمخصوم والمرفوض والمتبقي لكل شركة"),
            .fileName = reportFileName(QStringLiteral("Insurance claims"), period_.from, period_.to)};
}

// Builds either layout from the same report: the phone one has two columns and puts the other
// amounts in a note under each company, the wide one gives each amount a column. The row keys are
// the same in both.
QWidget* InsuranceClaimsScreen::table(const InsuranceClaimsReport& report, bool phone) const {
    const QString heading = made(period_);
    std::vector<RCol> columns;
    std::vector<RRow> rows;
    // The order here must follow the five money columns of the wide layout, Claimed to Still open,
    // as cells meet columns by position.
    const auto sums = [this](const ClaimSums& of) {
        return std::vector<QString>{cash(of.claimed), cash(of.received), cash(of.withheld), cash(of.rejected), cash(of.open)};
    };
    if (phone) {
        columns = {{bilingual("Company", "الشركة"), 150}, {bilingual("Still open", "المتبقي"), 150, true}};
        for (const ClaimsReportCompany& company : report.rows) {
            RRow row{.cells = {text(company.name), cash(company.sums.open)},
                     .key = QStringLiteral("ic-row-") + text(company.companyId),
                     .note = sumsLine(company.sums, QStringLiteral(" · "), true)};
            if (company.expected || company.expectedClaim) {
                row.chip = std::pair{expectedWords(company, true), company.notSent() ? TvTone::warn : TvTone::info};
            }
            rows.push_back(std::move(row));
        }
        // The note spells out how the open total comes about. With 100 claimed, 60 received, 5
        // withheld and 10 rejected it reads "claimed 100 − received 60 − withheld 5 − rejected 10"
        // after the period; the open amount in the cell is the answer's figure, not worked out
        // here.
        rows.push_back({.cells = {bilingual("Total still open", "إجمالي المتبقي"), cash(report.totals.open)},
                        .key = QStringLiteral("ic-total"),
                        .total = true,
                        .note = heading + QStringLiteral(" · ") +
                                bilingual("claimed ", "المطالب به ") + sentence(report.totals.claimed) + QStringLiteral(" − ") +
                                sumsLine(report.totals, QStringLiteral(" − "), false)});
    } else {
        columns = {{bilingual("Company", "الشركة"), 280},         {bilingual("Claimed", "المطالب به"), 160, true},
                   {bilingual("Received", "المستلم"), 160, true}, {bilingual("Withheld", "المخصوم"), 130, true},
                   {bilingual("Rejected", "المرفوض"), 130, true}, {bilingual("Still open", "المتبقي"), 160, true},
                   {bilingual("Expected by", "متوقع بحلول"), 170, true}};
        for (const ClaimsReportCompany& company : report.rows) {
            std::vector<QString> cells{text(company.name)};
            // The loop keeps the vector returned by sums() alive until it ends, so its strings can
            // be moved out one by one.
            for (QString& cell : sums(company.sums)) cells.push_back(std::move(cell));
            cells.push_back(expectedWords(company));
            rows.push_back({.cells = std::move(cells), .key = QStringLiteral("ic-row-") + text(company.companyId)});
        }
        std::vector<QString> cells{bilingual("Total", "الإجمالي")};
        for (QString& cell : sums(report.totals)) cells.push_back(std::move(cell));
        // A total has no expected day; the blank cell brings the row to seven cells, one for each
        // column.
        cells.push_back(QString());
        // In English the heading's first letter is lowered for use as a note, so "Claims made …"
        // becomes "claims made …". The Arabic heading is used as it stands.
        const QString note = heading.isEmpty() ? QString() : heading.left(1).toLower() + heading.mid(1);
        rows.push_back({.cells = std::move(cells),
                        .key = QStringLiteral("ic-total"),
                        .total = true,
                        .note = ToveraLanguage::isArabic() ? heading : note});
    }
    std::vector<QString> notes;
    if (!ToveraLanguage::isArabic()) {
        // In English the notes are the server's own lines, and an empty one is skipped. The Arabic
        // branch writes its own wording instead of showing those lines.
        for (const std::string* basis : {&report.openBasis, &report.expectedBasis, &report.claimsBasis}) {
            if (!basis->empty()) notes.push_back(serverLine(*basis));
        }
    } else {
        QString scope = QStringLiteral("كل الشركات");
        if (report.companyId) {
            // The name is looked up in the answer's own companies, not in the picker's list, which
            // may still be the earlier one. An id that is not among them gives the words for "one
            // company".
            const auto named = std::ranges::find(report.companies, *report.companyId, &ClaimsCompanyChoice::id);
            scope = (named != report.companies.end() ? text(named->name) : QStringLiteral("شركة واحدة")) + QStringLiteral(" فقط");
        }
        notes = {QStringLiteral("المتبقي = المطالب به − المستلم − المخصوم − المرفوض (السطور المرفوضة وما شطبه إغلاق المطالبة)."),
                 QStringLiteral("المتوقع بحلول = تاريخ إرسال المطالبة + أيام السداد للشركة، لأقدم مطالبة ما زال فيها متبقٍ؛ المطالبة غير "
                                "المُرسلة بلا تاريخ (لم تُرسل)؛ والشركة بلا أيام سداد بلا تاريخ."),
                 QStringLiteral("مطالبات الشهور من ") + formatMonthYear(text(report.from), true) + QStringLiteral(" إلى ") +
                     formatMonthYear(text(report.to), true) + QStringLiteral("، ") + scope +
                     QStringLiteral("، مع كل سداد ورفض سُجّل عليها حتى الآن.")};
    }
    auto* shown = new ReportTable({.columns = std::move(columns), .rows = std::move(rows), .notes = std::move(notes), .chipBelow = phone});
    shown->setObjectName(QStringLiteral("ic-table"));
    return shown;
}

QWidget* InsuranceClaimsScreen::content(const InsuranceClaimsReport& report) {
    // The report is captured by copy, so the builder does not depend on the caller's reference if
    // it is run again later.
    return phoneSwitch([this, report](bool phone) { return table(report, phone); });
}

// Gives the open amount per company, then the answer's open total as the last row.
ReportBody::SlipRows InsuranceClaimsScreen::slip(const InsuranceClaimsReport& report) const {
    ReportBody::SlipRows rows;
    for (const ClaimsReportCompany& company : report.rows) rows.emplace_back(text(company.name), cash(company.sums.open));
    rows.emplace_back(bilingual("Still open", "المتبقي"), cash(report.totals.open));
    return rows;
}

}  // namespace tovera::accounting
