#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "ui/design/tv_tone.h"

namespace tovera {

class MainFrameSource;
struct MainRuntimeSnapshot;

// A chip's text in the current language and its tone.
struct ChipWords {
    QString text;
    TvTone tone;
    friend bool operator==(const ChipWords&, const ChipWords&) = default;
};

// The feed stopped at a change this Main refused: the sync is not done, whatever else is.
ChipWords feedStoppedChipWords();
// The Main's sync state, the first rule that holds: a count blocks business,
// uploads are paused, an upload problem with operations waiting, the feed
// stopped at a refused change, work or operations waiting for the next sync,
// else synced.
ChipWords mainSyncChipWords(const MainRuntimeSnapshot& snapshot, bool uploadsPaused);
// "Day open" while a business day is recorded, else "Day not open".
ChipWords mainDayChipWords(const MainRuntimeSnapshot& snapshot);

// The top bar's chips: none without a snapshot; "Main session released" alone
// for a released session; else the long clock chip when the clock is off, the
// sync chip and the day chip.
std::vector<QWidget*> mainStatusChips(const MainRuntimeSnapshot* snapshot, bool uploadsPaused,
                                      const std::function<void()>& openMain);
// The lines at the bottom of the Main sidebar and of the phone "More" sheet,
// each only when its source exists: the sync chip (the released chip for a
// released session), the short clock chip, the business day and the user name.
std::vector<QWidget*> mainStatusLines(const MainFrameSource& source, const std::function<void()>& openMain);

}  // namespace tovera
