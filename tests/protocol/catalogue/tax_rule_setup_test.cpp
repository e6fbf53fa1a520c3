/*
 * Follows a tax rule from the values entered, through the request text, to the answer that must
 * match it. Integers and rates are first brought to a canonical text, which the request then
 * writes out. An answer is read under much the same rules as a request, and verifyRequest compares
 * the two by meaning, so another spelling of the same rate or instant passes. The tests start from
 * one valid set of values or one valid answer and alter it. Where nothing is thrown, formatRefusal
 * returns "accepted". The last test covers the separate VatRate reader, which falls back to
 * defaults.
 */
#include "protocol/catalogue/tax_rule_setup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// The defaults form a valid request with no end and no reference, so a case that changes one field
// is refused for that field alone. The padding in code is deliberate: the request keeps it, the
// answer must not.
struct RequestValues {
    std::string code = " VAT14 ";
    std::string taxType = "VAT";
    std::string rate = "14";
    std::string version = "1";
    std::string inclusionMode = "INCLUSIVE";
    std::string calculationOrder = "2";
    std::string effectiveFrom = "2024-01-01T00:00:00+02:00";
    std::optional<std::string> effectiveTo;
    std::optional<std::string> sourceReference;

    // Validation happens in the constructor, so this call is what throws, and refusal cases have
    // to wrap it.
    TaxRuleCreateRequest build() const {
        return TaxRuleCreateRequest(code, taxType, rate, version, inclusionMode, calculationOrder, effectiveFrom,
                                    effectiveTo, sourceReference);
    }
};

// Plays the server: it echoes the request, adds an id and a creation time, and trims the code. The
// trimmed code is fixed text, so the answer matches only requests that keep the default code.
Json answerFor(const TaxRuleCreateRequest& request) {
    Json answer = {{"id", "11111111-1111-4111-8111-111111111111"}};
    // items() refers to the object it is called on, so the JSON is held in a named variable for
    // the length of the loop.
    const Json asked = request.toJson();
    for (const auto& [key, value] : asked.items()) {
        answer[key] = value;
    }
    answer["code"] = "VAT14";
    // Creation times may use this form with a space and a two-digit offset. The effective times
    // may not, as the "database form start" case shows.
    answer["created_at"] = "2024-01-01 00:00:00+00";
    return answer;
}

// Integers are accepted as text or as JSON integers from 1 to 2147483647 and come back as text.
// Rates are padded to six decimals and stop at 999.999999.
TEST(TaxRuleSetup, TaxIntegerAndRate) {
    EXPECT_EQ(taxInteger("1"), "1");
    EXPECT_EQ(taxInteger(1), "1");
    EXPECT_EQ(taxInteger(2147483647), "2147483647");
    EXPECT_EQ(taxRate("14"), "14.000000");
    EXPECT_EQ(taxRate("0"), "0.000000");
    EXPECT_EQ(taxRate("999.999999"), "999.999999");
    EXPECT_EQ(taxRate("14.5"), "14.500000");

    struct Case {
        std::function<void()> step;
        const char* message;
    };
    // The message shows which check stopped the value. Zero is well-formed text but below the
    // range, whereas -1 already fails as nonnegative text. 1.0000001 has seven decimals and fails
    // on scale, not on size.
    const std::vector<Case> cases{
        {[] { taxInteger("01"); }, "Expected canonical nonnegative int64 text"},
        {[] { taxInteger(0); }, "Protocol integer out of range"},
        {[] { taxInteger(-1); }, "Expected canonical nonnegative int64 text"},
        {[] { taxInteger(1.5); }, "Exact tax integer required"},
        {[] { taxInteger(nullptr); }, "Exact tax integer required"},
        {[] { taxInteger(2147483648); }, "Tax integer exceeds PostgreSQL integer range"},
        {[] { taxRate("1000"); }, "Tax rate exceeds numeric(9,6) range"},
        {[] { taxRate("-0.000001"); }, "Tax rate exceeds numeric(9,6) range"},
        {[] { taxRate("1.0000001"); }, "Excess decimal scale"},
        {[] { taxRate("abc"); }, "Expected decimal text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal(c.step), c.message);
    }
}

TEST(TaxRuleSetup, RequestTextKeepsValuesAndCanonicalNumbers) {
    RequestValues values;
    values.effectiveTo = "2025-01-01T00:00:00Z";
    values.sourceReference = " law 5 ";
    const TaxRuleCreateRequest request = values.build();
    // The whole string is compared, so the key order counts as well as the values. Code and
    // reference keep their blanks; only the rate is rewritten, from 14 to 14.000000.
    EXPECT_EQ(request.rawJson(),
              R"({"code":" VAT14 ","tax_type":"VAT","rate":"14.000000","version":"1","inclusion_mode":"INCLUSIVE",)"
              R"("calculation_order":"2","effective_from":"2024-01-01T00:00:00+02:00",)"
              R"("effective_to":"2025-01-01T00:00:00Z","source_reference":" law 5 "})");
    // Reading a request back must change nothing, which needs the canonical rate to be accepted as
    // input and to stay the same.
    EXPECT_EQ(TaxRuleCreateRequest::fromJson(request.toJson()).rawJson(), request.rawJson());

    const TaxRuleCreateRequest open = RequestValues().build();
    // The two optional values differ when empty: an open end is written as null, an empty
    // reference leaves its key out.
    EXPECT_EQ(open.toJson().at("effective_to"), nullptr);
    EXPECT_FALSE(open.toJson().contains("source_reference"));
    Json integers = open.toJson();
    integers["version"] = 3;
    EXPECT_EQ(TaxRuleCreateRequest::fromJson(integers).toJson().at("version"), "3");
}

TEST(TaxRuleSetup, RequestRefusals) {
    struct Case {
        const char* name;
        std::function<void(RequestValues&)> mutate;
        const char* message;
    };
    // The ends are compared as instants, not as text: 2024-01-01T00:00:00+02:00 and
    // 2023-12-31T22:00:00Z are the same moment, so the interval has zero length and is refused.
    const std::vector<Case> cases{
        {"blank code", [](RequestValues& v) { v.code = "   "; }, "Tax rule metadata required"},
        {"blank type", [](RequestValues& v) { v.taxType = ""; }, "Tax rule metadata required"},
        {"lower-case mode", [](RequestValues& v) { v.inclusionMode = "inclusive"; }, "Tax rule metadata required"},
        {"space instead of T", [](RequestValues& v) { v.effectiveFrom = "2024-01-01 00:00:00+02:00"; },
         "Expected zoned protocol instant"},
        {"bad end", [](RequestValues& v) { v.effectiveTo = "2025"; }, "Expected zoned protocol instant"},
        {"end equals start", [](RequestValues& v) { v.effectiveTo = v.effectiveFrom; },
         "Tax effective interval must be positive"},
        {"same instant other offset", [](RequestValues& v) { v.effectiveTo = "2023-12-31T22:00:00Z"; },
         "Tax effective interval must be positive"},
        {"rate too big", [](RequestValues& v) { v.rate = "1000"; }, "Tax rate exceeds numeric(9,6) range"},
        {"version zero", [](RequestValues& v) { v.version = "0"; }, "Protocol integer out of range"},
        {"order too big", [](RequestValues& v) { v.calculationOrder = "2147483648"; },
         "Tax integer exceeds PostgreSQL integer range"},
    };
    for (const Case& c : cases) {
        RequestValues values;
        c.mutate(values);
        EXPECT_EQ(formatRefusal([&] { values.build(); }), c.message) << c.name;
    }
    // An absent version gives the same message as a null or fractional one.
    Json noVersion = RequestValues().build().toJson();
    noVersion.erase("version");
    EXPECT_EQ(formatRefusal([&] { TaxRuleCreateRequest::fromJson(noVersion); }), "Exact tax integer required");
    Json numericRate = RequestValues().build().toJson();
    // A rate must be text even though version and order may be JSON integers.
    numericRate["rate"] = 14;
    EXPECT_EQ(formatRefusal([&] { TaxRuleCreateRequest::fromJson(numericRate); }), "Expected string rate");
}

TEST(TaxRuleSetup, AnswerReadsLikeARequest) {
    const TaxRuleCreateRequest request = RequestValues().build();
    const TaxRule rule(answerFor(request));
    EXPECT_EQ(rule.id(), "11111111-1111-4111-8111-111111111111");
    // The rule gives back the answer as it was received, including the form of created_at.
    EXPECT_EQ(rule.toJson().dump(), answerFor(request).dump());

    // The fractional version is refused with the unsafe-value message, not with taxInteger's own,
    // so the check against fractional numbers comes before the version is read.
    const std::vector<test::NamedMutation> cases{
        {"id missing", [](Json& a) { a.erase("id"); }, "Expected string id"},
        {"fractional version", [](Json& a) { a["version"] = 1.5; },
         "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"database form start", [](Json& a) { a["effective_from"] = "2024-01-01 00:00:00+02"; },
         "Expected zoned protocol instant"},
        {"created null", [](Json& a) { a["created_at"] = nullptr; }, "Expected string created_at"},
        {"updated malformed", [](Json& a) { a["updated_at"] = "later"; }, "Expected zoned protocol instant"},
    };
    for (const test::NamedMutation& c : cases) {
        Json answer = answerFor(request);
        c.mutate(answer);
        // The braces matter: with round brackets this statement would declare a new variable named
        // answer instead of reading the existing one.
        EXPECT_EQ(formatRefusal([&] { TaxRule{answer}; }), c.expected) << c.fault;
    }
    // created_at may be absent, but when the key is there it must hold text; null is refused
    // above.
    Json noTimes = answerFor(request);
    noTimes.erase("created_at");
    EXPECT_EQ(formatRefusal([&] { TaxRule{noTimes}; }), "accepted");
}

TEST(TaxRuleSetup, VerifyRequest) {
    RequestValues values;
    values.rate = "14.500000";
    values.sourceReference = " ref ";
    const TaxRuleCreateRequest request = values.build();
    struct Case {
        const char* name;
        std::function<void(Json&)> mutate;
        bool accepted;
    };
    // Rate, version and start may be spelled differently if they mean the same: 14.5 equals
    // 14.500000, and 1 equals "1". The code is compared with the trimmed request, so an answer
    // repeating the request's own blanks is refused. An absent end counts as null.
    const std::vector<Case> cases{
        {"as asked", [](Json&) {}, true},
        {"shorter rate, integer version, other offset",
         [](Json& a) {
             a["rate"] = "14.5";
             a["version"] = 1;
             a["source_reference"] = "ref";
             a["effective_from"] = "2023-12-31T22:00:00Z";
         },
         true},
        {"untrimmed code", [](Json& a) { a["code"] = " VAT14 "; }, false},
        {"other type", [](Json& a) { a["tax_type"] = "SALES"; }, false},
        {"other rate", [](Json& a) { a["rate"] = "14.4"; }, false},
        {"other version", [](Json& a) { a["version"] = "2"; }, false},
        {"other order", [](Json& a) { a["calculation_order"] = 3; }, false},
        {"other mode", [](Json& a) { a["inclusion_mode"] = "EXCLUSIVE"; }, false},
        {"other start", [](Json& a) { a["effective_from"] = "2024-01-01T00:00:00Z"; }, false},
        {"end for open request", [](Json& a) { a["effective_to"] = "2030-01-01T00:00:00Z"; }, false},
        {"end missing", [](Json& a) { a.erase("effective_to"); }, true},
        {"reference missing", [](Json& a) { a.erase("source_reference"); }, false},
    };
    for (const Case& c : cases) {
        Json answer = answerFor(request);
        // answerFor copied the padded " ref "; the trimmed form is set before the mutation so that
        // a case can still override or erase it.
        answer["source_reference"] = "ref";
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { TaxRule(answer).verifyRequest(request); }),
                  c.accepted ? "accepted" : "Tax rule response differs from original request")
            << c.name;
    }
    const TaxRuleCreateRequest unreferenced = RequestValues().build();
    Json answer = answerFor(unreferenced);
    EXPECT_EQ(formatRefusal([&] { TaxRule(answer).verifyRequest(unreferenced); }), "accepted");
    // A reference nobody asked for is refused, just as a requested one that does not come back.
    answer["source_reference"] = "x";
    EXPECT_EQ(formatRefusal([&] { TaxRule(answer).verifyRequest(unreferenced); }),
              "Tax rule response differs from original request");
}

TEST(TaxRuleSetup, VatRateDefaults) {
    const VatRate full =
        VatRate::fromJson({{"rate", "14"}, {"net", "100.0000"}, {"vat", "14.0000"}, {"taxName", "VAT"}, {"taxNameAr", "ض"}});
    EXPECT_EQ(full.rate(), "14");
    EXPECT_EQ(full.net(), "100.0000");
    EXPECT_EQ(full.vat(), "14.0000");
    EXPECT_EQ(full.taxName(), "VAT");
    EXPECT_EQ(full.taxNameAr(), "ض");
    // This reader does not refuse wrong types. A numeric rate becomes empty text, absent amounts
    // become 0.0000, and a name that is not text is left out.
    const VatRate bare = VatRate::fromJson({{"rate", 14}, {"taxName", 5}});
    EXPECT_EQ(bare.rate(), "");
    EXPECT_EQ(bare.net(), "0.0000");
    EXPECT_EQ(bare.vat(), "0.0000");
    EXPECT_FALSE(bare.taxName());
    EXPECT_FALSE(bare.taxNameAr());
}

}  // namespace
}  // namespace tovera
