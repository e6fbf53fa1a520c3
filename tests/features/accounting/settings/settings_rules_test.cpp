/*
 * Checks the rules behind the payment method form and the tax dialog without showing either. For
 * payment methods it follows a record from decoding, through the typed choice and the reason it
 * cannot be saved, to the JSON sent; for taxes, from the typed percent to a patch and a note about
 * the change. The two differ in what they send: a payment method sends its full set of keys, with
 * null for what is blank, while editing a tax sends just the keys that changed.
 */
#include <gtest/gtest.h>

#include "features/accounting/settings/payment_method_form.h"
#include "features/accounting/settings/tax_dialogs.h"
#include "protocol/accounting/settings.h"
#include "protocol/accounting/settings_choices.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera::settings {
namespace {

using namespace Qt::StringLiterals;

TEST(PaymentMethodRecords, DecodeAsThePointOfSaleSendsThem) {
    // Numbers and texts are both accepted for the id and the fees, and end up as text: 2.5 becomes
    // "2.5", while "1.50" keeps its last zero.
    const PaymentMethodRow card = PaymentMethodRow::fromJson({{"id", 4}, {"name", "Card"}, {"arrives_in", "BANK"},
                                                              {"fee_percent", 2.5}, {"fee_fixed", "1.50"},
                                                              {"arrives_after_bank_days", 2}, {"row_version", 7}});
    EXPECT_EQ(card.id, "4");
    EXPECT_EQ(card.feePercent, "2.5");
    EXPECT_EQ(card.feeFixed, "1.50");
    EXPECT_EQ(card.arrivesAfterBankDays, 2);
    EXPECT_EQ(card.rowVersion, 7);
    EXPECT_FALSE(card.stopped);

    // Missing or unusable fields fall back instead of failing: the name to empty, the row version
    // to 1, and bank days of 1.5 to no value because they are not whole.
    const PaymentMethodRow bare = PaymentMethodRow::fromJson({{"id", "m"}, {"fee_percent", nullptr},
                                                              {"arrives_after_bank_days", 1.5}, {"status", "STOPPED"}});
    EXPECT_EQ(bare.name, "");
    EXPECT_FALSE(bare.feePercent);
    EXPECT_FALSE(bare.arrivesAfterBankDays);
    EXPECT_EQ(bare.rowVersion, 1);
    EXPECT_TRUE(bare.stopped);

    // The leniency stops here: arrives_in must be text, and a number in its place makes the
    // decoding throw.
    EXPECT_THROW(PaymentMethodRow::fromJson({{"id", "m"}, {"arrives_in", 3}}), TypeError);
    EXPECT_EQ(BankChoice::fromJson({{"id", 9}, {"name", "National Bank"}}).id, "9");
}

TEST(PaymentMethodChoice, NumbersAreReadAsTyped) {
    // Hexadecimal is accepted, with a sign and in either case, and so are a bare leading or
    // trailing point, as in ".5" and "5.".
    for (const char* number : {"2", " 2.5 ", "-3", "+4", ".5", "5.", "1e3", "2.5E-2", "0x1F", "-0XfF"}) {
        EXPECT_TRUE(readsAsNumber(QString::fromLatin1(number))) << number;
    }
    // An exponent or a hexadecimal prefix needs digits after it, and hexadecimal takes no
    // fraction. 1e999 is well formed but too large for a double, so it is refused like a word.
    for (const char* word : {"", "abc", "1.2.3", ".", "e5", "1e", "0x", "0x1.5", "nan", "inf", "1e999", "2,5"}) {
        EXPECT_FALSE(readsAsNumber(QString::fromLatin1(word))) << word;
    }
}

TEST(PaymentMethodChoice, TheFirstReasonThatHoldsIsGiven) {
    struct Case {
        MethodChoice choice;
        QString reason;
    };
    const std::optional<std::string> bank("BANK"), cash("CASH"), statement("BANK_STATEMENT"), hand("BY_HAND");
    // The fields are where the money arrives, the account, how it clears, the percent fee, the
    // fixed fee and the bank days. The first row has two faults, no account and a fee of "x", and
    // must report the account, so the unreadable number is checked later. The last two rows have
    // every choice in place, which leaves the unreadable number as the reason.
    const std::vector<Case> cases{
        {{bank, std::nullopt, statement, u"x"_s, {}, {}}, u"Choose the bank account the money arrives in."_s},
        {{cash, std::nullopt, statement, {}, {}, {}}, u"A method cleared by bank statement needs a bank to arrive in."_s},
        {{std::nullopt, std::nullopt, statement, {}, {}, {}}, u"A method cleared by bank statement needs a bank to arrive in."_s},
        {{cash, std::nullopt, hand, {}, {}, u"2"_s}, u"Bank days apply only to money that arrives in a bank."_s},
        {{cash, std::nullopt, std::nullopt, {}, u" 1 "_s, {}}, u"A fee applies only once you choose how the money clears."_s},
        {{bank, std::string("b1"), statement, u"2"_s, u"one"_s, {}}, u"Type the fee and days in numbers."_s},
        {{bank, std::string("b1"), statement, {}, {}, u"two"_s}, u"Type the fee and days in numbers."_s},
    };
    for (const Case& each : cases) EXPECT_EQ(whyNotSaved(each.choice), each.reason);
    // Negative and zero numbers pass, and so does a choice left wholly empty.
    EXPECT_EQ(whyNotSaved({bank, std::string("b1"), statement, u"-1"_s, u"0"_s, u"0"_s}), std::nullopt);
    EXPECT_EQ(whyNotSaved({std::nullopt, std::nullopt, std::nullopt, {}, {}, {}}), std::nullopt);
}

TEST(PaymentMethodChoice, EveryKeyIsSentWithNumbersAsTyped) {
    // The percent fee goes out as text with its spare zero cut, so 2.50 becomes "2.5", while the
    // fixed fee goes out as a number. Bank days lose their fraction: 2.9 becomes 2.
    const MethodChoice bank{std::string("BANK"), std::string("b1"), std::string("BANK_STATEMENT"), u"2.50"_s, u"3"_s, u"2.9"_s};
    EXPECT_EQ(WireJson::javascript(methodChanges(bank)),
              R"({"arrives_in":"BANK","arrives_in_money_account_id":"b1","clears":"BANK_STATEMENT","fee_percent":"2.5",)"
              R"("fee_fixed":3,"arrives_after_bank_days":2})");
    // Money arriving as cash has no account and no bank days, so both are sent as null although b1
    // and 4 are still held in the choice. The fixed fee 0x10 is sent as 16.
    const MethodChoice cash{std::string("CASH"), std::string("b1"), std::string("BY_HAND"), {}, u"0x10"_s, u"4"_s};
    EXPECT_EQ(WireJson::javascript(methodChanges(cash)),
              R"({"arrives_in":"CASH","arrives_in_money_account_id":null,"clears":"BY_HAND","fee_percent":null,)"
              R"("fee_fixed":16,"arrives_after_bank_days":null})");
    const MethodChoice none{std::nullopt, std::nullopt, std::nullopt, {}, {}, {}};
    EXPECT_EQ(WireJson::javascript(methodChanges(none)),
              R"({"arrives_in":null,"arrives_in_money_account_id":null,"clears":null,"fee_percent":null,)"
              R"("fee_fixed":null,"arrives_after_bank_days":null})");
    // Bank days are cut toward zero, so -2.9 gives -2 and not -3. The twenty-digit count is larger
    // than a signed 64-bit integer can hold, and it is sent as text so that no digit is lost.
    const std::vector<std::tuple<QString, QString, Json>> exact{{u"-0.50"_s, u"-2.9"_s, -2},
                                                                {u"1.5e2"_s, u"2e1"_s, 20},
                                                                {u"25E-3"_s, u"0x3"_s, 3},
                                                                {u"-0.0"_s, u"12345678901234567890"_s, "12345678901234567890"}};
    // The percent fees expected for the rows above, in the same order. Exponents are written out,
    // 25E-3 as 0.025, and -0.0 loses its sign.
    const std::vector<std::string> fees{"-0.5", "150", "0.025", "0"};
    for (std::size_t at = 0; at < exact.size(); ++at) {
        const auto& [fee, days, sent] = exact[at];
        const Json changes = methodChanges({std::string("BANK"), std::string("b1"), std::string("BY_HAND"), fee, {}, days});
        EXPECT_EQ(changes["fee_percent"], fees[at]) << fee.toStdString();
        // Both sides are written as JSON text before comparing, so a number and a text with the
        // same digits do not pass as equal.
        EXPECT_EQ(WireJson::javascript(changes["arrives_after_bank_days"]), WireJson::javascript(sent)) << days.toStdString();
    }
}

TEST(PaymentMethodChoice, BankDaysAreCounted) {
    EXPECT_EQ(bankDays(1), u"1 bank day"_s);
    EXPECT_EQ(bankDays(0), u"0 bank days"_s);
    EXPECT_EQ(bankDays(3), u"3 bank days"_s);
}

TEST(TaxRates, TypedPercentsBecomeFractions) {
    // The point moves two places and spare zeros go: 12.5 becomes 0.125 and 10 becomes 0.1. The
    // percent must lie above 0 and below 100 with at most four decimals, so 99.9999 passes and
    // 1.23456 does not. Unlike the payment method fees, "14." and ".5" are refused here.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
        {"14", "0.14"},        {"5", "0.05"},   {" 12.5 ", "0.125"}, {"99.9999", "0.999999"}, {"10", "0.1"},
        {"0", std::nullopt},   {"0.0", std::nullopt}, {"00", std::nullopt}, {"100", std::nullopt},
        {"14.", std::nullopt}, {".5", std::nullopt},  {"-5", std::nullopt}, {"1,5", std::nullopt},
        {"", std::nullopt},    {"1.23456", std::nullopt}};
    for (const auto& [typed, fraction] : cases) EXPECT_EQ(typedRate(QString::fromLatin1(typed)), fraction) << typed;
}

// The stored rate is 0.140 while typing 14 gives 0.14, so the tests that expect no change pass
// just when rates are compared by value and not as text.
TaxView vat(std::optional<std::string> nextRate = std::nullopt) {
    return {.id = "t1", .name = "VAT", .nameAr = "ضريبة", .rate = "0.140", .nextRate = std::move(nextRate), .productsCount = 3};
}

TEST(TaxDialog, AddingSendsTheTrimmedNamesAndTheFraction) {
    const TaxTyped typed{u" Stamp "_s, u" دمغة "_s, u"5"_s};
    // With no tax to compare with, the patch carries both names and the rate.
    EXPECT_EQ(WireJson::javascript(taxPatch(typed, nullptr)), R"({"name":"Stamp","nameAr":"دمغة","rate":"0.05"})");
    EXPECT_EQ(taxWhyNot(typed, nullptr), std::nullopt);
    EXPECT_EQ(taxWhyNot({u"Stamp"_s, u"  "_s, u"5"_s}, nullptr), u"Type the name in English and in Arabic."_s);
    EXPECT_EQ(taxWhyNot({u"Stamp"_s, u"دمغة"_s, u"100"_s}, nullptr),
              u"Type the rate as a percent above 0 and below 100, such as 14."_s);
}

TEST(TaxDialog, EditingSendsOnlyWhatChanged) {
    const TaxView tax = vat();
    EXPECT_EQ(taxWhyNot({u"VAT"_s, u"ضريبة"_s, u"14.00"_s}, &tax), u"Nothing changed yet."_s);
    EXPECT_EQ(rateChangeNote({u"VAT"_s, u"ضريبة"_s, u"14.00"_s}, tax), std::nullopt);
    // The space typed after the name is trimmed before comparing and sending, and the rate and
    // Arabic name are left out because they match.
    EXPECT_EQ(WireJson::javascript(taxPatch({u"VAT 14% "_s, u"ضريبة"_s, u"14"_s}, &tax)), R"({"name":"VAT 14%"})");
    EXPECT_EQ(WireJson::javascript(taxPatch({u"VAT"_s, u"ضريبة"_s, u"10"_s}, &tax)), R"({"rate":"0.1"})");
    EXPECT_EQ(rateChangeNote({u"VAT"_s, u"ضريبة"_s, u"10"_s}, tax), u"14% → 10% from tomorrow"_s);

    // Once a new rate is waiting, the typed rate is compared with that one. Typing 10 again is
    // therefore no change, while typing 14, the rate still in force, is sent and takes the place
    // of the waiting 0.1. The note still starts from 14%, the rate of today.
    const TaxView pending = vat("0.1");
    EXPECT_EQ(taxWhyNot({u"VAT"_s, u"ضريبة"_s, u"10"_s}, &pending), u"Nothing changed yet."_s);
    EXPECT_EQ(rateChangeNote({u"VAT"_s, u"ضريبة"_s, u"10"_s}, pending), u"14% → 10% from tomorrow"_s);
    EXPECT_EQ(WireJson::javascript(taxPatch({u"VAT"_s, u"ضريبة"_s, u"14"_s}, &pending)), R"({"rate":"0.14"})");
    EXPECT_EQ(pendingRateLine(pending), u"14% → 10% from tomorrow"_s);

    // A rate stored with more places than it needs is the same rate.
    TaxView stamp = vat();
    stamp.rate = "0.0100";
    EXPECT_EQ(WireJson::javascript(taxPatch({u"VAT"_s, u"ضريبة"_s, u"1"_s}, &stamp)), "{}");
    EXPECT_EQ(taxWhyNot({u"VAT"_s, u"ضريبة"_s, u"1.00"_s}, &stamp), u"Nothing changed yet."_s);
}

}  // namespace
}  // namespace tovera::settings
