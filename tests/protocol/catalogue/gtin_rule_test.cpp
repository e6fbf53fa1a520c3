/*
 * Checks the rule that turns a scanned or typed product code into its 14-digit GTIN or names the
 * reason for refusing it. gtinRule trims the text and tests shape, check digit and reserved number
 * ranges; a result holds either a GTIN or a problem. gtinItemForms takes the 14-digit form and
 * lists the codes of the same item at other packaging levels.
 */
#include "protocol/catalogue/gtin_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovera {
namespace {

TEST(GtinRule, AcceptsEveryLengthAsItsFourteenDigitForm) {
    const struct {
        const char* code;
        const char* gtin;
    } cases[] = {
        {" 4006381333931\t", "04006381333931"},  // white space around is removed
        {"96385074", "00000096385074"},          // GTIN-8 gets six leading zeros
        {"036000291452", "00036000291452"},
        {"312345678906", "00312345678906"},
        {"14006381333938", "14006381333938"},
        {"9790000000001", "09790000000001"},  // 979 lies below the coupon range
    };
    for (const auto& c : cases) {
        const GtinCheck check = gtinRule(c.code);
        EXPECT_EQ(check.gtin(), std::optional<std::string>(c.gtin)) << c.code;
        EXPECT_FALSE(check.problem()) << c.code;
    }
}

TEST(GtinRule, NamesWhyACodeIsRefused) {
    // Check digits come before ranges: 400638133393 would also fall in the 04 range, yet it is
    // reported for its check digit. White space inside a code is not removed.
    const struct {
        const char* code;
        GtinProblem problem;
    } cases[] = {
        {"4006381333932", GtinProblem::checkDigit},
        {"400638133393", GtinProblem::checkDigit},  // 12 digits, wrong check digit
        {"4006381333", GtinProblem::shape},         // 10 digits
        {"400638133393A", GtinProblem::shape},
        {"", GtinProblem::shape},
        {"4006381 333931", GtinProblem::shape},
        {"\xD9\xA4" "006381333931", GtinProblem::shape},  // an Arabic-Indic digit is no ASCII digit
        {"01234565", GtinProblem::restricted},        // GTIN-8 beginning with 0
        {"21234569", GtinProblem::restricted},        // GTIN-8 beginning with 2
        {"212345678909", GtinProblem::restricted},    // 13-digit form 02...
        {"412345678903", GtinProblem::restricted},    // 13-digit form 04...
        {"2000000000008", GtinProblem::restricted},
        {"2900000000001", GtinProblem::restricted},
        {"9800000000007", GtinProblem::restricted},
        {"9990000000005", GtinProblem::restricted},
        {"12000000000005", GtinProblem::restricted},  // the indicator is dropped before the test
    };
    for (const auto& c : cases) {
        const GtinCheck check = gtinRule(c.code);
        EXPECT_EQ(check.problem(), std::optional<GtinProblem>(c.problem)) << c.code;
        EXPECT_FALSE(check.gtin()) << c.code;
    }
}

TEST(GtinRule, CheckDigitOfOnlyDigits) {
    // The first twelve digits, weighted 3 and 1 in turn from the right, add up to 89, so the check
    // digit is 1, which completes 90.
    EXPECT_TRUE(gtinCheckDigitValid("4006381333931"));
    EXPECT_TRUE(gtinCheckDigitValid("96385074"));
    EXPECT_FALSE(gtinCheckDigitValid("4006381333932"));
    EXPECT_FALSE(gtinCheckDigitValid(""));
    EXPECT_FALSE(gtinCheckDigitValid("40063813339x1"));
}

TEST(GtinRule, ItemFormsCoverEveryOtherPackagingLevel) {
    // The given code comes first, then the other indicators from 0 to 8. One step of the indicator
    // adds 3 to the weighted sum, so the check digit drops by 3 modulo 10: 1, 8, 5, 2 and so on.
    const std::vector<std::string> forms = gtinItemForms("14006381333938");
    const std::vector<std::string> expected = {
        "14006381333938", "04006381333931", "24006381333935", "34006381333932", "44006381333939",
        "54006381333936", "64006381333933", "74006381333930", "84006381333937",
    };
    EXPECT_EQ(forms, expected);
    for (const std::string& form : forms) {
        EXPECT_TRUE(gtinCheckDigitValid(form)) << form;
    }
}

TEST(GtinRule, ItemFormsOfAnythingElseAreTheCodeAlone) {
    // The first code has a valid check digit but indicator 9, which takes no part in the item
    // forms. The 13-digit code is not padded, so callers must pass the 14-digit form.
    for (const char* code : {"94006381333934", "4006381333931", "1400638133393X", "", "014006381333938"}) {
        EXPECT_EQ(gtinItemForms(code), std::vector<std::string>{code}) << code;
    }
}

}  // namespace
}  // namespace tovera
