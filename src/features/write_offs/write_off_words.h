#pragma once

#include <QString>

#include <array>
#include <string_view>

#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

class WriteOffRecord;

// The page's choices of kinds, in the toolbar's order.
enum class WriteOffFilter { all, byHand, sweep, supplier };

struct WriteOffFilterInfo {
    WriteOffFilter filter;
    QString key;
    Words label;
    // The kind kept; empty for every kind.
    std::string_view kind;
};

const std::array<WriteOffFilterInfo, 4>& writeOffFilters();
bool writeOffFilterKeeps(WriteOffFilter filter, std::string_view kind);

// "Expiry write-off (by hand)", "Expiry write-off (sweep)", "Supplier return"
// with its number.
Words writeOffTitle(const WriteOffRecord& record);
// What the Main's application did, with the available quantity of a declined one.
Words writeOffResult(const WriteOffRecord& record);

struct WriteOffStatusWords {
    Words words;
    TvTone tone;
};
WriteOffStatusWords writeOffStatus(std::string_view status);

// "1 entry" / "<N> entries", with the Arabic forms for 1, 2, 3 to 10 and the rest.
QString writeOffEntries(int count);

}  // namespace tovera
