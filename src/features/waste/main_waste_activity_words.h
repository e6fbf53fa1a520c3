#pragma once

#include <QString>

#include <optional>
#include <string>

#include "main_runtime/waste/main_waste_activity_read.h"
#include "main_runtime/write/main_clock.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

// The filters of the Waste activity, in the order the toolbar shows them.
enum class WasteFilter { all, executed, voided, attention };

struct WasteFilterChoice {
    WasteFilter filter;
    QString key;
    Words words;
};
const std::vector<WasteFilterChoice>& wasteFilters();

// What the Main did with a Waste command, and the filter it falls under.
struct WasteActivityState {
    Words words;
    TvTone tone;
    std::optional<WasteFilter> filter;
};
WasteActivityState wasteActivityState(const MainWasteActivityRecord& record);

// How far the command's upload has got.
struct WasteActivitySync {
    Words words;
    TvTone tone;
};
WasteActivitySync wasteActivitySync(const MainWasteActivityRecord& record);

// Every row shows under `all`; under another filter, the rows whose state falls under it.
bool wasteActivityShows(const MainWasteActivityRecord& record, WasteFilter filter);

// A known reason's words (trimmed, compared in upper case); "Other" for
// another upper-case code; anything else as stored.
Words wasteActivityReason(const std::string& code);
// The quantity without trailing fraction zeros, in base units.
Words wasteActivityQuantity(const std::string& quantity);
Words wasteActivityBatch(const std::optional<std::string>& batch);
// The day and time of the instant on the pharmacy's clock; none when it does not read as one.
std::optional<Words> wasteActivityWhen(const std::optional<std::string>& at,
                                       const std::optional<MainPharmacyClock>& clock);

// The medicine's name in the language, trimmed; "Waste" without one.
QString wasteActivityTitle(const MainWasteActivityRecord& record, bool arabic);
// Batch, quantity, reason and time joined with " · ", each where it applies.
QString wasteActivitySummary(const MainWasteActivityRecord& record, const std::optional<MainPharmacyClock>& clock,
                             bool arabic);

// The "On Main" and "Void request" rows of the detail panel.
Words wasteActivityMainWords(const std::optional<std::string>& mainState);
Words wasteActivityVoidWords(const std::string& voidOutcome);

}  // namespace tovera
