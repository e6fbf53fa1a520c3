#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "protocol/core/business_days.h"
#include "ui/tovera_language.h"

namespace tovera {

class AppUpdates;

// What the update panel and the countdown banner say about the engine's
// state, in both languages; the views only lay it out.

enum class UpdatePanelBar { none, running, progress };

enum class UpdatePanelAction { tryAgain, laterDismissing, later, checkNow, fullSyncAndRestart, restartNow, downloadAndInstall };

struct UpdatePanelText {
    Words title;
    Words body;
    UpdatePanelBar bar = UpdatePanelBar::none;
    bool attention = false;
    std::optional<Words> note;
    std::vector<UpdatePanelAction> actions;
};

UpdatePanelText updatePanelText(const AppUpdates& updates);

Words actionWords(UpdatePanelAction action);
// The element key of the action's button.
QString actionKey(UpdatePanelAction action);
// Filled in the primary kind, else outlined in the secondary kind.
bool actionIsPrimary(UpdatePanelAction action);

struct UpdateCountdownText {
    Words title;
    Words line;
    Words wait;
    Words now;
};

// The banner's texts; `secondsLeft` must be set.
UpdateCountdownText updateCountdownText(const AppUpdates& updates);

// The due time in the computer's local time: "5 Mar, 14:07" / "5 مارس، 14:07";
// empty texts without one.
Words dueTimeWords(const std::optional<UtcDateTime>& dueAt);

}  // namespace tovera
