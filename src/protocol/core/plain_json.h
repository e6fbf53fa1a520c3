#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera {

// The standard encoding of a decoded answer: members in the answer's own order,
// no moving of index-like keys, numbers of any kind. For answers that are kept
// and re-read as they came, never for text that is hashed or sent. A lone
// surrogate (its WTF-8 form, as the reader gives it) is written as the \udxxx it
// was read from, so the text reads back to the same value; malformed UTF-8
// throws FormatException "Malformed UTF-8 text".
std::string plainJsonText(const Json& value);

// Base of the answer records that keep the answer as the service wrote it: its
// text as received, or the plain JSON text of the decoded answer.
class PlainJsonRecord {
public:
    const std::string& storedText() const noexcept { return storedText_; }

    // A fresh object decoded from the stored text ("Expected direct Full Sync
    // object" when it holds no object).
    Json toJson() const;

protected:
    explicit PlainJsonRecord(std::string storedText) : storedText_(std::move(storedText)) {}

private:
    std::string storedText_;
};

}  // namespace tovera
