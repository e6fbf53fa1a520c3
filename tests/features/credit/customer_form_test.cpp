#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "features/counter/payment_fixture.h"
#include "features/credit/customer_form_dialog.h"
#include "protocol/core/failures.h"
#include "ui/controls/tv_dialogs.h"

namespace tovera {
namespace {

using namespace test;

TEST(CustomerIdNumber, NationalIdsAndPassportsAreNormalised) {
    const std::vector<std::pair<QString, std::optional<std::string>>> accepted = {
        {"2990101 1234567", "29901011234567"}, {" ab-12 34cd ", "AB1234CD"}, {"ABCDEF", "ABCDEF"}, {"  ", std::nullopt},
        {"A1234567890123456789", "A1234567890123456789"},
    };
    for (const auto& [text, normal] : accepted) EXPECT_EQ(customerIdNumber(text), normal) << text.toStdString();
    const std::vector<std::pair<QString, std::string>> refused = {
        {"2990101123456", "national id"}, {"299010112345678", "national id"}, {"AB12C", "passport"},
        {"A12345678901234567890", "passport"}, {"AB12_34", "passport"}, {QStringLiteral("٢٩٩٠١٠١١٢٣٤٥٦٧"), "passport"},
    };
    for (const auto& [text, message] : refused) {
        try {
            customerIdNumber(text);
            ADD_FAILURE() << text.toStdString();
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), message) << text.toStdString();
        }
    }
    EXPECT_EQ(customerIdNumberProblem("2990101123456", false), "A national ID number is 14 digits.");
    EXPECT_EQ(customerIdNumberProblem("AB12C", false),
              "Type the 14-digit national ID or the passport number (6 to 20 letters and digits).");
    EXPECT_EQ(customerIdNumberProblem("2990101123456", true), QStringLiteral("الرقم القومي 14 رقمًا."));
    EXPECT_EQ(customerIdNumberProblem("", false), std::nullopt);
}

TEST(CustomerPhone, BlanksDashesAndBracketsGoTheDigitsStay) {
    const std::vector<std::pair<QString, std::optional<std::string>>> cases = {
        {"(010) 1234-5678", "01012345678"}, {"+20 10 1234 5678", "+201012345678"}, {"123456", std::nullopt},
        {"1234567", "1234567"},             {"1234567890123456", std::nullopt},   {QStringLiteral("٠١٠١٢٣٤٥٦٧٨"), std::nullopt},
        {"++2012345678", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [text, normal] : cases) EXPECT_EQ(customerPhone(text), normal) << text.toStdString();
}

class CustomerFormTest : public LookTest {};

TEST_F(CustomerFormTest, ANewCustomerWithAnAddressAndTheProblemsInOrder) {
    CustomerForm form(std::nullopt, false);
    showAt(form, 420, 900);
    EXPECT_EQ(form.title(), "New customer");
    EXPECT_EQ(form.saveLabel(), "Add customer");
    EXPECT_FALSE(form.save());
    EXPECT_EQ(shownText(form, "customer-form-problem"), "Enter the customer's name.");
    typeInto(keyed<QLineEdit>(form, "customer-form-name"), "  Mona Adel ");
    EXPECT_EQ(shownText(form, "customer-form-problem"), "Enter the customer's name.") << "editing keeps the problem";
    EXPECT_FALSE(form.save());
    EXPECT_EQ(shownText(form, "customer-form-problem"), "Enter the customer's phone, 7 to 15 digits.");
    typeInto(keyed<QLineEdit>(form, "customer-form-phone"), "010 1234-5678");
    typeInto(keyed<QLineEdit>(form, "customer-form-id-number"), "2990101123456");
    EXPECT_FALSE(form.save());
    EXPECT_EQ(shownText(form, "customer-form-problem"), "A national ID number is 14 digits.");
    typeInto(keyed<QLineEdit>(form, "customer-form-id-number"), "");

    QTest::mouseClick(keyed<TvButton>(form, "customer-form-add-address"), Qt::LeftButton);
    QTest::mouseClick(keyed<TvButton>(form, "customer-form-add-address"), Qt::LeftButton);
    typeInto(keyed<QLineEdit>(form, "customer-address-0-landmark"), "Near the mosque");
    EXPECT_FALSE(form.save());
    EXPECT_EQ(shownText(form, "customer-form-problem"),
              "Fill governorate, city, street and building for each address, or remove it.");
    for (const auto& [part, text] : std::vector<std::pair<const char*, const char*>>{
             {"governorate", "Giza"}, {"city", "Dokki"}, {"street", " Tahrir "}, {"building", "12"}})
        typeInto(keyed<QLineEdit>(form, QStringLiteral("customer-address-0-%1").arg(part)), text);
    const std::optional<CustomerFormResult> result = form.save();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->fields.dump(), R"({"name":"Mona Adel","phone_normalized":"01012345678"})");
    ASSERT_EQ(result->addresses.size(), 1u) << "the blank address is dropped";
    EXPECT_EQ(result->addresses[0].dump(),
              R"({"recipient_name":"Mona Adel","recipient_phone_normalized":"01012345678","country_code":"EG","governorate":"Giza","region_city":"Dokki","street":"Tahrir","building_number":"12","landmark":"Near the mosque"})");
}

TEST_F(CustomerFormTest, PhoneAndIdOnlyAlwaysSendsBoth) {
    const Json customer = {{"name", "Mona"}, {"phone_normalized", "01012345678"}, {"id_number", "29901011234567"}};
    CustomerForm form(customer, true);
    showAt(form, 420, 600);
    EXPECT_EQ(form.title(), "Change phone and ID number");
    EXPECT_EQ(form.saveLabel(), "Save");
    EXPECT_EQ(keyed(form, "customer-form-name"), nullptr);
    typeInto(keyed<QLineEdit>(form, "customer-form-id-number"), "");
    EXPECT_EQ(form.save()->fields.dump(), R"({"phone_normalized":"01012345678","id_number":null})");
    typeInto(keyed<QLineEdit>(form, "customer-form-id-number"), "ab-123456");
    EXPECT_EQ(form.save()->fields.dump(), R"({"phone_normalized":"01012345678","id_number":"AB123456"})");
    EXPECT_TRUE(form.save()->addresses.empty());
}

TEST_F(CustomerFormTest, TheDialogClosesOnlyWithAValidForm) {
    QWidget window;
    showAt(window, 1000, 800);
    std::optional<std::optional<CustomerFormResult>> closed;
    auto run = [&]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<CustomerFormResult>> showing = showCustomerForm(&window, std::nullopt, false);
        closed = co_await std::move(showing);
    };
    QCoro::Task<void> running = run();
    auto* dialog = openDialog<TvFormDialog>("customer-form-dialog");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(closed);
    typeInto(keyed<QLineEdit>(*dialog, "customer-form-name"), "Mona");
    typeInto(keyed<QLineEdit>(*dialog, "customer-form-phone"), "01012345678");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(closed && *closed);
    EXPECT_EQ((*closed)->fields["name"], "Mona");
}

}  // namespace
}  // namespace tovera
