#pragma once

#include <QString>

#include <string>
#include <vector>

#include "features/recall/main_recall_activity_record.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

// The filters of the recall activity, in the order the toolbar shows them.
enum class RecallFilter { all, applied, pending, failed };

struct RecallFilterChoice {
    RecallFilter filter;
    QString key;
    Words words;
};
const std::vector<RecallFilterChoice>& recallFilters();

// The filter a record falls under: failed (the server's FAILED or an
// unfinished technical action), applied, or pending.
RecallFilter recallBucket(const MainRecallActivityRecord& record);
bool recallShows(const MainRecallActivityRecord& record, RecallFilter filter);
// The records the filter shows, newest request first; those that do not say when come last, and
// records of one moment keep their order.
std::vector<const MainRecallActivityRecord*> recallsShown(const std::vector<MainRecallActivityRecord>& records,
                                                          RecallFilter filter);
// An unfinished technical action of the record.
bool recallHasUnconfirmed(const MainRecallActivityRecord& record);

struct RecallChip {
    Words words;
    TvTone tone;
};
// The words of a server state or an outcome.
RecallChip recallStateWord(const std::string& value);
// The list's chip: applied and synced or waiting to sync, else the server state's word.
RecallChip recallStateChip(const MainRecallActivityRecord& record);
// The top of the detail panel: "Failed · try again" for a FAILED delivery, else the state chip.
RecallChip recallDetailChip(const MainRecallActivityRecord& record);
// "What Main found" in the detail panel: "Not applied yet" without an outcome.
RecallChip recallFoundChip(const MainRecallActivityRecord& record);
RecallChip recallSyncChip(const MainRecallActivityRecord& record);

// "What Main found" in the list: "—" without an outcome.
Words recallFound(const MainRecallActivityRecord& record);
// The trimmed name in the language; "Recall" without one.
QString recallMedicine(const MainRecallActivityRecord& record, bool arabic);
// The batch number, "No batch number", or "—".
Words recallBatch(const MainRecallActivityRecord& record);
// One line of "Earlier tries".
Words recallHistoryLine(const RecallTechnicalEvidence& entry);

}  // namespace tovera
