/*
 * Finds out whether a manual entry that was sent is among those the service holds for its day.
 * rowsOfDay() reads that day page by page and judgeRow() sorts the rows: an echoed request id
 * settles the matter, while a row without one can only be a candidate. entryPostedFor() then reads
 * the candidates' lines and compares them through sameLines(). It names an entry only on an echoed
 * id or a single match.
 */
#include "features/accounting/journal/journal_lost_post.h"

#include <algorithm>

#include "protocol/accounting/withholding.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// A missing amount counts as zero, so a line without a credit equals one whose credit is zero.
BigInteger units(const std::optional<std::string>& amount) { return amount ? amountUnits(*amount) : BigInteger(0); }

// The view points into the memo passed in, which must outlive it. A missing memo compares equal to
// an empty one.
std::string_view trimmedMemo(const std::optional<std::string>& memo) { return memo ? trimWhiteSpace(*memo) : std::string_view(); }

bool sameBranch(const JournalLine& got, const ManualLine& sent, const std::optional<std::string>& name) {
    // A line sent without a branch matches only a line that has no branch name. If a branch was
    // sent but its name is not known, any named branch is accepted.
    if (!sent.branchId) return !got.branchName || got.branchName->empty();
    return name ? got.branchName == name : got.branchName.has_value();
}

// The rows of a post's day: the one that echoes its request id, else those
// alike by date, description and total.
struct DayRows {
    std::optional<JournalEntrySummary> echoed;
    std::vector<JournalEntrySummary> alike;
};

// Both parameters are taken by value because the coroutine suspends between pages and a caller's
// objects might not last that long.
QCoro::Task<DayRows> rowsOfDay(CloudJournalApi api, SentManualEntry sent) {
    DayRows rows;
    for (int page = 1;; ++page) {
        QCoro::Task<ManualDayPage> reading = api.manualEntriesOn(sent.date, page);
        const ManualDayPage day = co_await std::move(reading);
        for (const EchoedEntry& row : day.items) {
            const RowVerdict verdict = judgeRow(row, sent);
            if (verdict == RowVerdict::thisPost) {
                rows.echoed = row.summary;
                co_return rows;
            }
            if (verdict == RowVerdict::readItsLines) rows.alike.push_back(row.summary);
        }
        // With 120 rows and pages of 50, page 3 ends the loop since 150 >= 120. An empty page ends
        // it too, so a total larger than the rows delivered cannot keep it going.
        if (day.items.empty() || static_cast<std::int64_t>(page) * CloudJournalApi::pageSize >= day.total) break;
    }
    co_return rows;
}

}  // namespace

// Compares date, description and lines in order, but not the request id, so the same entry sent
// under two ids is still the same.
bool SentManualEntry::sameEntryAs(const SentManualEntry& other) const {
    if (date != other.date || narration != other.narration || lines.size() != other.lines.size()) return false;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].toJson() != other.lines[at].toJson()) return false;
    }
    return true;
}

RowVerdict judgeRow(const EchoedEntry& row, const SentManualEntry& sent) {
    // When the row carries a request id, that alone decides; likeness in date or amount is not
    // considered.
    if (row.requestId) return *row.requestId == sent.requestId ? RowVerdict::thisPost : RowVerdict::notThisPost;
    const JournalEntrySummary& summary = row.summary;
    if (summary.entryDate != sent.date || summary.sourceType != "MANUAL" || summary.narration.value_or("") != sent.narration) {
        return RowVerdict::notThisPost;
    }
    BigInteger debits = 0;
    // The row has only a total, so equal debits make it a candidate and not yet a match.
    for (const ManualLine& line : sent.lines) debits += units(line.debit);
    return amountUnits(summary.totalDebit) == debits ? RowVerdict::readItsLines : RowVerdict::notThisPost;
}

bool sameLines(const JournalEntry& entry, const SentManualEntry& sent) {
    if (entry.lines.size() != sent.lines.size()) return false;
    std::vector<const JournalLine*> lines;
    for (const JournalLine& line : entry.lines) lines.push_back(&line);
    // Sent lines are compared by position, so the entry's lines are first put in line number
    // order. Sorting pointers leaves the entry itself untouched.
    std::ranges::stable_sort(lines, {}, &JournalLine::lineNo);
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const JournalLine& got = *lines[at];
        const ManualLine& line = sent.lines[at];
        // branchNames may be shorter than the lines; a place past its end counts as a name not
        // known.
        const std::optional<std::string> name = at < sent.branchNames.size() ? sent.branchNames[at] : std::nullopt;
        if (got.accountCode != line.accountCode || units(got.debit) != units(line.debit) || units(got.credit) != units(line.credit) ||
            trimmedMemo(got.memo) != trimWhiteSpace(line.memo) || !sameBranch(got, line, name)) {
            return false;
        }
    }
    return true;
}

// Gives the ids of rows that look like this entry, in the form alikeBefore takes, so that
// entryPostedFor() can pass over them.
QCoro::Task<std::vector<std::string>> rowsAlikeBefore(CloudJournalApi api, SentManualEntry sent) {
    QCoro::Task<DayRows> reading = rowsOfDay(std::move(api), std::move(sent));
    const DayRows day = co_await std::move(reading);
    std::vector<std::string> ids;
    for (const JournalEntrySummary& row : day.alike) ids.push_back(row.id);
    co_return ids;
}

QCoro::Task<std::optional<JournalEntrySummary>> entryPostedFor(CloudJournalApi api, SentManualEntry sent) {
    QCoro::Task<DayRows> reading = rowsOfDay(api, sent);
    const DayRows day = co_await std::move(reading);
    // An echoed id needs no reading of lines, so the candidates are skipped.
    if (day.echoed) co_return day.echoed;
    std::optional<JournalEntrySummary> found;
    for (const JournalEntrySummary& row : day.alike) {
        // A row already listed in alikeBefore is not taken for this post, however well it matches,
        // and its lines are not requested.
        if (std::ranges::find(sent.alikeBefore, row.id) != sent.alikeBefore.end()) continue;
        QCoro::Task<JournalEntry> lines = api.entry(row.id);
        const JournalEntry entry = co_await std::move(lines);
        if (!sameLines(entry, sent)) continue;
        // Two entries alike: which of them, if either, this post made is not known.
        if (found) co_return std::nullopt;
        found = row;
    }
    co_return found;
}

}  // namespace tovera
