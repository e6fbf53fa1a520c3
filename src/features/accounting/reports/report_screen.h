#pragma once

#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/reports/report_body.h"
#include "features/accounting/reports/report_filters.h"

namespace tovera::accounting {

// What a report's filters make: the toolbar's pickers, the query and the heading.
struct ReportFilters {
    std::vector<QWidget*> pickers;
    AccountingQuery query;
    QString subtitle;
    QString fileName;
};

// A report page: the filters it keeps over the ReportBody they make. A
// screen sets its first filters, then calls `start`; every pick changes a
// filter and makes the body's filters anew, which reads the report again when
// the query changed.
class FilteredReport : public QWidget {
public:
    const AccountingScope& scope() const noexcept { return scope_; }
    // The report of an answer as the page shows it, decoded and laid out
    // without a read (the speed benchmarks draw it).
    QWidget* drawn(const Json& answer) const;

protected:
    struct Frame {
        QString reportKey;
        QString title;
        bool coversEveryBranch = false;
        // For a report made of several reads, in place of the one read and its decoding.
        std::function<QCoro::Task<std::any>(CloudReportsApi api)> load;
    };

    FilteredReport(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    virtual ReportFilters filters() = 0;
    void start(Frame frame, std::function<std::any(const Json&)> decode, std::function<QWidget*(const std::any&)> body,
               std::function<ReportBody::SlipRows(const std::any&)> slipRows);
    void refilter();
    // What a pick of the common filters does after setting its value.
    virtual void picked() { refilter(); }
    void go(const QString& route) const;

    // The common filters: the period (a picked period moves a chosen
    // comparison to the month before it), the comparison, the branch and the day.
    QWidget* periodPicker();
    QWidget* comparePicker();
    QWidget* branchPicker();
    QWidget* asOfPicker();
    // A choice among the given texts, kept in `value` (a member of the screen).
    QWidget* textPicker(QString& value, std::vector<std::pair<QString, QString>> choices, const QString& key, int width);
    QString branchWords() const;

    // Money of a wire amount with the workspace currency.
    QString cash(const std::string& amount) const;
    // Money, or "—" without an amount.
    QString cashOrDash(const std::optional<std::string>& amount) const;

    AccountingScope scope_;
    AccountingLinks links_;
    QString today_;
    ReportPeriod period_;
    std::optional<ReportPeriod> compare_;
    std::optional<std::string> branchId_;
    QString asOf_;
    ReportBody* body_ = nullptr;

private:
    std::function<std::any(const Json&)> decode_;
    std::function<QWidget*(const std::any&)> draw_;
};

// A FilteredReport over one record decoded from the answer.
template <class T>
class RecordReport : public FilteredReport {
protected:
    using FilteredReport::FilteredReport;

    virtual QWidget* content(const T& report) = 0;
    virtual ReportBody::SlipRows slip(const T& report) const = 0;

    void start(Frame frame) {
        FilteredReport::start(
            std::move(frame), [](const Json& answer) { return std::any(T::fromJson(answer)); },
            [this](const std::any& value) { return content(std::any_cast<const T&>(value)); },
            [this](const std::any& value) { return slip(std::any_cast<const T&>(value)); });
    }
};

QString text(const std::string& value);
// The English or the Arabic words, as the language in force picks.
QString reportWords(const char* english, const char* arabic);
// The Arabic name on an Arabic page when it is there and not empty, else the name.
QString localName(const std::string& name, const std::optional<std::string>& nameAr);
// The server's English explanation, or on an Arabic page the fixed Arabic one.
QString basisWords(const std::string& english, const QString& arabic);
// A day inside an Arabic sentence: its Arabic words, isolated.
QString arabicDay(const std::string& day);
// An amount inside a sentence: two decimals without the currency, isolated.
QString sentenceAmount(const std::string& amount);
// A column of `blocks` one under the other, with nothing around it.
QWidget* reportColumn(const std::vector<QWidget*>& blocks);
// "Line" / "البند": the first column of the statements.
QString lineWords();

}  // namespace tovera::accounting
