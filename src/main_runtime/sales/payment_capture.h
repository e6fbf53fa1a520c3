#pragma once

#include <optional>
#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// One captured payment of an order, over its insertion-order text.
class PaymentCapture : public FrozenRecord {
public:
    static PaymentCapture fromJson(const Json& object);
    // A plain cash capture: empty request and response snapshots.
    static PaymentCapture cash(const std::string& amount, const std::string& capturedAt, const std::string& id);
    // The capture of one share of a split; `amount` is what was taken (the
    // cash handed over), `allocated` the part of the order it pays.
    struct Share {
        std::string amount;
        std::string capturedAt;
        bool givesChange = false;
        std::optional<Json> extra;  // on_account, insurance or points
        std::string id;
        Json method;  // {id, name, kind}
        std::optional<std::string> percentLabel;
        std::string allocated;
    };
    static PaymentCapture share(const Share& share);

    const std::string& id() const noexcept { return id_; }
    // "CASH", "CARD" or "OTHER".
    const std::string& method() const noexcept { return method_; }
    const Money& amount() const noexcept { return amount_; }
    const ProtocolInstant& capturedAt() const noexcept { return capturedAt_; }

    // The part of the order this capture pays, in money units.
    BigInteger share() const;
    // The loyalty points spent, 0 for none.
    BigInteger points() const;
    // Paid on a customer account or by an insurer.
    bool credit() const;
    std::optional<Json> paymentMethod() const;

private:
    struct Fields;
    explicit PaymentCapture(const Json& object);
    PaymentCapture(const Json& object, Fields&& fields);

    std::string id_;
    std::string method_;
    Money amount_;
    ProtocolInstant capturedAt_;
};

}  // namespace tovera
