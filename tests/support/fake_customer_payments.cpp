/*
 * Answers a customer payment upload with the feed change the service would send, and keeps each
 * posted payment by id for tests to compare.
 */
#include "support/fake_customer_payments.h"

namespace tovera::test {

std::vector<Json> FakeCustomerPayments::changes(const OperationEnvelope& envelope) {
    if (envelope.operation().operationType() != "CUSTOMER_PAYMENT") return {};
    const Json payload = envelope.payload();
    // A missing id, date, customer, method or amount throws here, before anything is posted.
    const std::string id = payload.at("id").get<std::string>();
    // The service numbers from its own count, so the echo's number is never the Main's.
    const std::string count = std::to_string(90001 + posted_.size());
    // The first four characters of the business date go into the number, so a first payment dated
    // 2025-03-07 becomes CP-2025-90001.
    const std::string year = payload.at("business_date").get<std::string>().substr(0, 4);
    const Json posted{{"id", id},
                      {"number", "CP-" + year + "-" + count},
                      {"customer_id", payload.at("customer_id")},
                      {"payment_method_id", payload.at("payment_method_id")},
                      {"amount", payload.at("amount")},
                      {"status", "POSTED"}};
    posted_.emplace(id, posted);
    return {Json{{"entity_type", "CUSTOMER_PAYMENT"}, {"entity_id", id}, {"schema_version", "1"}, {"payload", posted}}};
}

}  // namespace tovera::test
