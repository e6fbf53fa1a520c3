/*
 * Checks how RemoteRequiredWork turns the service's JSON text into one common form for commands,
 * source effects and directives. Builder functions produce valid objects, many tests alter a
 * single field, and text() serializes the result because the readers take raw text rather than
 * parsed JSON. The three item readers also receive kScope and refuse work whose scope ids differ
 * from it. Refusals are compared by message through formatRefusal, so changing the wording of an
 * error breaks these tests. The last tests cover final states, splitting a list into items and the
 * exception texts.
 */
#include "protocol/sync/required_work.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::formatRefusal;
using namespace test::sample;

// Used as the id by the command, source effect, delivery and intent builders, so a delivery and
// its intent agree until a test changes one of them.
const std::string kItem = "7b8c9dae-bfc0-41d2-b3e4-6f7a8b9cadbe";
const std::string kAggregate = "8c9daebf-c0d1-42e3-84f5-7a8b9cadbecf";
// Has the shape of a SHA-256, 64 lower-case hex digits, but is not computed from a payload. The
// readers still accept it, so at this stage they check the form of the hash and do not compare it
// with the payload.
const std::string kHash(64, 'd');
const MainStoreScope kScope(kPharmacy, kBranch, kTerminal);

// Works on its own copy, so the shared sample id stays unchanged. The result differs from the
// input only where the id contains letters.
std::string upper(std::string text) {
    for (char& c : text) {
        // std::toupper has undefined behaviour for negative values other than EOF, and plain char
        // may be signed, hence the cast before the call.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// payload_version is 3 and retry_count is 2, so a key ending in "/3" can only have come from the
// version. created_at holds text that is no date, and the command still reads, so that field is
// not validated.
Json command() {
    return Json{
        {"id", kItem},
        {"pharmacy_id", kPharmacy},
        {"branch_id", kBranch},
        {"terminal_id", kTerminal},
        {"operation_type", "WASTE_HOLD"},
        {"aggregate_type", "WASTE"},
        {"aggregate_id", kAggregate},
        {"payload_version", 3},
        {"payload_hash", kHash},
        {"payload_text", "{\"lot\":\"1\"}"},
        {"payload", {{"lot", "1"}}},
        {"state", "PENDING"},
        {"retry_count", 2},
        {"created_at", "ignored"},
    };
}

// Has no operation_type or payload_version; the reader supplies "SOURCE_EFFECT" and 1. The payload
// lists b before a so that a test can see the keys being put in canonical order.
Json sourceEffect() {
    return Json{
        {"id", kItem},          {"pharmacy_id", kPharmacy},          {"branch_id", kBranch},
        {"payload_hash", kHash}, {"payload", {{"b", "1"}, {"a", "2"}}}, {"state", "ACKNOWLEDGED"},
        {"retry_count", 0},
    };
}

// The scope's terminal appears here as main_terminal_id, where a command has terminal_id. The
// scope check for directives must therefore look at a different key.
Json delivery() {
    return Json{{"id", kItem},      {"pharmacy_id", kPharmacy}, {"branch_id", kBranch}, {"main_terminal_id", kTerminal},
                {"payload_hash", kHash}, {"state", "DELIVERED"},  {"retry_count", 1}};
}

// kind is what a directive later reports as its operationType. The id and payload_hash repeat the
// delivery's values because the reader refuses a pair that disagrees.
Json intent() { return Json{{"id", kItem}, {"payload_hash", kHash}, {"kind", "RECALL"}, {"lots", {"1", "2"}}}; }

// In the flat form the delivery fields sit at the top level with intent beside them; the nested
// form moves them into a member of their own.
Json flatDirective() {
    Json directive = delivery();
    directive["intent"] = intent();
    return directive;
}

Json nestedDirective() { return Json{{"delivery", delivery()}, {"intent", intent()}}; }

std::string text(const Json& object) { return WireJson::javascript(object); }

TEST(RemoteRequiredWork, ReadsAMainCommand) {
    const std::string raw = text(command());
    const RemoteRequiredWork work = RemoteRequiredWork::command(raw, kScope, true);
    EXPECT_EQ(work.kind(), RequiredWorkKind::command);
    EXPECT_EQ(work.rawText(), raw);
    EXPECT_EQ(work.operationType(), "WASTE_HOLD");
    EXPECT_EQ(work.retryCount(), 2);
    EXPECT_EQ(work.payloadText(), "{\"lot\":\"1\"}");
    EXPECT_EQ(work.key(), kItem + "/3");
    // Pins the exact text, including field order and the escaping of payload_text. State,
    // retry_count, payload and created_at are left out, so an item keeps its identity while its
    // progress changes between answers.
    EXPECT_EQ(work.identityText(),
              "{\"id\":\"" + kItem + "\",\"pharmacy_id\":\"" + kPharmacy + "\",\"branch_id\":\"" + kBranch +
                  "\",\"terminal_id\":\"" + kTerminal + "\",\"operation_type\":\"WASTE_HOLD\",\"aggregate_type\":"
                  "\"WASTE\",\"aggregate_id\":\"" + kAggregate + "\",\"payload_version\":3,\"payload_hash\":\"" +
                  kHash + "\",\"payload_text\":\"{\\\"lot\\\":\\\"1\\\"}\"}");

    // The last argument decides whether retry_count is required. With false a missing count is
    // read as no value, not as zero, and the identity stays the same; with true the same text is
    // refused.
    Json pending = command();
    pending.erase("retry_count");
    const RemoteRequiredWork listed = RemoteRequiredWork::command(text(pending), kScope, false);
    EXPECT_FALSE(listed.retryCount().has_value());
    EXPECT_EQ(listed.identityText(), work.identityText());
    EXPECT_EQ(formatRefusal([&] { RemoteRequiredWork::command(text(pending), kScope, true); }),
              "Invalid Full Sync attempt");
}

TEST(RemoteRequiredWork, IdentityTextDoesNotDependOnTheAnswersKeyOrder) {
    Json reversedCommand = Json::object();
    const Json original = command();
    // Walking backwards inserts the keys in the opposite of the fixture's order, while the values
    // stay equal.
    for (auto it = original.rbegin(); it != original.rend(); ++it) {
        reversedCommand[it.key()] = it.value();
    }
    EXPECT_EQ(RemoteRequiredWork::command(text(reversedCommand), kScope, true).identityText(),
              RemoteRequiredWork::command(text(original), kScope, true).identityText());

    // Only the nested payload is reordered here, so the match shows that sorting reaches below the
    // top level.
    Json reorderedEffect = sourceEffect();
    reorderedEffect["payload"] = {{"a", "2"}, {"b", "1"}};
    EXPECT_EQ(RemoteRequiredWork::sourceEffect(text(reorderedEffect), kScope).identityText(),
              RemoteRequiredWork::sourceEffect(text(sourceEffect()), kScope).identityText());
}

TEST(RemoteRequiredWork, ReadsASourceEffect) {
    const RemoteRequiredWork work = RemoteRequiredWork::sourceEffect(text(sourceEffect()), kScope);
    EXPECT_EQ(work.kind(), RequiredWorkKind::sourceEffect);
    EXPECT_EQ(work.operationType(), "SOURCE_EFFECT");
    EXPECT_EQ(work.payloadVersion(), 1);
    EXPECT_EQ(work.key(), kItem + "/1");
    EXPECT_FALSE(work.payloadText().has_value());
    // Unlike a command, a source effect takes its identity from canonical JSON and includes the
    // payload object itself, as it has no payload_text.
    EXPECT_EQ(work.identityText(), WireJson::canonical(Json{{"id", kItem},
                                                            {"pharmacy_id", kPharmacy},
                                                            {"branch_id", kBranch},
                                                            {"payload_hash", kHash},
                                                            {"payload", {{"a", "2"}, {"b", "1"}}}}));
}

TEST(RemoteRequiredWork, ReadsDirectivesFlatAndNested) {
    const RemoteRequiredWork flat = RemoteRequiredWork::directive(text(flatDirective()), kScope, false);
    const RemoteRequiredWork nested = RemoteRequiredWork::directive(text(nestedDirective()), kScope, true);
    // Looping over pointers avoids copying both objects into the initializer list.
    for (const RemoteRequiredWork* work : {&flat, &nested}) {
        EXPECT_EQ(work->kind(), RequiredWorkKind::directive);
        EXPECT_EQ(work->operationType(), "RECALL");
        EXPECT_EQ(work->state(), "DELIVERED");
        EXPECT_EQ(work->retryCount(), 1);
        EXPECT_EQ(work->key(), kItem + "/1");
    }
    EXPECT_EQ(flat.identityText(), nested.identityText());
    // The caller states which form it expects; a flat directive is not recognised automatically
    // when the nested form is asked for.
    EXPECT_EQ(formatRefusal([] { RemoteRequiredWork::directive(text(flatDirective()), kScope, true); }),
              "Expected object delivery");
}

TEST(RemoteRequiredWork, RefusesForeignOrMalformedItems) {
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string message;
    };
    const auto commandWith = [](const char* key, Json value) {
        Json object = command();
        object[key] = std::move(value);
        return text(object);
    };
    const auto nestedWith = [](const char* part, const char* key, Json value) {
        Json object = nestedDirective();
        object[part][key] = std::move(value);
        return text(object);
    };
    // Each row stores a callable, so nothing is read until the loop below runs it. The lambdas
    // capture commandWith and nestedWith by reference, which works because both outlive the
    // vector. Some rows also fix the order of checks: "p" is reported as a bad UUID rather than a
    // foreign scope, while an upper-case id passes the UUID check and then fails the
    // case-sensitive comparison.
    const std::vector<Case> cases{
        {"command of another terminal",
         [&] { RemoteRequiredWork::command(commandWith("terminal_id", kOther), kScope, true); },
         "Foreign required-work scope"},
        {"scope in upper case",
         [&] { RemoteRequiredWork::command(commandWith("branch_id", upper(kBranch)), kScope, true); },
         "Foreign required-work scope"},
        {"scope id not a UUID", [&] { RemoteRequiredWork::command(commandWith("pharmacy_id", "p"), kScope, true); },
         "Expected UUID pharmacy_id"},
        {"payload version 0", [&] { RemoteRequiredWork::command(commandWith("payload_version", 0), kScope, true); },
         "Invalid command version"},
        {"payload version as text",
         [&] { RemoteRequiredWork::command(commandWith("payload_version", "1"), kScope, true); },
         "Invalid Full Sync attempt"},
        {"payload version fraction",
         [&] {
             std::string raw = text(command());
             // The fraction is written straight into the serialized text, so the JSON writer never
             // has to handle it. The count 19 is the length of "payload_version":3 with its quotes
             // and colon, and the search relies on there being no space after the colon.
             raw.replace(raw.find("\"payload_version\":3"), 19, "\"payload_version\":1.5");
             RemoteRequiredWork::command(raw, kScope, true);
         },
         "Invalid Full Sync attempt"},
        {"command payload hash", [&] { RemoteRequiredWork::command(commandWith("payload_hash", "ab"), kScope, true); },
         "Invalid supplied SHA-256"},
        {"command payload list",
         [&] { RemoteRequiredWork::command(commandWith("payload", Json::array()), kScope, true); },
         "Expected object payload"},
        {"aggregate id", [&] { RemoteRequiredWork::command(commandWith("aggregate_id", "a"), kScope, true); },
         "Expected UUID aggregate_id"},
        {"command state", [&] { RemoteRequiredWork::command(commandWith("state", nullptr), kScope, true); },
         "Expected string state"},
        {"source effect of another branch",
         [&] {
             Json object = sourceEffect();
             object["branch_id"] = kOther;
             RemoteRequiredWork::sourceEffect(text(object), kScope);
         },
         "Foreign required-work scope"},
        {"directive for another Main",
         [&] { RemoteRequiredWork::directive(nestedWith("delivery", "main_terminal_id", kOther), kScope, true); },
         "Foreign required-work scope"},
        {"intent of another id",
         [&] { RemoteRequiredWork::directive(nestedWith("intent", "id", kOther), kScope, true); },
         "Directive identity/hash mismatch"},
        {"intent hash one digit off",
         [&] {
             // Sixty-three d's and one e still make 64 valid hex digits, so the value passes the
             // format check and is refused by the comparison with the delivery's hash.
             RemoteRequiredWork::directive(nestedWith("intent", "payload_hash", std::string(63, 'd') + "e"), kScope,
                                           true);
         },
         "Directive identity/hash mismatch"},
        {"directive without intent",
         [&] {
             Json object = nestedDirective();
             object.erase("intent");
             RemoteRequiredWork::directive(text(object), kScope, true);
         },
         "Expected object intent"},
        {"directive attempt", [&] { RemoteRequiredWork::directive(nestedWith("delivery", "retry_count", -1), kScope, true); },
         "Invalid Full Sync attempt"},
        {"not an object", [] { RemoteRequiredWork::sourceEffect("[]", kScope); }, "Expected direct Full Sync object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal(c.read), c.message) << c.name;
    }
}

// The two kinds disagree on the same words: ACKNOWLEDGED ends a command but not a source effect,
// and APPLIED ends a source effect but not a command. A shared list of final states would break
// one of them.
TEST(RemoteRequiredWork, KnowsWhenTheServiceTreatsItAsFinal) {
    const auto commandIn = [](const char* state) {
        Json object = command();
        object["state"] = state;
        return RemoteRequiredWork::command(text(object), kScope, true).remotelyFinal();
    };
    const auto effectIn = [](const char* state) {
        Json object = sourceEffect();
        object["state"] = state;
        return RemoteRequiredWork::sourceEffect(text(object), kScope).remotelyFinal();
    };
    EXPECT_TRUE(commandIn("CANCELLED"));
    EXPECT_TRUE(commandIn("ACKNOWLEDGED"));
    EXPECT_FALSE(commandIn("APPLIED"));
    EXPECT_TRUE(effectIn("APPLIED"));
    EXPECT_FALSE(effectIn("ACKNOWLEDGED"));
}

TEST(RemoteRequiredWork, SplitsAPendingList) {
    EXPECT_TRUE(RemoteRequiredWork::array("[]").empty());
    // Items holding nothing but an id pass, so array() checks only the shape of the list and
    // leaves scope and fields to the item readers.
    const std::vector<Json> items = RemoteRequiredWork::array(R"([{"id":"1"},{"id":"2"}])");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]["id"], "2");
    EXPECT_EQ(formatRefusal([] { RemoteRequiredWork::array("{}"); }), "Expected direct required-work array");
    EXPECT_EQ(formatRefusal([] { RemoteRequiredWork::array(R"([{},5])"); }), "Expected required-work object");
}

TEST(RequiredWorkFailures, NameTheWork) {
    EXPECT_STREQ(UnimplementedRequiredWork(RequiredWorkKind::sourceEffect, kItem, "SOURCE_EFFECT").what(),
                 ("Unimplemented sourceEffect owner SOURCE_EFFECT (" + kItem + ")").c_str());
    const ExpiryAwaitsWaste waits(kItem);
    EXPECT_STREQ(waits.what(), ("Expiry directive " + kItem +
                                " waits for pending Waste on its lot that Main cannot apply in this synchronization")
                                   .c_str());
    // Handlers that catch StateError must also receive this exception, so its base class is part
    // of the contract.
    EXPECT_NE(dynamic_cast<const StateError*>(&waits), nullptr);
}

}  // namespace
}  // namespace tovera
