#pragma once

#include <QString>

#include <optional>
#include <string>

#include "protocol/core/json.h"

// What the disposal page holds between its form and its review.
namespace tovera::assets {

// One disposal as typed: how, when, what came in and where it went, and the
// accounts picked at the review. Nothing is worked out here; the service
// reviews the body it makes.
class DisposalState {
public:
    explicit DisposalState(std::string today) : date(std::move(today)) {}

    // "SALE", "TRADE_IN", "DONATION" or "SCRAPPING".
    std::string kind = "SALE";
    std::string date;
    QString amount;
    QString note;
    // "m:<money account id>" or "s:<supplier id>".
    std::optional<std::string> received;
    std::optional<std::string> gainAccount;
    std::optional<std::string> lossAccount;

    // A donation or a scrapping: nothing comes in.
    bool free() const;
    // Free, or a valid amount and where it went.
    bool ready() const;
    // The kind changed: a free one clears the choice, and only a trade-in keeps a supplier.
    void choose(const std::string& next);
    // The disposal body, keys in the order the service reads them.
    Json body() const;
};

}  // namespace tovera::assets
