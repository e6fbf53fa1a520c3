#pragma once

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/design/tv_tone.h"

namespace tovera {

// The words of a business gate and the tone it is shown in.
std::pair<QString, TvTone> gateWords(const std::string& gate);

// The held business gates worth showing, in their order: all but the Main's own
// session lease. None held (or no snapshot): none.
std::vector<std::string> closedGates(const std::vector<std::string>& heldGates);

// The state of one item of required work.
QString workStateWords(const std::string& state);

// The latest Full Sync run as its stage words need it.
struct FullSyncRunStage {
    std::string localStage;
    std::string reason;  // of the run's context
};

// The stage to show for the latest run, if any; a finished ordinary run shows none.
std::optional<QString> fullSyncStage(const std::optional<FullSyncRunStage>& latestRun);

// The status of a Count.
QString countStatusWord(const std::string& status);

}  // namespace tovera
