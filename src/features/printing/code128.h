#pragma once

#include <QString>

#include <vector>

namespace tovera {

// The Code 128 symbol of a text as module widths, bar first, ending with the
// stop pattern's last bar; quiet zones are not included. An all-digit text of
// even length goes in Code Set C, any other text in Code Set B, which takes
// printable ASCII only (else ArgumentError "Code 128B takes printable ASCII only").
std::vector<int> code128Modules(const QString& text);

// What a receipt encodes for an order number: its digits alone when there are
// at least 8 of them and their count is even, else the order number itself.
QString receiptCode(const QString& orderNumber);

// Whether a scanned or typed text names this order: the order number or its
// receipt code, ignoring letter case and surrounding blanks.
bool matchesReceiptCode(const QString& orderNumber, const QString& typed);

}  // namespace tovera
