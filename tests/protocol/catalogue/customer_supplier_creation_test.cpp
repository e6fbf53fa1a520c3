/*
 * Checks the requests that create a customer or a supplier and the answers that come back. A
 * request checks its input and fixes its JSON text; an answer is first checked on its own against
 * the expected pharmacy, and verifyRequest then compares it with the request that was sent. Names
 * and ids are compared as exact text, without trimming or folding case. The fixtures match their
 * requests, so a case fails only through its own mutation.
 */
#include "protocol/catalogue/customer_supplier_creation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// The letters matter: the upper-case form is still a valid UUID but no longer the same text, which
// a case below relies on.
const std::string kPharmacy = "aaaaaaaa-2222-4222-8222-222222222222";
const std::string kRequestId = "bbbbbbbb-1111-4111-8111-111111111111";

// The id repeats the request id, as verifyRequest demands when the request carries one. The
// id_number differs from the 2990 that customerRequest sends and is still accepted, so that field
// is not compared.
Json customerAnswer() {
    return {
        {"id", kRequestId},
        {"pharmacy_id", kPharmacy},
        {"status", "ACTIVE"},
        {"name", " Sara "},
        {"phone_normalized", "+201000000000"},
        {"email_normalized", nullptr},
        {"id_number", "other"},
        {"created_at", "2024-05-01 08:00:00+00"},
    };
}

// The spaces around the name are deliberate: they have to survive into the request text and be
// found again in the answer.
CustomerCreateRequest customerRequest() {
    return CustomerCreateRequest(" Sara ", kPharmacy, "+201000000000", {.idNumber = "2990", .requestId = kRequestId});
}

TEST(CustomerSupplierCreation, CustomerRequestText) {
    // The text is compared whole, so the order of members is part of the check. A value that was
    // not given, such as the email here, is left out and not written as null.
    EXPECT_EQ(customerRequest().rawJson(),
              R"({"pharmacy_id":"aaaaaaaa-2222-4222-8222-222222222222","name":" Sara ",)"
              R"("phone_normalized":"+201000000000","id_number":"2990",)"
              R"("request_id":"bbbbbbbb-1111-4111-8111-111111111111"})");
    EXPECT_EQ(CustomerCreateRequest("Sara", kPharmacy, std::nullopt).rawJson(),
              R"({"pharmacy_id":"aaaaaaaa-2222-4222-8222-222222222222","name":"Sara"})");

    EXPECT_EQ(formatRefusal([] { CustomerCreateRequest("Sara", "pharmacy", std::nullopt); }), "Expected UUID id");
    // Name and request id are both bad, and the message is that of the id: ids are checked before
    // the name.
    EXPECT_EQ(formatRefusal([] { CustomerCreateRequest("   ", kPharmacy, std::nullopt, {.requestId = "r-1"}); }),
              "Expected UUID id");
    // Tabs count as blank, just like spaces.
    EXPECT_EQ(formatRefusal([] { CustomerCreateRequest(" \t ", kPharmacy, std::nullopt); }),
              "Actual customer name required");
}

TEST(CustomerSupplierCreation, CreatedCustomerRefusals) {
    EXPECT_EQ(CreatedCustomer(customerAnswer(), kPharmacy).id(), kRequestId);
    // A creation time may be null or missing, but one that is given must parse. A pharmacy that is
    // no UUID and a valid one that differs from the expected text give different messages. So do a
    // name of the wrong type and a blank one.
    const std::vector<test::NamedMutation> cases{
        {"created null", [](Json& a) { a["created_at"] = nullptr; }, "accepted"},
        {"created missing", [](Json& a) { a.erase("created_at"); }, "accepted"},
        {"id missing", [](Json& a) { a.erase("id"); }, "Expected string id"},
        {"pharmacy not a uuid", [](Json& a) { a["pharmacy_id"] = "p"; }, "Expected UUID pharmacy_id"},
        {"pharmacy in upper case", [](Json& a) { a["pharmacy_id"] = "AAAAAAAA-2222-4222-8222-222222222222"; },
         "Foreign or unsupported customer response"},
        {"inactive", [](Json& a) { a["status"] = "BLOCKED"; }, "Foreign or unsupported customer response"},
        {"blank name", [](Json& a) { a["name"] = "  "; }, "Foreign or unsupported customer response"},
        {"name a number", [](Json& a) { a["name"] = 5; }, "Expected string name"},
        {"created malformed", [](Json& a) { a["created_at"] = "noon"; }, "Expected zoned protocol instant"},
    };
    for (const test::NamedMutation& c : cases) {
        Json answer = customerAnswer();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { CreatedCustomer(answer, kPharmacy); }), c.expected) << c.fault;
    }
}

TEST(CustomerSupplierCreation, CustomerAnswersItsRequest) {
    // A flag is enough here because a mismatch has a single message, whichever field differs.
    struct Case {
        const char* name;
        std::function<void(Json&)> mutate;
        bool accepted;
    };
    // An email missing from the answer equals one that was not asked for, while an email nobody
    // asked for is a difference. A server that trimmed " Sara " to "Sara" would be refused.
    const std::vector<Case> cases{
        {"as asked", [](Json&) {}, true},
        {"email missing", [](Json& a) { a.erase("email_normalized"); }, true},
        {"id in upper case", [](Json& a) { a["id"] = "BBBBBBBB-1111-4111-8111-111111111111"; }, false},
        {"trimmed name", [](Json& a) { a["name"] = "Sara"; }, false},
        {"other phone", [](Json& a) { a["phone_normalized"] = "+201000000001"; }, false},
        {"phone missing", [](Json& a) { a.erase("phone_normalized"); }, false},
        {"email given", [](Json& a) { a["email_normalized"] = "s@x.eg"; }, false},
    };
    for (const Case& c : cases) {
        Json answer = customerAnswer();
        c.mutate(answer);
        // Construction and comparison run in one call. A failure of the constructor would show its
        // own message and not pass for a mismatch.
        EXPECT_EQ(formatRefusal([&] { CreatedCustomer(answer, kPharmacy).verifyRequest(customerRequest()); }),
                  c.accepted ? "accepted" : "Customer response differs from original name/contact request")
            << c.name;
    }
    // A request without an id accepts whatever id the answer brings. The phone still has to agree:
    // null matches the absent phone, and "+20" is refused because none was sent.
    Json anyId = customerAnswer();
    anyId["id"] = "cccccccc-1111-4111-8111-111111111111";
    anyId["phone_normalized"] = nullptr;
    const CustomerCreateRequest withoutId(" Sara ", kPharmacy, std::nullopt);
    EXPECT_EQ(formatRefusal([&] { CreatedCustomer(anyId, kPharmacy).verifyRequest(withoutId); }), "accepted");
    anyId["phone_normalized"] = "+20";
    EXPECT_EQ(formatRefusal([&] { CreatedCustomer(anyId, kPharmacy).verifyRequest(withoutId); }),
              "Customer response differs from original name/contact request");
}

// The display name equals the legal name, which is the answer expected when the request gives no
// display name. Both times are left out, since they are optional.
Json supplierAnswer() {
    return {
        {"id", "dddddddd-1111-4111-8111-111111111111"},
        {"pharmacy_id", kPharmacy},
        {"status", "ACTIVE"},
        {"code", "S1"},
        {"legal_name", "Nile Drugs LLC"},
        {"display_name", "Nile Drugs LLC"},
    };
}

TEST(CustomerSupplierCreation, SupplierRequestAndAnswer) {
    // Without a display name the member is left out of the request; the legal name is not copied
    // into it.
    EXPECT_EQ(SupplierCreateRequest("S1", std::nullopt, "Nile Drugs LLC", kPharmacy).rawJson(),
              R"({"pharmacy_id":"aaaaaaaa-2222-4222-8222-222222222222","code":"S1","legal_name":"Nile Drugs LLC"})");
    // The leading space in " S1" is no reason to refuse the code, whereas a code of spaces alone
    // is refused below.
    EXPECT_EQ(SupplierCreateRequest(" S1", "Nile", "Nile Drugs LLC", kPharmacy).toJson().at("display_name"), "Nile");
    EXPECT_EQ(formatRefusal([] { SupplierCreateRequest("S1", std::nullopt, "L", "x"); }), "Expected UUID id");
    EXPECT_EQ(formatRefusal([] { SupplierCreateRequest(" ", std::nullopt, "L", kPharmacy); }),
              "Supplier identity required");
    EXPECT_EQ(formatRefusal([] { SupplierCreateRequest("S1", "Nile", "", kPharmacy); }),
              "Supplier identity required");

    // Times are stricter than for a customer: they may be missing, but a created_at of null is
    // refused. A missing status counts as a wrong one.
    const std::vector<test::NamedMutation> cases{
        {"no times", [](Json&) {}, "accepted"},
        {"times given", [](Json& a) { a["created_at"] = a["updated_at"] = "2024-05-01T08:00:00Z"; }, "accepted"},
        {"id not a uuid", [](Json& a) { a["id"] = "s"; }, "Expected UUID id"},
        {"other pharmacy", [](Json& a) { a["pharmacy_id"] = "aaaaaaaa-2222-4222-8222-222222222223"; },
         "Created supplier scope/status differs"},
        {"inactive", [](Json& a) { a.erase("status"); }, "Created supplier scope/status differs"},
        {"created null", [](Json& a) { a["created_at"] = nullptr; }, "Expected string created_at"},
        {"updated malformed", [](Json& a) { a["updated_at"] = "x"; }, "Expected zoned protocol instant"},
    };
    for (const test::NamedMutation& c : cases) {
        Json answer = supplierAnswer();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { CreatedSupplier(answer, kPharmacy); }), c.expected) << c.fault;
    }
}

TEST(CustomerSupplierCreation, SupplierAnswersItsRequest) {
    struct Case {
        const char* name;
        // Either no value or an empty text asks for the legal name as display name.
        std::optional<std::string> requestedDisplayName;
        std::function<void(Json&)> mutate;
        bool accepted;
    };
    // The answer must state the display name even when none was requested, so erasing it is a
    // mismatch.
    const std::vector<Case> cases{
        {"no display name takes the legal name", std::nullopt, [](Json&) {}, true},
        {"empty display name takes the legal name", "", [](Json&) {}, true},
        {"display name as asked", "Nile", [](Json& a) { a["display_name"] = "Nile"; }, true},
        {"display name differs", "Nile", [](Json&) {}, false},
        {"display name missing", std::nullopt, [](Json& a) { a.erase("display_name"); }, false},
        {"code differs", std::nullopt, [](Json& a) { a["code"] = "S2"; }, false},
        {"legal name differs", std::nullopt, [](Json& a) { a["legal_name"] = "Nile"; }, false},
    };
    for (const Case& c : cases) {
        Json answer = supplierAnswer();
        c.mutate(answer);
        // Code and legal name repeat those of supplierAnswer, which leaves the display name and
        // the mutation as the only sources of a difference.
        const SupplierCreateRequest request("S1", c.requestedDisplayName, "Nile Drugs LLC", kPharmacy);
        EXPECT_EQ(formatRefusal([&] { CreatedSupplier(answer, kPharmacy).verifyRequest(request); }),
                  c.accepted ? "accepted" : "Supplier response differs from original request")
            << c.name;
    }
}

}  // namespace
}  // namespace tovera
