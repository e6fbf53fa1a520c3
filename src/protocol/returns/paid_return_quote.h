#pragma once

#include <string>
#include <string_view>

#include "protocol/returns/paid_return_intent.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// A paid-return hash member: a text ("Expected string <key>") of exactly 64
// characters of 0-9 and a-f, else "Paid-return hash required".
std::string paidHashField(const Json& object, std::string_view key);

// The service's price of one paid return, checked line by line against the
// intent it answers.
class PaidReturnQuote : public FrozenRecord {
public:
    PaidReturnQuote(const Json& object, const PaidReturnIntent& intent);

    // The money paid back to the customer of any quote-shaped object, in
    // ten-thousandths: the grand total less the insurance, account and points
    // parts (a part that is not a text counts as zero).
    static BigInteger moneyRefundOf(const Json& quote);

    BigInteger moneyRefund() const { return moneyRefundOf(toJson()); }

    // Whether part of the refund goes elsewhere than back as money.
    bool credit() const;

    std::string hash() const;
};

}  // namespace tovera
