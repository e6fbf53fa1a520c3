/*
 * Checks GeneralForm without any screen: how stored settings turn into field texts, how patch()
 * turns edited fields back into a request body, and how invalid() picks its message. Most tests
 * start from saved(), change some fields and compare the body as serialized text. A key missing
 * from the body means no change, while null clears the stored value.
 */
#include <gtest/gtest.h>

#include "features/accounting/settings/general_form.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera::settings {
namespace {

// Rates are stored as fractions, so 0.01 is 1 percent. The commission rate is left out, which
// gives the tests a field that starts empty.
AccountingSettings saved() {
    return AccountingSettings::fromJson({{"mode", "CUSTOM"},
                                         {"salesEntries", "PER_DAY"},
                                         {"vatRegistered", true},
                                         {"vatNumber", "100-200-300"},
                                         {"vatSince", "2025-01-01"},
                                         {"accountingStartDate", "2026-03-01"},
                                         {"fiscalYearStartMonth", 7},
                                         {"approvalLimit", "300.0000"},
                                         {"withholdingSupplies", "0.01"},
                                         {"withholdingServices", "0.03"},
                                         {"withholdingFloor", "300.0000"}});
}

TEST(GeneralForm, TakesTheSettingsAsTheFieldsShowThem) {
    // Stored texts lose their spare zeros and rates become percents: "300.0000" shows as 300 and
    // "0.03" as 3.
    const GeneralForm form(saved());
    EXPECT_EQ(form.approvalLimit, u"300");
    EXPECT_EQ(form.supplies, u"1");
    EXPECT_EQ(form.services, u"3");
    EXPECT_EQ(form.commissions, u"");
    EXPECT_EQ(form.fiscalMonth, 7);
    // An untouched form must send nothing, although its texts differ from the stored ones.
    EXPECT_TRUE(form.patch().empty());
}

TEST(GeneralForm, ARateSavedWithMorePlacesThanItNeedsIsNotSentAgain) {
    // The spare zeros are the point: 1 percent turned back into a fraction may read "0.01", which
    // differs from "0.0100" as text but not in value. Comparing texts would send both rates again.
    AccountingSettings stored = AccountingSettings::fromJson({{"mode", "AUTOMATIC"},
                                                             {"accountingStartDate", "2026-03-01"},
                                                             {"withholdingSupplies", "0.0100"},
                                                             {"withholdingServices", "0.030"}});
    const GeneralForm form(stored);
    EXPECT_EQ(form.supplies, u"1");
    EXPECT_EQ(form.services, u"3");
    EXPECT_TRUE(form.patch().empty()) << WireJson::javascript(form.patch());
}

// Each row changes the form as a user would and names the whole body that goes out.
TEST(GeneralForm, SendsOnlyTheChangedKeys) {
    struct Case {
        const char* what;
        std::function<void(GeneralForm&)> change;
        Json body;
    };
    // The rows cover the rules of patch(). A comma is dropped from an amount, 2.5 percent becomes
    // 0.025, and "1.0" equals the saved 1, so it is not sent. An emptied or blank field goes out
    // as null, and blanks around an unchanged number do not count as a change.
    const std::vector<Case> cases{
        {"the approval limit typed with a comma", [](GeneralForm& form) { form.approvalLimit = QStringLiteral("1,000"); },
         {{"approvalLimit", "1000"}}},
        {"the limit emptied", [](GeneralForm& form) { form.approvalLimit.clear(); }, {{"approvalLimit", nullptr}}},
        {"a rate typed as the saved one", [](GeneralForm& form) { form.supplies = QStringLiteral("1.0"); }, Json::object()},
        {"a rate typed anew", [](GeneralForm& form) { form.supplies = QStringLiteral("2.5"); },
         {{"withholdingSupplies", "0.025"}}},
        {"a rate emptied", [](GeneralForm& form) { form.services.clear(); }, {{"withholdingServices", nullptr}}},
        {"a rate where there was none", [](GeneralForm& form) { form.commissions = QStringLiteral("5"); },
         {{"withholdingCommissions", "0.05"}}},
        {"the VAT number emptied", [](GeneralForm& form) { form.vatNumber = QStringLiteral("  "); }, {{"vatNumber", nullptr}}},
        {"the VAT number with blanks around it", [](GeneralForm& form) { form.vatNumber = QStringLiteral(" 100-200-300 "); },
         Json::object()},
        {"back to Automatic with a reset day",
         [](GeneralForm& form) {
             form.mode = QStringLiteral("AUTOMATIC");
             // The form's resetFrom goes out under another name, mappingResetFrom.
             form.resetFrom = QStringLiteral("2026-04-01");
         },
         {{"mode", "AUTOMATIC"}, {"mappingResetFrom", "2026-04-01"}}},
        {"the fiscal year and the branch accounts",
         [](GeneralForm& form) {
             form.fiscalMonth = 1;
             form.branchAccounts = true;
         },
         {{"branchAccounts", true}, {"fiscalYearStartMonth", 1}}},
        {"VAT off and its day cleared",
         [](GeneralForm& form) {
             form.vat = false;
             // The day is optional in the form; without one, null is sent to clear the saved day.
             form.vatSince.reset();
         },
         {{"vatRegistered", false}, {"vatSince", nullptr}}},
    };
    for (const Case& row : cases) {
        // A new form for each row keeps one row's change out of the next row's body.
        GeneralForm form(saved());
        row.change(form);
        EXPECT_EQ(WireJson::javascript(form.patch()), WireJson::javascript(row.body)) << row.what;
    }
}

TEST(GeneralForm, APendingSalesChangeIsWhatTheChoiceShowsAndComparesWith) {
    // PER_DAY is in force now and PER_ORDER waits for its day. The form takes the waiting value as
    // its starting point, so choosing PER_DAY again is a real change and must be sent, even though
    // it equals the value in force.
    GeneralForm form(AccountingSettings::fromJson(
        {{"salesEntries", "PER_DAY"}, {"salesEntriesNext", "PER_ORDER"}, {"salesEntriesNextFrom", "2026-04-01"}}));
    EXPECT_EQ(form.salesEntries, u"PER_ORDER");
    EXPECT_TRUE(form.patch().empty());
    form.salesEntries = QStringLiteral("PER_DAY");
    EXPECT_EQ(WireJson::javascript(form.patch()), R"({"salesEntries":"PER_DAY"})");
}

TEST(GeneralForm, TheFirstUnreadableTextNamesTheMessage) {
    struct Case {
        QString limit;
        QString rate;
        QString floor;
        std::optional<QString> message;
    };
    const QString amount = QStringLiteral("Type an amount in numbers, such as 300 or 10000.");
    const QString percent = QStringLiteral("Type a rate as a percent below 100, such as 1 or 2.5.");
    // The limit is read first, then the rate, then the floor: in the first row limit and rate are
    // both bad and the amount message wins, in the second the rate comes before the floor. A rate
    // of 100 is too high, and 2.12345 has one decimal too many, while 99.9999 passes. The last row
    // also shows that an empty floor is valid.
    const std::vector<Case> cases{
        {QStringLiteral("12a"), QStringLiteral("100"), {}, amount},
        {QStringLiteral("500"), QStringLiteral("100"), QStringLiteral("x"), percent},
        {QStringLiteral("500"), QStringLiteral("2.12345"), {}, percent},
        {QStringLiteral("500"), QStringLiteral("2"), QStringLiteral("1234567890123456"), amount},
        {QStringLiteral("-5"), QStringLiteral("2"), {}, amount},
        {QStringLiteral("1234567890.1234"), QStringLiteral("99.9999"), {}, std::nullopt},
    };
    for (const Case& row : cases) {
        GeneralForm form(saved());
        form.approvalLimit = row.limit;
        form.supplies = row.rate;
        form.floor = row.floor;
        const std::optional<Words> invalid = form.invalid();
        // No message on either side means the form is valid; otherwise the English words are
        // compared.
        EXPECT_EQ(invalid ? std::optional(invalid->en) : std::nullopt, row.message) << row.limit.toStdString();
        // patch() throws on the same unreadable text, so a caller has to ask invalid() first. The
        // cast marks the result as dropped on purpose.
        if (row.message) EXPECT_THROW(static_cast<void>(form.patch()), FormatException);
    }
}

}  // namespace
}  // namespace tovera::settings
