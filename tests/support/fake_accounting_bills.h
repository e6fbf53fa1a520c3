#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "support/fake_accounting_answers.h"

namespace tovera::test {

class FakeAccountingAssets;
class FakeAccountingService;
class FakeSupplierBooks;

// The supplier bill routes of the fake accounting service over the shared
// supplier books: POST "/bills" (saved as "DRAFT" or sent at once), GET
// "/bills/<id>", the actions "submit", "discard", "approve", "decline",
// "hold", "release" and "reverse", the supplier's invoice number typed
// afterwards, and an asset made from a bill line. Sending confirms a bill, or
// holds it "WAITING_APPROVAL" when its total is above the settings' approval
// limit; confirming makes the assets planned on its lines. An action the
// bill's state does not allow is refused 409 "BILL_STATUS"; holding a held
// bill 409 "BILL_ON_HOLD"; a bill of an inactive supplier 409
// "SUPPLIER_INACTIVE"; a missing reason or a malformed bill 400
// "VALIDATION_ERROR". Line accounts are named from the assets' chart.
class FakeAccountingBills : public FakeAccountingFamily {
public:
    FakeAccountingBills(FakeSupplierBooks& books, const FakeAccountingService& service, FakeAccountingAssets& assets);

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

    // A bill as the service answers it, its lines' accounts named.
    Json answerOf(const Json& bill) const;

private:
    FakeAnswer create(const RecordedRequest& request);
    std::optional<FakeAnswer> act(const RecordedRequest& request, Json& bill, const std::string& action);
    FakeAnswer typeInvoice(const RecordedRequest& request, Json& bill);
    FakeAnswer assetFromLine(const RecordedRequest& request, const std::string& lineId);
    // Sent on: confirmed, or waiting above the approval limit.
    void send(Json& bill);
    // Confirmed: the assets planned on its lines are made.
    void confirm(Json& bill);
    bool vatRegistered() const;

    FakeSupplierBooks& books_;
    const FakeAccountingService& service_;
    FakeAccountingAssets& assets_;
};

}  // namespace tovera::test
