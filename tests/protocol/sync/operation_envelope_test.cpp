/*
 * Checks that an operation envelope keeps its exact bytes from creation through storage to
 * restoring. create computes the payload hash and writes nine members in a fixed order; restore
 * reads such bytes, applies its checks in order and keeps the text as it came. The hash covers the
 * payload in its JavaScript form, so white space and the order of index keys do not matter, but
 * the order of other keys does. The last tests pin the admitted operation and version pairs and
 * the form of a supplied hash.
 */
#include "protocol/sync/operation_envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/wire_json.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Upper case is valid for an identifier and must come back unchanged.
constexpr const char* kId = "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA";
constexpr const char* kPharmacy = "11111111-1111-4111-8111-111111111111";
constexpr const char* kBranch = "22222222-2222-4222-8222-222222222222";
constexpr const char* kTerminal = "33333333-3333-4333-8333-333333333333";

// Built to make ordering visible: "10" is inserted before "2", yet index keys are written first
// and in ascending order, while other keys keep insertion order, as "b" before "a" shows. The
// total is text, which preserves its trailing zeros.
Json samplePayload() {
    Json payload = Json::object();
    payload["order_id"] = "o-1";
    payload["total"] = "12.5000";
    payload["10"] = "ten";
    payload["2"] = "two";
    payload["lines"] = Json::array({{{"b", 1}, {"a", "é"}}});
    return payload;
}

OperationEnvelope sampleEnvelope() {
    return OperationEnvelope::create(kId, kPharmacy, kBranch, kTerminal, ProtocolInt64::parse("42"),
                                     SupportedOperation::parse("ORDER_PAYMENT", "3"), samplePayload());
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is replaced. A missing one is reported and then ends the test, because
    // std::string::replace throws for a position past the end.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(OperationEnvelope, CreateWritesTheNineKeysInOrder) {
    const OperationEnvelope envelope = sampleEnvelope();
    // The hash comes from the same function create is expected to use, so this test pins that it
    // covers the payload alone, not the digest itself.
    const std::string hash = WireJson::bundleHash(samplePayload());
    EXPECT_EQ(envelope.wireBytes(),
              std::string(R"({"id":")") + kId + R"(","pharmacy_id":")" + kPharmacy + R"(","branch_id":")" + kBranch +
                  R"(","terminal_id":")" + kTerminal +
                  R"(","local_sequence":"42","operation_type":"ORDER_PAYMENT","schema_version":"3","payload_hash":")" +
                  hash + R"(","payload":{"2":"two","10":"ten","order_id":"o-1","total":"12.5000","lines":[{"b":1,"a":"é"}]}})");
    EXPECT_EQ(envelope.id(), kId);  // upper case is kept
    EXPECT_EQ(envelope.pharmacyId(), kPharmacy);
    EXPECT_EQ(envelope.branchId(), kBranch);
    EXPECT_EQ(envelope.terminalId(), kTerminal);
    EXPECT_EQ(envelope.payloadHash(), hash);
    EXPECT_EQ(envelope.localSequence().toWire(), "42");
    EXPECT_EQ(envelope.operation().operationType(), "ORDER_PAYMENT");
    EXPECT_EQ(envelope.operation().schemaVersion(), "3");
    EXPECT_EQ(WireJson::javascript(envelope.payload()), WireJson::javascript(samplePayload()));
}

TEST(OperationEnvelope, PayloadWithALoneSurrogateIsCreatedAndRestored) {
    const Json payload = {{"note", "a\xED\xA0\xBD"}};  // the WTF-8 form of U+D83D
    const OperationEnvelope created =
        OperationEnvelope::create(kId, kPharmacy, kBranch, kTerminal, ProtocolInt64::parse("1"),
                                  SupportedOperation::parse("ORDER_PAYMENT", "3"), payload);
    EXPECT_NE(created.wireBytes().find(R"("payload":{"note":"a\ud83d"})"), std::string::npos);
    EXPECT_EQ(OperationEnvelope::restore(created.wireBytes()).wireBytes(), created.wireBytes());
    // The accessor gives back the three-byte form it was given, not the escape.
    EXPECT_EQ(created.payload(), payload);
}

TEST(OperationEnvelope, SurvivesWireBytesAndRestoreByteForByte) {
    const OperationEnvelope created = sampleEnvelope();
    const OperationEnvelope restored = OperationEnvelope::restore(created.wireBytes());
    EXPECT_EQ(restored.wireBytes(), created.wireBytes());
    EXPECT_EQ(restored.id(), created.id());
    EXPECT_EQ(restored.pharmacyId(), created.pharmacyId());
    EXPECT_EQ(restored.branchId(), created.branchId());
    EXPECT_EQ(restored.terminalId(), created.terminalId());
    EXPECT_EQ(restored.payloadHash(), created.payloadHash());
    EXPECT_EQ(restored.localSequence(), created.localSequence());
    EXPECT_EQ(restored.operation().operationType(), created.operation().operationType());
    EXPECT_EQ(restored.operation().schemaVersion(), created.operation().schemaVersion());
    // Restoring a second time guards against a change that would appear only after another pass.
    EXPECT_EQ(OperationEnvelope::restore(restored.wireBytes()).wireBytes(), created.wireBytes());
}

TEST(OperationEnvelope, RestoreKeepsReindentedBytesAsTheyCame) {
    const std::string bytes = sampleEnvelope().wireBytes();
    std::string indented;
    for (const char c : bytes) {
        indented += c;
        if (c == ',' || c == '{') {
            indented += "\n  ";
        }
    }
    // No text of the sample holds a comma or a brace, so only white space between tokens is added.
    const OperationEnvelope restored = OperationEnvelope::restore(indented);
    // Stored bytes are returned as read, not written anew from the parsed object.
    EXPECT_EQ(restored.wireBytes(), indented);
    // The added white space does not change the hash, because it is taken from the parsed payload
    // and not from the slice of text.
    EXPECT_EQ(restored.payloadHash(), sampleEnvelope().payloadHash());
}

// The sample envelope's bytes with one member set (in its place) or, for a null value, left out.
std::string withMember(const std::string& key, const Json& value) {
    Json envelope = Json::parse(sampleEnvelope().wireBytes());
    if (value.is_null()) {
        envelope.erase(key);
    } else {
        envelope[key] = value;
    }
    // The hash is not recomputed, so a changed payload would no longer fit it.
    return WireJson::javascript(envelope);
}

TEST(OperationEnvelope, RestoreRefusesChangedOrForeignBytes) {
    const std::string bytes = sampleEnvelope().wireBytes();
    const std::string hash = sampleEnvelope().payloadHash();
    // Same digest, other letter case: it is refused for its form before any comparison with the
    // payload.
    std::string upperHash = hash;
    for (char& c : upperHash) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Swapping order_id and total, or "b" and "a" in a line, keeps the values equal and still
    // breaks the hash, since member order is part of it. A list as payload is refused for its type
    // although its hash would not fit either. 9223372036854775808 is one more than the largest
    // int64, and "0" is below the range although its form is correct.
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"[]", "Expected envelope object"},
        {"\"envelope\"", "Expected envelope object"},
        {withMember("extra", 1), "Unexpected envelope keys"},
        {withMember("local_sequence", nullptr), "Unexpected envelope keys"},
        {withMember("payload_hash", upperHash), "Invalid supplied SHA-256"},
        {withMember("payload_hash", 7), "Expected string payload_hash"},
        {replaced(bytes, R"("total":"12.5000")", R"("total":"12.5001")"), "Envelope integrity mismatch"},
        {replaced(bytes, R"("order_id":"o-1","total":"12.5000")", R"("total":"12.5000","order_id":"o-1")"),
         "Envelope integrity mismatch"},
        {replaced(bytes, R"({"b":1,"a":"é"})", R"({"a":"é","b":1})"), "Envelope integrity mismatch"},
        {withMember("payload", Json::array({1})), "Expected object payload"},
        {withMember("id", "order-1"), "Expected UUID id"},
        {withMember("pharmacy_id", "p"), "Expected UUID pharmacy_id"},
        {withMember("branch_id", "b"), "Expected UUID branch_id"},
        {withMember("terminal_id", 3), "Expected string terminal_id"},
        {withMember("local_sequence", "0"), "Protocol integer out of range"},
        {withMember("local_sequence", "01"), "Expected canonical nonnegative int64 text"},
        {withMember("local_sequence", 1), "Expected string local_sequence"},
        {withMember("local_sequence", "9223372036854775808"), "Protocol integer out of range"},
        {withMember("operation_type", false), "Expected string operation_type"},
        {withMember("schema_version", 3), "Expected string schema_version"},
        {withMember("schema_version", "5"), "Unsupported operation/schema pair"},
        {withMember("operation_type", "order_payment"), "Unsupported operation/schema pair"},
        // Checks run in order: a bad hash is found before a bad identifier.
        {replaced(withMember("id", "x"), hash, upperHash), "Invalid supplied SHA-256"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { OperationEnvelope::restore(c.bytes); }), c.message) << c.bytes;
    }
    // Malformed UTF-8 and truncated text are the strict reader's own refusals.
    EXPECT_NE(formatRefusal([&] { OperationEnvelope::restore(replaced(bytes, "é", "\xC3")); }), "accepted");
    EXPECT_NE(formatRefusal([&] { OperationEnvelope::restore(bytes.substr(0, bytes.size() - 1)); }), "accepted");
}

TEST(OperationEnvelope, ArrayIndexKeysMayComeInAnyOrderInTheBytes) {
    const std::string bytes = sampleEnvelope().wireBytes();
    // JavaScript writes index keys in ascending order whatever their order in the text, so the
    // hash still fits after the swap. The bytes returned keep "10" in front, as they came.
    const std::string swapped = replaced(bytes, R"("2":"two","10":"ten")", R"("10":"ten","2":"two")");
    EXPECT_EQ(OperationEnvelope::restore(swapped).wireBytes(), swapped);
}

TEST(OperationEnvelope, CreateRefusesWhatRestoreWouldRefuse) {
    // A supported pair and a valid sequence, so the refusals come from the argument that a call
    // below changes.
    const SupportedOperation operation = SupportedOperation::parse("SHIFT_COUNT", "2");
    const ProtocolInt64 one = ProtocolInt64::parse("1");
    EXPECT_EQ(formatRefusal([&] {
                  // Fractions must travel as text; a JSON number such as 1.5 is refused before an
                  // envelope exists.
                  OperationEnvelope::create(kId, kPharmacy, kBranch, kTerminal, one, operation, {{"amount", 1.5}});
              }),
              "Unsafe JSON value; protocol decimals and int64 must be strings");
    EXPECT_EQ(formatRefusal([&] {
                  OperationEnvelope::create(kId, kPharmacy, kBranch, kTerminal, one, operation, Json::array({1}));
              }),
              "Expected object payload");
    EXPECT_EQ(formatRefusal([&] {
                  OperationEnvelope::create("id", kPharmacy, kBranch, kTerminal, one, operation, Json::object());
              }),
              "Expected UUID id");
    EXPECT_EQ(formatRefusal([&] {
                  OperationEnvelope::create(kId, kPharmacy, kBranch, kTerminal, ProtocolInt64::parse("0"), operation,
                                            Json::object());
              }),
              "Protocol integer out of range");
}

// The envelope as a whole object written and then restored from its bytes, or its refusal.
std::string writtenWhole(const std::string& id, const Json& payload) {
    // Stays empty unless restore succeeds, in which case the lambda fills it.
    std::string bytes;
    const std::string refusal = formatRefusal([&] {
        Json envelope = Json::object();
        envelope["id"] = id;
        envelope["pharmacy_id"] = kPharmacy;
        envelope["branch_id"] = kBranch;
        envelope["terminal_id"] = kTerminal;
        envelope["local_sequence"] = "7";
        envelope["operation_type"] = "RETAIL_DIRECTIVE_APPLICATION";
        envelope["schema_version"] = "1";
        // Hashing happens inside the lambda too, so a payload that cannot be hashed shows up as a
        // refusal instead of ending the test.
        envelope["payload_hash"] = WireJson::bundleHash(payload);
        envelope["payload"] = payload;
        bytes = OperationEnvelope::restore(WireJson::javascript(envelope)).wireBytes();
    });
    // Bytes and refusals share one string type so that the caller can compare either with a single
    // check.
    return refusal == "accepted" ? bytes : refusal;
}

Json nested(int depth) {
    Json value = "leaf";
    // Runs depth - 1 times, and the object around the value adds the last level: nested(1) is
    // {"deep":"leaf"} and nested(3) is {"deep":[["leaf"]]}. The envelope is one level more, so
    // nested(511) reaches 512 levels in the written text and nested(512) reaches 513.
    for (int level = 1; level < depth; ++level) value = Json::array({value});
    return Json{{"deep", value}};
}

TEST(OperationEnvelope, CreateGivesTheBytesAndRefusalsOfTheWholeEnvelopeWrittenAndRestored) {
    const std::string lone = "\xED\xA0\xBD";  // the WTF-8 form of U+D83D
    const std::string marker = "\xEF\xB7\x90";  // U+FDD0, which the reader uses to mark lone surrogates
    // The unsafe integer is 2 to the power of 53, one above the largest integer JavaScript holds
    // safely. The marker character surrounds a lone surrogate to show that real text containing it
    // is not mistaken for a mark. The last row has two faults, so both ways must also agree on
    // which one is reported first.
    const struct {
        const char* name;
        std::string id;
        Json payload;
    } cases[] = {
        {"sample", kId, samplePayload()},
        {"empty", kId, Json::object()},
        {"texts to escape", kId, {{"q\"\\", "\b\f\n\r\t\x01\x7f"}, {"é", "\xF0\x9F\x98\x80"}}},
        {"lone surrogates in keys and values", kId, {{"k" + lone, "v" + lone}, {"m", marker + lone + marker}}},
        {"index keys nested", kId, {{"x", {{"7", 1}, {"a", 2}, {"0", Json::array({{{"3", nullptr}, {"1", true}}})}}}}},
        {"deepest kept", kId, nested(511)},
        {"one level too deep", kId, nested(512)},
        {"list payload", kId, Json::array({1})},
        {"unsafe integer", kId, {{"n", 9007199254740992LL}}},
        {"malformed text", kId, {{"t", "\xC3"}}},
        {"foreign id", "order-1", samplePayload()},
        {"list payload before foreign id", "order-1", Json::array()},
    };
    for (const auto& c : cases) {
        std::string created;
        const std::string refusal = formatRefusal([&] {
            // Sequence, operation and version repeat the literals in writtenWhole; a change to one
            // side alone would make the accepted cases differ.
            created = OperationEnvelope::create(c.id, kPharmacy, kBranch, kTerminal, ProtocolInt64::parse("7"),
                                                SupportedOperation::parse("RETAIL_DIRECTIVE_APPLICATION", "1"),
                                                c.payload)
                          .wireBytes();
        });
        // This only demands that both ways agree, whether on bytes or on a message. A refusal from
        // one and bytes from the other fail here as well.
        EXPECT_EQ(refusal == "accepted" ? created : refusal, writtenWhole(c.id, c.payload)) << c.name;
    }
    // Agreement alone would also hold if neither way had a depth limit, so the refusal is pinned
    // once by its text.
    EXPECT_EQ(writtenWhole(kId, nested(512)), "Invalid JSON text: nested too deeply");
}

TEST(SupportedOperation, AdmitsExactlyTheTwentyThreePairs) {
    // Versions are listed one by one because a type may start above "1", as ORDER_STATE does, and
    // admits no version outside its list.
    const std::vector<std::pair<const char*, std::vector<const char*>>> table = {
        {"ORDER_STATE", {"2"}},
        {"ORDER_APPROVAL", {"2"}},
        {"ORDER_PAYMENT", {"2", "3", "4"}},
        {"ORDER_CLOSURE", {"2", "3"}},
        {"SALE_RETURN", {"2", "3"}},
        {"CUSTOMER_PAYMENT", {"1"}},
        {"PURCHASE_RECEIPT", {"2", "3", "4", "5", "6"}},
        {"TRANSFER_RECEIPT", {"2", "3"}},
        {"ZERO_ITEM_INITIALIZATION", {"1"}},
        {"MAIN_COMMAND_APPLICATION", {"1"}},
        {"RETAIL_DIRECTIVE_APPLICATION", {"1"}},
        {"CALL_CENTER_ORDER_REJECTION", {"1"}},
        {"SUPPLIER_RETURN", {"1"}},
        {"SHIFT_COUNT", {"2"}},
    };
    int accepted = 0;
    for (const auto& [type, versions] : table) {
        // The range goes one past both ends of the listed versions, 1 to 6, so 0 and 7 must be
        // refused for every type.
        for (int version = 0; version <= 7; ++version) {
            const std::string text = std::to_string(version);
            const bool listed = std::find_if(versions.begin(), versions.end(), [&](const char* v) {
                                    // text is a std::string, so this compares characters and not
                                    // pointers.
                                    return text == v;
                                }) != versions.end();
            const std::string result = formatRefusal([&] { SupportedOperation::parse(type, text); });
            EXPECT_EQ(result, listed ? "accepted" : "Unsupported operation/schema pair") << type << "/" << text;
            accepted += listed ? 1 : 0;
        }
    }
    // Counts the table itself: a pair added to or dropped from both the table and the code would
    // pass the loop but not this.
    EXPECT_EQ(accepted, 23);
    // Matching is exact, with no folding of case, trimming or reading "02" as 2. The pair "ORDER"
    // and "STATE/2" puts a separator inside the version, which must not lead to a match either.
    for (const auto& [type, version] : std::vector<std::pair<const char*, const char*>>{
             {"order_state", "2"}, {"ORDER_STATE", "02"}, {"ORDER_STATE", " 2"}, {"ORDER_STATE ", "2"},
             {"ORDER", "STATE/2"}, {"", ""}}) {
        EXPECT_EQ(formatRefusal([&] { SupportedOperation::parse(type, version); }),
                  "Unsupported operation/schema pair")
            << type << "/" << version;
    }
}

TEST(ServerCommandHash, WantsSixtyFourLowerCaseHexDigits) {
    const std::string good(64, 'a');
    EXPECT_EQ(ServerCommandHash::parse(good).text(), good);
    // Covers one digit too few and one too many, upper case, a letter beyond f, and the empty
    // text. A trailing newline after 64 good digits is refused too, so the whole text has to
    // match.
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                   std::string(63, 'a') + "g", std::string(64, 'a') + "\n", std::string()}) {
        EXPECT_EQ(formatRefusal([&] { ServerCommandHash::parse(bad); }), "Invalid supplied SHA-256") << bad;
    }
}

}  // namespace
}  // namespace tovera
