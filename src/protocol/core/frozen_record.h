#pragma once

#include <string>
#include <utility>

#include "protocol/core/json.h"

namespace tovera {

// Base of the immutable wire records: holds the stored text, the insertion-order
// form (WireJson::javascript) of the object the record was built from or builds
// for sending. Building it is the first step of every record, so a value the
// writer refuses (a float, an integer beyond +-(2^53 - 1)) refuses the record
// before any field is read.
class FrozenRecord {
public:
    const std::string& storedText() const noexcept { return storedText_; }

    // A fresh object decoded from the stored text; changing it leaves the record alone.
    Json toJson() const;

protected:
    explicit FrozenRecord(const Json& object);
    // A record nested in another record: `writtenText` is the writer's text of
    // its object, taken from the enclosing record's stored text.
    struct WrittenText {
        std::string text;
    };
    explicit FrozenRecord(WrittenText writtenText) : storedText_(std::move(writtenText.text)) {}

private:
    std::string storedText_;
};

}  // namespace tovera
