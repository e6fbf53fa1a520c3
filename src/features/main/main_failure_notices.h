#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "protocol/counts/count_start_blockers.h"

class QWidget;

namespace tovera {

// What a Main page shows for its controller's failure: the "main-error"
// notice with the failure's words, internal codes removed, and the count
// start blockers panel under it when the Count start was refused for them.
// Empty when there are no words to show.
std::vector<QWidget*> mainFailureNotices(const std::optional<QString>& failureWords,
                                         const std::optional<CountStartBlockers>& blockers);

}  // namespace tovera
