#pragma once

#include <cstdio>
#include <string>

#include "protocol/counts/count_requests.h"

// The lines the controller's crash test counts, shared by the test and the
// child that counts them until it is killed: quantity n on a line of its own,
// each under one entry id.
namespace tovera::test {

inline std::string countSessionId(int kind, int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%06d%06d", kind, n);
    return text;
}

inline std::string countedEntryId(int n) { return countSessionId(781, n); }
inline std::string countedStockId(int n) { return countSessionId(782, n); }
// Quantity n as the service keeps it.
inline std::string countedQuantity(int n) { return std::to_string(n) + ".000000"; }

// Line n counted at `rowVersion`.
inline CountEntryRequest countedLine(int n, const std::string& rowVersion) {
    return CountEntryRequest({}, countedEntryId(n), rowVersion, false, std::nullopt, std::to_string(n),
                             countedStockId(n));
}

}  // namespace tovera::test
