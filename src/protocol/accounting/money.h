#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// Money accounts and the moves between them, as the accounting service
// returns them. Nothing is refused: a missing or mistyped member takes its
// kind's default. Amounts and days stay the wire's texts.
namespace tovera {

// A money account: a branch's cash drawer, a bank account or petty cash.
struct MoneyPlace {
    std::string id;
    // "DRAWER", "BANK" or "PETTY_CASH".
    std::string kind;
    std::string name;
    std::string nameAr;
    std::string basis;
    std::optional<std::string> bankName;
    std::optional<std::string> iban;
    std::optional<std::string> bankDayCutoff;
    std::optional<std::string> reconciledTo;
    std::optional<std::string> reconciledBasis;
    // 3 when the member is not a number.
    std::int64_t matchingWindowDays = 3;
    bool archived = false;
    // None when the user may not see it.
    std::optional<std::string> balance;

    bool isBank() const { return kind == "BANK"; }

    static MoneyPlace fromJson(const Json& value);
};

// One end of a money move.
struct MoveEnd {
    std::string name;

    static MoveEnd fromJson(const Json& value);
};

struct MoneyMove {
    std::string id;
    std::string number;
    std::string kind;
    std::string date;
    std::string amount;
    std::string status;
    std::optional<MoveEnd> from;
    std::optional<MoveEnd> to;
    std::optional<std::string> note;
    std::optional<std::string> reverseReason;

    bool reversed() const { return status == "REVERSED"; }

    static MoneyMove fromJson(const Json& value);
};

struct MoneyMovePage {
    std::vector<MoneyMove> items;
    // How many moves exist in all.
    std::int64_t total = 0;

    static MoneyMovePage fromJson(const Json& value);
};

// A reference to a journal entry.
struct EntryRef {
    std::string number;

    // None unless the value is an object.
    static std::optional<EntryRef> of(const Json& value);
    static EntryRef fromJson(const Json& value);
};

}  // namespace tovera
