#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/returns/paid_return_quote.h"
#include "main_runtime/returns/return_draft_builder.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "protocol/returns/paid_return_intent.h"
#include "support/fake_return_service.h"

namespace tovera::test {

// A signed-in Main runtime that has closed cash sales of boxes, with the
// cloud's return preparations served by a FakeReturnService that prices a
// return from the original sale the way the service does.
class PaidReturnTest : public SellingRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens, approves, pays in cash and closes a sale of `boxes` boxes; its order id.
    std::string sellBoxes(int sale, const std::string& boxes);
    OriginalReturnSale sale(const std::string& orderId);
    // returnDraftOf over the sale as it is now.
    ReturnDraft draftOf(const std::string& orderId, const std::string& quantity,
                        std::optional<Json> note = std::nullopt);
    PaidReturnIntent intentOf(const ReturnDraft& draft);
    // Prepares and authorizes the intent; answers the authorization request id.
    std::string authorized(const PaidReturnIntent& intent, int request = 1);

    std::string stageOf(const std::string& returnId);
    std::vector<std::string> historyOf(const std::string& returnId);
    std::vector<OperationEnvelope> returnsInOutbox();

    std::optional<FakeReturnService> returns_;
};

}  // namespace tovera::test
