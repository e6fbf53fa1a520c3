/*
 * Holds the filters, page number and latest answer of the journal list, and emits changed() when
 * listeners should redraw. The filter setters go through filtered(), which returns to page 1 and
 * drops the loaded page; previous() and next() change the page number and keep it. All of them end
 * in load(), which reads the current filters when it is called. Loads may overlap, and a
 * generation number decides whose answer counts.
 */
#include "features/accounting/journal/journal_list_controller.h"

#include <QPointer>

#include "features/accounting/journal/journal_api.h"
#include "features/accounting/journal/journal_parts.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

JournalListController::JournalListController(const AccountingScope& scope, std::string today, QObject* parent)
    : QObject(parent), scope_(scope), today_(std::move(today)), month_(today_.substr(0, 8) + "01") {}

std::string JournalListController::monthLast() const { return monthEnd(month_); }

void JournalListController::start() {
    if (started_) return;
    started_ = true;
    static_cast<void>(load());
}

QCoro::Task<void> JournalListController::load() {
    QPointer<JournalListController> self(this);
    // Numbers this load. If load 1 is waiting when a filter starts load 2, generation_ is 2 when
    // the first answer comes, so it is dropped, and so is a late failure.
    const int generation = ++generation_;
    if (failure_) {
        failure_.reset();
        emit changed();
    }
    const CloudJournalApi api = journalApiOf(scope_);
    try {
        QCoro::Task<JournalPage> reading =
            api.journal(month_, monthLast(), scope_.workspace().branchId(), kind_, page_);
        JournalPage answer = co_await std::move(reading);
        if (!self || generation != generation_) co_return;
        loaded_ = std::move(answer);
    } catch (const AccountingFailure& failed) {
        if (!self || generation != generation_) co_return;
        failure_ = failed;
    }
    emit changed();
}

// The page is reset and the old answer dropped before changed() is emitted, so listeners do not
// see entries of the old filter under the new one.
void JournalListController::filtered() {
    page_ = 1;
    loaded_.reset();
    emit changed();
    static_cast<void>(load());
}

void JournalListController::pickMonth(std::string month) {
    month_ = std::move(month);
    filtered();
}

void JournalListController::pickBranch(std::optional<std::string> branchId) {
    // The branch is kept by the workspace, not by this class; load() and explanation() read it
    // from there.
    scope_.workspace().setBranchId(std::move(branchId));
    filtered();
}

void JournalListController::pickKind(std::optional<std::string> kind) {
    kind_ = std::move(kind);
    filtered();
}

void JournalListController::previous() {
    // Keeps page_ from falling below 1.
    if (!hasPrevious()) return;
    --page_;
    static_cast<void>(load());
}

void JournalListController::next() {
    if (!hasNext()) return;
    ++page_;
    static_cast<void>(load());
}

// With 120 entries and pages of 50, page 2 ends at 100 and there is more; page 3 ends at 120 and
// there is not. False while nothing is loaded.
bool JournalListController::hasNext() const { return loaded_ && range().second < loaded_->total; }

std::pair<std::int64_t, std::int64_t> JournalListController::range() const {
    if (!loaded_ || loaded_->total == 0) return {0, 0};
    // Places count from 1: page 3 starts at 2 × 50 + 1 = 101, and its 20 entries end at 101 + 20 -
    // 1 = 120. The end comes from the items received, so a short last page is counted correctly.
    const std::int64_t first = static_cast<std::int64_t>(page_ - 1) * CloudJournalApi::pageSize + 1;
    return {first, first + static_cast<std::int64_t>(loaded_->items.size()) - 1};
}

QString JournalListController::countLine() const {
    const std::int64_t total = loaded_ ? loaded_->total : 0;
    const QString month = formatMonthYear(QString::fromStdString(month_), ToveraLanguage::isArabic());
    QString english = (total == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(total)) +
                      QStringLiteral(" in ") + month;
    QString arabic = (total == 1 ? QStringLiteral("قيد واحد") : QStringLiteral("%1 قيود").arg(total)) +
                     QStringLiteral(" في ") + month;
    // The span is added only when the month has more entries than this page holds; a month that
    // fits on one page shows just its count.
    if (loaded_ && total > static_cast<std::int64_t>(loaded_->items.size())) {
        const auto [first, last] = range();
        const QString shown = QStringLiteral("%1–%2").arg(first).arg(last);
        english += QStringLiteral(" · showing ") + shown;
        arabic += QStringLiteral(" · المعروض ") + shown;
    }
    return ToveraLanguage::tr(english, arabic);
}

QString JournalListController::explanation() const {
    const QString from = QString::fromStdString(month_);
    const QString to = QString::fromStdString(monthLast());
    // With a branch chosen, the text says the amount covers that branch's debits only.
    const bool branch = scope_.workspace().branchId().has_value();
    return ToveraLanguage::tr(
        QStringLiteral("Dated %1 to %2, newest first. Amount = the entry's debits")
                .arg(formatBusinessDate(from, false), formatBusinessDate(to, false)) +
            (branch ? QStringLiteral(" on the chosen branch") : QString()) +
            QStringLiteral(". Sales post one entry per branch when the day closes (new-day)."),
        QStringLiteral("بتاريخ %1 إلى %2، الأحدث أولًا. المبلغ = مدين القيد")
                .arg(formatBusinessDate(from, true), formatBusinessDate(to, true)) +
            (branch ? QStringLiteral(" على الفرع المختار") : QString()) +
            QStringLiteral(". تُرحَّل المبيعات بقيد واحد لكل فرع عند إغلاق اليوم (اليوم الجديد)."));
}

}  // namespace tovera
