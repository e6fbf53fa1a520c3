#pragma once

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/design/tv_tone.h"

namespace tovera {

struct MainRuntimeSnapshot;

// The words of a business gate and the tone it is shown in.
std::pair<QString, TvTone> gateWords(const std::string& gate);

// The snapshot's held business gates worth showing, in its order: all but the
// Main's own session lease. No snapshot (nullptr): none.
std::vector<std::string> closedGates(const MainRuntimeSnapshot* snapshot);

// The latest Full Sync holds its gate for a Count or a new day: its proof can
// be checked with the server again.
bool heldCountProof(const MainRuntimeSnapshot* snapshot);

// The state of one item of required work.
QString workStateWords(const std::string& state);

// The snapshot's latest Full Sync run succeeded: Main proved its success, and a
// held proof may since have been spent on the transition it was run for (a new
// day's run ends consumed). A run set aside or replaced by a successor did not.
bool lastFullSyncSucceeded(const MainRuntimeSnapshot* snapshot);

// The stage to show for the snapshot's latest Full Sync run, if any; a
// finished ordinary run shows none.
std::optional<QString> fullSyncStage(const MainRuntimeSnapshot* snapshot);

// The status of a Count.
QString countStatusWord(const std::string& status);

}  // namespace tovera
