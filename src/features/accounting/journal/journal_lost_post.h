#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/journal/journal_api.h"

namespace tovera {

// A manual post as it went out, frozen with its request id.
struct SentManualEntry {
    std::string requestId;
    std::string date;
    std::string narration;
    std::vector<ManualLine> lines;
    // The name each line's branch goes by in the journal; none for all
    // branches, or where the name is not known.
    std::vector<std::optional<std::string>> branchNames;
    // The ids of the rows of its day alike by date, description and total
    // before it went out: none of them is this post's entry.
    std::vector<std::string> alikeBefore;

    // The same date, description and lines, whatever the request id or the rows before it.
    bool sameEntryAs(const SentManualEntry& other) const;
};

// What one row of the post's day says before its lines are read.
enum class RowVerdict { thisPost, notThisPost, readItsLines };

// A row that echoes a request id is judged by it alone; any other must have
// the post's date, description and debit total to be read further.
RowVerdict judgeRow(const EchoedEntry& row, const SentManualEntry& sent);
// The entry holds the lines sent, in order: the same accounts, amounts,
// notes and branches, and no other line.
bool sameLines(const JournalEntry& entry, const SentManualEntry& sent);

// The ids of the rows of the post's day that its entry could be taken for,
// read before the post goes out. Failures pass on.
QCoro::Task<std::vector<std::string>> rowsAlikeBefore(CloudJournalApi api, SentManualEntry sent);

// The entry the journal holds for a post whose reply was lost: the row that
// echoes its request id, else the one entry of that day exactly like it that
// was not there before the post. None when no row is surely it: none fits,
// only rows from before fit, or two fit alike. Failures pass on.
QCoro::Task<std::optional<JournalEntrySummary>> entryPostedFor(CloudJournalApi api, SentManualEntry sent);

}  // namespace tovera
