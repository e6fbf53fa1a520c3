#pragma once

#include <QString>

#include <functional>

namespace tovera {

class StatusChipButton;

// "1 lot expires within 2 months", "<N> lots expire within 2 months", with
// the Arabic forms for 1, 2, 3 to 10 and the rest.
QString nearExpiryWords(int count);

// The warn chip of near-expiry lots not shown yet ("main-near-expiry-notice");
// a tap runs `openWriteOffs`.
StatusChipButton* nearExpiryChip(int count, std::function<void()> openWriteOffs);

}  // namespace tovera
