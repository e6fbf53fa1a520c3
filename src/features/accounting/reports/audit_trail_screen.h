#pragma once

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct AuditPage;
struct AuditRow;
}  // namespace tovera

namespace tovera::accounting {

// The words of one change: up to three known fields whose values differ,
// "label: before → after" (the arrow "←" in Arabic), joined by " · ".
QString auditChange(const Json& before, const Json& after, bool arabic);

// "audit": every change in the books, newest first, 50 a page, narrowed to
// a period, one person and one kind of record; nothing in it can change.
class AuditTrailScreen : public FilteredReport {
public:
    AuditTrailScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    static constexpr int pageSize = 50;

private:
    ReportFilters filters() override;
    void picked() override;
    void learnPeople(const AuditPage& page);
    QWidget* content(const AuditPage& page);
    ReportBody::SlipRows slip(const AuditPage& page) const;
    QString document(const AuditRow& row) const;

    std::optional<std::string> person_;
    std::optional<std::string> kind_;
    int page_ = 1;
    // Identifier and name, in the order first seen; never shrinks.
    std::vector<std::pair<std::string, std::string>> people_;
};

}  // namespace tovera::accounting
