/*
 * Tests the decoding of downloaded medical data: parts, which arrive as plain or gzip JSON, and
 * the manifest that lists them. Helpers compress text and wrap rows in the part and version
 * envelope that decodeMedicalPart compares with what was asked for. Failures fall into two groups:
 * a value outside a known list costs at most its row, whereas a wrong shape or type refuses the
 * whole part. Rows come back through a base type with a key, and tests cast them to read their
 * fields.
 */
#include "protocol/medical/medical_knowledge.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "protocol/core/failure_log.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Compresses in a single call, which works because the output buffer is sized for the worst case
// beforehand.
std::string gzip(std::string_view text) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
    // wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest possible result for this input; with that room, one Z_FINISH
    // call can end the stream and no loop is needed.
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    // The cast only satisfies zlib's pointer type; deflate reads the input and does not write to
    // it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the oversized buffer to the bytes written, as leftover zeros would otherwise trail the
    // gzip data.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The version defaults to "v3", the one the tests ask for, so a mismatch has to be spelled out.
std::string body(const char* part, const Json& rows, const char* version = "v3") {
    return Json{{"part", part}, {"version", version}, {"rows", rows}}.dump();
}

// Names an object ingredient and no object effect, since a row must have exactly one of the two.
// Tests copy it and change single fields.
Json interaction(const char* id) {
    return Json{{"id", id},          {"subject_ingredient_id", "i1"}, {"object_ingredient_id", "i2"},
                {"kind", "HARMFUL"}, {"severity", "AVOID"},           {"mechanism", "PK_METABOLISM"},
                {"effect_en", "Bleeding"}};
}

TEST(MedicalPart, PlainAndGzipBodiesDecodeAlike) {
    const std::string plain = body("INTERACTIONS", Json::array({interaction("a"), interaction("b")}));
    const MedicalPartRows fromPlain = decodeMedicalPart(plain, "INTERACTIONS", "v3");
    const MedicalPartRows fromGzip = decodeMedicalPart(gzip(plain), "INTERACTIONS", "v3");
    ASSERT_EQ(fromPlain.rows.size(), 2u);
    ASSERT_EQ(fromGzip.rows.size(), 2u);
    for (std::size_t at = 0; at < 2; ++at) {
        EXPECT_EQ(fromPlain.rows[at]->key(), fromGzip.rows[at]->key());
    }
    // A cast to a reference throws when the row has another type, so a wrong decoder fails the
    // test instead of yielding a null pointer.
    const auto& first = dynamic_cast<const MedicalInteraction&>(*fromGzip.rows[0]);
    EXPECT_EQ(first.mechanism(), "PK_METABOLISM");
    EXPECT_EQ(first.objectIngredientId(), "i2");
    EXPECT_EQ(fromGzip.part, "INTERACTIONS");
    EXPECT_EQ(fromGzip.version, "v3");

    // Concatenated gzip members form one body.
    const std::string whole = body("EFFECTS", Json::array({{{"effect_id", "e1"}, {"name_en", ""}}}));
    // The cut after ten bytes falls inside the JSON text, so neither half parses alone. A decoder
    // that stopped after the first gzip member would fail here.
    const std::string split = gzip(whole.substr(0, 10)) + gzip(whole.substr(10));
    EXPECT_EQ(decodeMedicalPart(split, "EFFECTS", "v3").rows[0]->key(), "e1");
}

TEST(MedicalPart, DamagedBodies) {
    // Has to exist before the decoding calls, so that what they log ends up in its entries.
    FailureLogCapture log;
    EXPECT_NE(formatRefusal([] { decodeMedicalPart("\x1F", "EFFECTS", "v3"); }), "accepted");  // plain, not JSON
    // Both gzip marker bytes are present here, so the body takes the gzip path and the error
    // speaks of gzip, unlike the single byte above.
    EXPECT_NE(formatRefusal([] { decodeMedicalPart("\x1F\x8B garbage", "EFFECTS", "v3"); }).find("gzip"),
              std::string::npos);
    const std::string truncated = gzip(body("EFFECTS", Json::array()));
    // Nine bytes are the eight-byte gzip trailer, which holds checksum and length, plus the last
    // byte of the compressed data, so the stream itself is incomplete.
    EXPECT_NE(formatRefusal([&] { decodeMedicalPart(truncated.substr(0, truncated.size() - 9), "EFFECTS", "v3"); }),
              "accepted");
    EXPECT_TRUE(log.entries().empty());  // the decompressor's own format errors pass through

    // A bomb: a small body that inflates past the cap fails as a damaged part and is logged.
    const std::string bomb = gzip(std::string(kMaxMedicalPartBytes + 1, ' '));
    // The text is one byte over the cap, the smallest size that must fail. Repeated spaces
    // compress very well, so the limit has to apply to the inflated size.
    EXPECT_EQ(formatRefusal([&] { decodeMedicalPart(bomb, "EFFECTS", "v3"); }), "Medical data part is damaged");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.medical_snapshot");
    // The byte 0xFF never occurs in UTF-8. The quotes around it make the body a JSON string in
    // form, so the refusal is about the encoding.
    EXPECT_EQ(formatRefusal([] { decodeMedicalPart("\"\xFF\"", "EFFECTS", "v3"); }), "Invalid UTF-8 text");
}

TEST(MedicalPart, EnvelopeRefusals) {
    const struct {
        std::string bytes;
        // The part asked for, which may differ from the one written in the bytes.
        const char* part;
        // The text "accepted" stands for a call that refused nothing.
        const char* message;
    } cases[] = {
        {R"({"part": "EFFECTS", "version": "v3"})", "EFFECTS", "Expected medical data part"},
        {R"({"part": "EFFECTS", "version": 3, "rows": []})", "EFFECTS",
         "Medical data part is not the part and version asked for"},
        {body("EFFECTS", Json::array()), "INGREDIENTS", "Medical data part is not the part and version asked for"},
        {body("DOSES", Json::array()), "DOSES", "Medical data part this app does not keep"},
        // The envelope is compared before the part's decoder is looked up.
        {body("EFFECTS", Json::array()), "DOSES", "Medical data part is not the part and version asked for"},
        {body("EFFECTS", Json::array({1})), "EFFECTS", "Expected medical data row"},
        {body("EFFECTS", Json::array({{{"effect_id", "e"}, {"name_en", "x"}}, {{"effect_id", "e"}, {"name_en", ""}}})),
         "EFFECTS", "Medical data part names a row twice"},
        {body("EFFECTS", Json::array()), "EFFECTS", "accepted"},
    };
    for (const auto& c : cases) {
        // The version asked for is always "v3", so the numeric version 3 is reported as a mismatch
        // and not as a type error. A repeated row id fails the part even though the two rows
        // differ in name.
        EXPECT_EQ(formatRefusal([&] { decodeMedicalPart(c.bytes, c.part, "v3"); }), c.message) << c.bytes;
    }
    EXPECT_EQ(decodeMedicalPart(body("EFFECTS", Json::array()), "EFFECTS", "v3").skippedRows, 0);
}

// An unknown kind makes a row unusable and drops it, whereas an unknown mechanism is only cleared
// and the row stays.
TEST(MedicalPart, ListedValueMissesDropTheRowOnly) {
    Json unknownKind = interaction("a");
    unknownKind["kind"] = "MILD";
    Json unknownMechanism = interaction("b");
    unknownMechanism["mechanism"] = "PK_OTHER";
    Json rule{{"type", "RULE"}, {"tag_a", "t1"}, {"tag_b", "t2"}, {"kind", "SYNERGY"}, {"severity", "WATCH"},
              {"text_en", "x"}};
    // Three rows go in: "a" with an unknown kind, a good "a", and "b" with an unknown mechanism.
    // One is skipped and two remain; the second "a" is no duplicate because the dropped row does
    // not hold its id.
    const MedicalPartRows interactions = decodeMedicalPart(
        body("INTERACTIONS", Json::array({unknownKind, interaction("a"), unknownMechanism})), "INTERACTIONS", "v3");
    EXPECT_EQ(interactions.skippedRows, 1);
    ASSERT_EQ(interactions.rows.size(), 2u);  // the dropped row's id is free again
    // Row "b" has moved up to index 1 and reads as having no mechanism.
    EXPECT_FALSE(dynamic_cast<const MedicalInteraction&>(*interactions.rows[1]).mechanism());

    const MedicalPartRows tags = decodeMedicalPart(
        body("EFFECT_TAGS", Json::array({rule,
                                         {{"type", "NAME"}, {"tag_code", "t1"}, {"name_en", "Sedation"}},
                                         {{"type", "TAG"}, {"ingredient_id", "NAME"}, {"tag_code", "t1"}}})),
        "EFFECT_TAGS", "v3");
    EXPECT_EQ(tags.skippedRows, 1);
    ASSERT_EQ(tags.rows.size(), 2u);
    // The dropped rule leaves no gap, so the NAME row is now first.
    EXPECT_EQ(tags.rows[0]->key(), "NAME\nt1");
    // Keys start with the row type and join their parts with line breaks. The ingredient id "NAME"
    // is chosen to look like a type, and the two keys still differ.
    EXPECT_EQ(tags.rows[1]->key(), "TAG\nNAME\nt1");
}

// In contrast to unknown listed values, a wrong type or a missing required field refuses the whole
// part, even if one row is at fault.
TEST(MedicalPart, RowRefusalsFailThePart) {
    const Json product{{"product_id", "p"}, {"effect_ids", Json::array()}, {"ingredients", Json::array()}};
    // A negative position is valid, while a fraction such as 1.5 is refused. The systemic key is
    // left out on purpose for the default checked at the end.
    const Json usage{{"code", "ORAL"}, {"name_en", "Oral"}, {"position", -1}};
    Json both = interaction("a");
    both["object_effect_id"] = "e1";
    Json neither = interaction("a");
    neither.erase("object_ingredient_id");
    // A mechanism that is an unknown string would only be cleared; a number is a wrong type and
    // fails the part.
    Json numericMechanism = interaction("a");
    numericMechanism["mechanism"] = 4;
    // Takes the row by value, so the shared base row stays unchanged for the cases that follow.
    const auto without = [](Json row, const char* key) {
        row.erase(key);
        return row;
    };
    const auto with = [](Json row, const char* key, Json value) {
        row[key] = std::move(value);
        return row;
    };
    // The usage row with both a null systemic and a numeric code expects the systemic message,
    // which fixes the order of those two checks. A product id of one space is accepted where an
    // empty one is not.
    const struct {
        const char* part;
        Json row;
        const char* message;
    } cases[] = {
        {"PRODUCTS", product, "accepted"},
        {"PRODUCTS", without(product, "effect_ids"), "Expected list effect_ids"},
        {"PRODUCTS", with(product, "effect_ids", Json::array({""})), "Expected ids effect_ids"},
        {"PRODUCTS", with(product, "ingredients", Json::array({1})), "Expected product ingredient"},
        {"PRODUCTS", with(product, "product_id", ""), "Expected product_id"},
        {"PRODUCTS", with(product, "product_id", " "), "accepted"},  // a blank is a character
        {"PRODUCTS", with(product, "name_ar", 1), "Expected nullable string name_ar"},
        {"INGREDIENTS", Json{{"ingredient_id", "i"}, {"name_en", ""}}, "accepted"},
        {"INGREDIENTS", Json{{"ingredient_id", "i"}, {"name_en", ""}, {"effect_ids", nullptr}},
         "Expected list effect_ids"},
        {"INGREDIENTS", Json{{"ingredient_id", "i"}, {"name_en", 1}}, "Expected string name_en"},
        {"USAGE_TYPES", usage, "accepted"},
        {"USAGE_TYPES", with(usage, "position", 1.5), "Expected position"},
        {"USAGE_TYPES", with(with(usage, "systemic", nullptr), "code", 1), "Expected systemic"},
        {"USAGE_TYPES", with(usage, "code", ""), "Expected code"},
        {"INTERACTIONS", both, "An interaction names one ingredient or one product effect"},
        {"INTERACTIONS", neither, "An interaction names one ingredient or one product effect"},
        {"INTERACTIONS", numericMechanism, "Expected string mechanism"},
        {"INTERACTIONS", with(interaction("a"), "kind", 1), "Expected string kind"},
        {"ENZYME_ROLES", Json{{"ingredient_id", "i"}, {"enzyme", "CYP3A4"}}, "Expected string role"},
        {"EFFECT_TAGS", Json{{"type", "name"}}, "Expected effect tag row type"},
        {"EFFECT_TAGS", Json{{"tag_code", "t"}}, "Expected effect tag row type"},
        {"EFFECT_TAGS", Json{{"type", "NAME"}, {"tag_code", "t"}, {"name_en", ""}}, "Expected name_en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { decodeMedicalPart(body(c.part, Json::array({c.row})), c.part, "v3"); }),
                  c.message)
            << c.row.dump();
    }
    const auto usageRows = decodeMedicalPart(body("USAGE_TYPES", Json::array({usage})), "USAGE_TYPES", "v3");
    // A missing systemic key reads as true, although an explicit null is refused.
    EXPECT_TRUE(dynamic_cast<const MedicalUsageType&>(*usageRows.rows[0]).systemic());
    const auto ingredientRows = decodeMedicalPart(
        body("INGREDIENTS", Json::array({{{"ingredient_id", "i"}, {"name_en", ""}}})), "INGREDIENTS", "v3");
    // For an ingredient a missing effect_ids means no effects, while null is refused. For a
    // product the key is required.
    EXPECT_TRUE(dynamic_cast<const MedicalIngredient&>(*ingredientRows.rows[0]).effectIds().empty());
}

TEST(MedicalProductIngredient, WritesItsJsonForm) {
    const auto rows = decodeMedicalPart(
        body("PRODUCTS", Json::array({{{"product_id", "p"},
                                       {"effect_ids", Json::array({"e1"})},
                                       {"ingredients", Json::array({{{"ingredient_id", "i1"}, {"strength_text", "5 mg"}}})}}})),
        "PRODUCTS", "v3");
    const auto& product = dynamic_cast<const MedicalProduct&>(*rows.rows[0]);
    // Comparing the text fixes the key order as well, and shows that a missing concentration_key
    // is written as null.
    EXPECT_EQ(product.ingredients()[0].toJson().dump(),
              R"({"ingredient_id":"i1","strength_text":"5 mg","concentration_key":null})");
}

// The manifest keeps the part DOSES, which decodeMedicalPart refuses, so listing a part does not
// mean it can be decoded. A rowCount that is no number does not matter either.
TEST(MedicalManifest, DecodesPartsInOrder) {
    const MedicalManifest manifest = MedicalManifest::fromJson(Json::parse(
        R"({"parts": [{"part": "PRODUCTS", "version": "7", "rowCount": "many"}, {"part": "DOSES", "version": "1"}]})"));
    ASSERT_EQ(manifest.parts().size(), 2u);
    EXPECT_EQ(manifest.parts()[1].part(), "DOSES");
    EXPECT_EQ(manifest.parts()[0].version(), "7");
    // The repeated PRODUCTS entry has no version, yet the message is about the repeat, so the name
    // is checked for duplicates before the version is read.
    const struct {
        const char* manifest;
        const char* message;
    } cases[] = {
        {R"([])", "Expected medical data manifest"},
        {R"({"parts": [1]})", "Expected medical data manifest part"},
        {R"({"parts": [{"part": 1}]})", "Expected string part"},
        {R"({"parts": [{"part": "", "version": "1"}]})", "Expected part"},
        {R"({"parts": [{"part": "PRODUCTS", "version": ""}]})", "Expected version"},
        {R"({"parts": [{"part": "PRODUCTS", "version": "1"}, {"part": "PRODUCTS"}]})",
         "Medical data manifest names a part twice"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatRefusal([&] { MedicalManifest::fromJson(Json::parse(c.manifest)); }), c.message);
    }
    // The exception puts the code it was given at the end of its message.
    EXPECT_STREQ(MedicalPartKept("NOT_FOUND").what(), "Medical data part kept: NOT_FOUND");
}

}  // namespace
}  // namespace tovera
