/*
 * Runs MainParties against a fake cloud and the local store that the base fixture supplies. Each
 * test queues the cloud's answers, runs a task to its end, then compares the exact JSON body that
 * was sent and the raw answer text kept in local_documents. Refusals are compared by their full
 * text, together with a check that nothing was sent or that no document was kept.
 */
#include "main_runtime/catalogue/main_parties.h"

#include <gtest/gtest.h>

#include "main_runtime/main_login_sample.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/fake_cloud.h"
#include "support/manual_transport_clock.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

using test::FakeAnswer;
using test::runTask;
using test::testUuid;

class MainPartiesTest : public test::WritePathTest {
protected:
    MainParties parties() { return MainParties(*storage_, test::activeMainLogin(scope()), client_); }

    // Kind and id are spliced straight into the SQL text, so both must be plain values without a
    // quote character. The id must also have the letter case it was stored with.
    std::optional<std::string> stored(const std::string& kind, const std::string& id) {
        return scalar("SELECT raw_json FROM local_documents WHERE kind='" + kind + "' AND id='" + id + "'");
    }

    Json customerRow(const std::string& id, const char* name) const {
        return {{"id", id}, {"pharmacy_id", scope().pharmacyId()}, {"name", name}, {"status", "ACTIVE"},
                {"phone_normalized", "0100"}};
    }

    test::FakeCloud cloud_;
    // Must stay declared after cloud_: members are built in declaration order, and this
    // initializer already asks the cloud for its origin and TLS settings.
    MainCloudClient client_{cloud_.origin(),
                            CloudTransport::Settings{std::make_shared<test::ManualTransportClock>(), cloud_.clientTls()}};
};

TEST_F(MainPartiesTest, AddsACustomerKeepsTheAnswerAndPostsItsAddresses) {
    const std::string id = testUuid(40);
    const Json row = customerRow(id, "Mona");
    // The answers are used in request order: the first serves the customer itself, the second the
    // single address posted after it.
    cloud_.answer(FakeAnswer::json(201, WireJson::javascript(row)));
    cloud_.answer(FakeAnswer::json(201, R"({"id":"address"})"));
    MainParties main = parties();
    // Name and phone go out trimmed, "  Mona " as "Mona" and " 0100 " as "0100", while the id
    // number keeps its blanks and is sent as " 29 ".
    EXPECT_EQ(runTask(main.addCustomer(id, "  Mona ", {Json{{"line", "Nile St"}}}, std::string(" 29 "), " 0100 ")),
              id);
    EXPECT_EQ(stored("MAIN_TERMINAL_CUSTOMER", id), WireJson::javascript(row));
    // Compared as text, so the order of the keys counts as well. The request_id repeats the
    // customer's own id.
    EXPECT_EQ(cloud_.request(0).body, R"({"pharmacy_id":")" + scope().pharmacyId() +
                                          R"(","name":"Mona","phone_normalized":"0100","id_number":" 29 ",)"
                                          R"("request_id":")" + id + R"("})");
    EXPECT_EQ(cloud_.request(1).target, "/api/v1/pos/customers/" + id + "/addresses");
}

TEST_F(MainPartiesTest, RefusesAndWritesNothingWhenTheServiceOrTheInputIsWrong) {
    MainParties main = parties();
    // A name of blanks trims to nothing and is refused before any request, which is why no answer
    // is queued for it.
    EXPECT_EQ(test::formatRefusal([&] { runTask(main.addCustomer(testUuid(40), "   ", {}, std::nullopt, std::nullopt)); }),
              "Actual customer name required");
    EXPECT_TRUE(cloud_.requests().empty());

    // Name, phone and pharmacy agree with the request; only the id differs, 41 against the 40
    // asked for, and that alone gets the answer refused.
    cloud_.answer(FakeAnswer::json(201, WireJson::javascript(customerRow(testUuid(41), "Mona"))));
    EXPECT_EQ(test::formatRefusal([&] { runTask(main.addCustomer(testUuid(40), "Mona", {}, std::nullopt, "0100")); }),
              "Customer response differs from original name/contact request");
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='MAIN_TERMINAL_CUSTOMER'"), 0);

    cloud_.answer(FakeAnswer::json(201, Json{{"id", testUuid(42)}, {"pharmacy_id", testUuid(9)}}.dump()));
    EXPECT_EQ(test::formatRefusal([&] { runTask(main.addSupplier(testUuid(42), "Acme", std::nullopt)); }),
              "Created supplier row required");
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='MAIN_TERMINAL_SUPPLIER'"), 0);
}

TEST_F(MainPartiesTest, ChangesACustomerAndAddsASupplier) {
    const Json changed{{"id", testUuid(43)}, {"pharmacy_id", scope().pharmacyId()}, {"phone_normalized", nullptr}};
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(changed)));
    MainParties main = parties();
    // Sent in upper case to show that the change is filed under the lower-case form of the id.
    const std::string upper = "E0000000-0000-4000-8000-0000000000AB";
    // An absent phone is sent as an explicit null, not left out of the body.
    runTask(main.changeCustomer(upper, std::string("29"), std::nullopt));
    EXPECT_EQ(cloud_.request(0).body, R"({"phone_normalized":null,"id_number":"29"})");
    EXPECT_EQ(stored("MAIN_CUSTOMER_CHANGE", "e0000000-0000-4000-8000-0000000000ab"), WireJson::javascript(changed));

    const Json supplier{{"id", testUuid(44)}, {"pharmacy_id", scope().pharmacyId()}, {"legal_name", "Acme"}};
    cloud_.answer(FakeAnswer::json(201, WireJson::javascript(supplier)));
    // The blank third argument counts as absent: unlike the customer's phone above, it leaves no
    // key in the body.
    EXPECT_EQ(runTask(main.addSupplier(testUuid(44), " Acme ", "   ")), testUuid(44));
    EXPECT_EQ(cloud_.request(1).body,
              R"({"pharmacy_id":")" + scope().pharmacyId() + R"(","legal_name":"Acme","request_id":")" +
                  testUuid(44) + R"("})");
    EXPECT_EQ(stored("MAIN_TERMINAL_SUPPLIER", testUuid(44)), WireJson::javascript(supplier));
}

}  // namespace
}  // namespace tovera
