#pragma once

#include <QString>

#include <optional>
#include <string>

#include "protocol/catalogue/lookup_lists.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

// The words of the Waste page. A code is a Waste status, a status of a recent
// Waste row or the state of a saved action, compared exactly.
Words wasteStatus(const std::string& code);
Words wasteChip(const std::string& code);
TvTone wasteTone(const std::string& code);
// Trimmed and compared in upper case; an unknown reason is shown as written.
Words wasteReason(const std::string& code);
Words wasteActionKind(const std::string& kind);
// The page notice for a failure code of the Waste controller.
Words wasteFailure(const std::string& code);
// The lot or recent row's batch, or the words for none.
Words wasteBatch(const std::optional<std::string>& batch);
// "—" when absent; else the local business day and 24-hour time.
QString wasteWhen(const std::optional<LenientInstant>& instant, bool arabic);

}  // namespace tovera
