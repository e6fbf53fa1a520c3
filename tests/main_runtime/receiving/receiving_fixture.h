#pragma once

#include <memory>
#include <optional>
#include <string>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/sales/sale_catalogue_fixture.h"
#include "main_runtime/write/business_day.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/json.h"

namespace tovera::test {

// A Main of the authority fixture whose checkpoint holds the seeded sale
// catalogue (in this store's scope) and one early lot of the central stock,
// with its business day and execution authority, ready to receive stock.
class ReceivingTest : public AuthorityTest {
protected:
    void SetUp() override;

    // Changes the catalogue before it is installed.
    virtual void shape(SaleCatalogueRecords&) {}

    // The seeded catalogue speaks of the seed's own pharmacy and branch.
    Json rescoped(const Json& record) const;
    MainSaleContext context();
    std::optional<Json> document(const std::string& kind, const std::string& id);
    Json receiptMetadata(const std::string& kind, const std::string& id);

    std::unique_ptr<MainBusinessDay> days_;
    std::unique_ptr<MainExecutionAuthority> executions_;
};

}  // namespace tovera::test
