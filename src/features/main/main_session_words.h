#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/medical/medical_store.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/core/business_days.h"
#include "ui/design/tv_tone.h"

namespace tovera {

struct MainRuntimeSnapshot;
class RemoteRequiredWork;

// A text the Main session page shows with the tone it is shown in, if any.
struct TonedWords {
    QString text;
    std::optional<TvTone> tone;
};

// Whether a required work item keeps the Main from selling.
using BlocksSales = std::function<bool(const RemoteRequiredWork&)>;

// "Starting stock count", "Full Count", "Cycle Count", else "Count".
QString countTypeWords(const std::string& type);
// The words of a count status; "in progress" for a status without words.
QString countStatusWords(const std::string& status);

// The pending uploads and the unresolved required work together.
long long changesWaiting(const MainRuntimeSnapshot& snapshot);

// The figure tiles.
TonedWords sessionTile(const MainRuntimeSnapshot* snapshot);
TonedWords businessDayTile(const MainRuntimeSnapshot* snapshot);
TonedWords waitingTile(const MainRuntimeSnapshot* snapshot);
TonedWords lastRoutineSyncTile(const MainRuntimeSnapshot* snapshot);
// "HH:MM" of an instant on the pharmacy's clock, the one the day's opening shows by; on the computer's only
// while the pharmacy's is not known.
QString pharmacyTime(const MainRuntimeSnapshot& snapshot, const UtcDateTime& at);

// The "Sync" chip of the session panel.
TonedWords syncChip(const MainRuntimeSnapshot* snapshot);
// Why selling is blocked, in the order the page lists them.
std::vector<QString> blockedReasons(const MainRuntimeSnapshot* snapshot, const BlocksSales& blocksSales);
// Who owns a required work item, by its operation type.
QString workOwnerWords(const std::string& operationType);

// The one-line summary of the Main's medical data: when it was downloaded, on the pharmacy's clock (without
// one, on the computer's, saying so), and how many medicines.
QString medicalDataLine(const std::optional<MedicalStatus>& status, const std::optional<MainPharmacyClock>& clock,
                        bool arabic);

}  // namespace tovera
