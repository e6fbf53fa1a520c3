/*
 * Checks that the credit pages keep working when the service answers null for an optional member.
 * Each case takes a complete record or answer, nulls one member at a time, hands the result to the
 * fakes and opens the page in a fresh window, so that its reads meet the null. The tests then type
 * and click as a user would, and stop short of saving. What a case puts into a fake stays there
 * for the rest of the same test.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

#include <algorithm>

#include "features/credit/company_dialog.h"
#include "features/credit/credit_scope.h"
#include "features/credit/insurance_fixture.h"
#include "features/credit/market_price_dialog.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// The service sends an optional member as null as readily as it leaves it
// out. Real answers of the fakes, each optional member nulled in turn: every
// page still opens, takes input and reads the null as the member's default.
class CreditNullAnswersTest : public InsuranceFixture {
protected:
    // A fresh window on `location`, so each case starts from its own reads.
    void openFresh(const QString& location, QSize size = {1280, 720}) {
        router_.reset();
        view_.reset();
        settle();
        openCredit(location, size);
    }
    // Looks through every text view below the window, shown or hidden, and matches
    // case-sensitively on a part of the text.
    bool anyTextHas(const QString& part) const {
        const QList<TextView*> texts = view_->findChildren<TextView*>();
        return std::any_of(texts.begin(), texts.end(), [&part](const TextView* text) { return text->text().contains(part); });
    }
    // A missing box gives -1 and not 0, so a row that expects no choices still fails when the box
    // itself is absent.
    int choices(const QString& key) {
        auto* box = find<QComboBox>(key);
        return box != nullptr ? box->count() : -1;
    }
    // `record` once for each of its members other than "id", that member
    // null, under the id "<prefix>-<member>".
    static std::vector<Json> eachMemberNulled(const Json& record, const std::string& prefix) {
        // One member is null in each copy, so a failure points at a single cause. The id names it:
        // prefix "ic-null" and member "approvalRequired" give "ic-null-approvalRequired", which
        // keeps the ids apart and lets a test tell which member was nulled.
        std::vector<Json> nulled;
        for (const auto& [member, value] : record.items()) {
            if (member == "id") continue;
            Json copy = record;
            copy[member] = nullptr;
            copy["id"] = prefix + "-" + member;
            nulled.push_back(std::move(copy));
        }
        return nulled;
    }
};

struct NulledPlaces {
    const char* member;
    // The "Into" choices left: money accounts, or cash places and a typed bank.
    int choices;
};

TEST_F(CreditNullAnswersTest, MoneyPlacesWithAMemberNullStillTakeACustomerAndACompanyPayment) {
    seedCustomers();
    const Json simple = credit_.moneyPlaces();  // cash at one branch and a typed bank
    Json books{{"accounting", true},
               {"moneyAccounts",
                {{{"id", "bank-1"}, {"kind", "BANK"}, {"label", "CIB"}, {"labelAr", "سي آي بي"}, {"branchId", nullptr}},
                 {{"id", "drawer-1"}, {"kind", "DRAWER"}, {"label", "Drawer"}, {"labelAr", nullptr}, {"branchId", "b"}}}},
               {"cash", simple["cash"]},
               {"bankNameTyped", true},
               {"basis", "Accounting books"}};
    // With simple places, a null "cash" leaves just the typed bank and a null "bankNameTyped" just
    // the cash place, so 1 each. With books, 2 counts the money accounts, except when "accounting"
    // is null: that reads as false, and the 2 are then the cash place and the typed bank. A null
    // "moneyAccounts" leaves 0, as books do not fall back to cash.
    const std::vector<std::pair<Json, std::vector<NulledPlaces>>> cases{
        {simple, {{"accounting", 2}, {"cash", 1}, {"bankNameTyped", 1}, {"basis", 2}}},
        {books, {{"accounting", 2}, {"moneyAccounts", 0}, {"cash", 2}, {"bankNameTyped", 2}, {"basis", 2}}},
    };
    for (const auto& [places, rows] : cases) {
        for (const NulledPlaces& row : rows) {
            // Taken from the complete answer and not the nulled copy, so the trace names the right
            // set even when "accounting" is the nulled member.
            SCOPED_TRACE(std::string(places["accounting"] == true ? "books, " : "simple, ") + row.member + " null");
            Json nulled = places;
            nulled[row.member] = nullptr;
            credit_.setMoneyPlaces(nulled);

            openFresh(QStringLiteral("/human/credit"));
            ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-record-payment")));
            click(QStringLiteral("credit-accounts-record-payment"));
            ASSERT_TRUE(waitFor(QStringLiteral("account-payment-method")));
            pick(QStringLiteral("account-payment-customer"), 0);
            type(QStringLiteral("account-payment-amount"), QStringLiteral("1"));
            type(QStringLiteral("account-payment-amount"), QStringLiteral("10"));
            EXPECT_EQ(choices(QStringLiteral("account-payment-into")), row.choices);
            // The problem about the amount would come before this one, so seeing it shows that the
            // 10 was accepted. It is the same whether 0, 1 or 2 places are offered.
            EXPECT_EQ(textOf(QStringLiteral("account-payment-problem")), QStringLiteral("Pick where the money went."));
            click(QStringLiteral("credit-dialog-cancel"));
            ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-search")));

            openFresh(QStringLiteral("/human/credit/company-payment?company=ic-1&claim=cl-2"));
            ASSERT_TRUE(waitFor(QStringLiteral("pay-received-cl-2")));
            type(QStringLiteral("pay-received-cl-2"), QStringLiteral("10"));
            EXPECT_EQ(choices(QStringLiteral("pay-into")), row.choices);
            EXPECT_EQ(textOf(QStringLiteral("pay-problem")), QStringLiteral("Pick where the money went."));
        }
    }
}

TEST_F(CreditNullAnswersTest, CompaniesWithAMemberNullAreListedOpenedAndOfferedForTheMarketPrice) {
    const std::vector<Json> nulled = eachMemberNulled(companies_.company("ic-1"), "ic-null");
    for (const Json& company : nulled) companies_.addCompany(company);
    const auto row = [](const Json& company) { return QStringLiteral("company-row-") + QString::fromStdString(company["id"].get<std::string>()); };

    for (const QSize size : {QSize(1280, 720), QSize(420, 900)}) {
        SCOPED_TRACE(size.width());
        openFresh(QStringLiteral("/human/credit/companies"), size);
        ASSERT_TRUE(waitFor(QStringLiteral("company-add")));
        for (const Json& company : nulled) {
            // A row counts when it is found as one table key or as a widget of its own, so the
            // same check serves the wide and the narrow size.
            EXPECT_TRUE(rowsOf(row(company)).size() == 1 || find(row(company)) != nullptr) << row(company).toStdString();
        }
    }
    const TvRowsTable* table = nullptr;
    openFresh(QStringLiteral("/human/credit/companies"));
    ASSERT_TRUE(waitFor(QStringLiteral("company-add")));
    table = view_->findChild<TvRowsTable*>();
    ASSERT_NE(table, nullptr);
    // Reads whatever `table` points to at the time of the call. A row that is not there gives an
    // empty string, which fails the checks below instead of reading an empty optional.
    const auto rowText = [&](const char* id) {
        const std::optional<int> at = table->model().rowKeyed(QStringLiteral("company-row-") + QString::fromLatin1(id));
        return at ? table->model().textOf(*at, {}) : QString();
    };
    EXPECT_TRUE(rowText("ic-null-chargesMarketPrice").contains(QStringLiteral("Off")));
    EXPECT_TRUE(rowText("ic-null-approvalRequired").contains(QStringLiteral("Not needed")));

    for (const Json& company : nulled) {
        // Dropping the 8 characters of "ic-null-" from "ic-null-approvalRequired" leaves
        // "approvalRequired".
        const std::string member = company["id"].get<std::string>().substr(std::string("ic-null-").size());
        SCOPED_TRACE(member + " null");
        // Raises the table's own signal in place of a mouse press. The cast is needed because
        // `table` points to const.
        emit const_cast<TvRowsTable*>(table)->rowTapped(row(company));
        ASSERT_TRUE(waitFor(QStringLiteral("company-save")));
        if (member == "chargesMarketPrice") EXPECT_FALSE(find<QCheckBox>(QStringLiteral("company-market-price"))->isChecked());
        if (member == "approvalRequired") {
            EXPECT_EQ(find<QComboBox>(QStringLiteral("company-approval"))->currentText(), QStringLiteral("Not needed"));
        }
        type(QStringLiteral("company-note"), QStringLiteral("checked"));
        click(QStringLiteral("credit-dialog-cancel"));
        ASSERT_TRUE(waitUntil([this] { return view_->findChild<CompanyForm*>() == nullptr; }));
        settle();
        // Looked up again after each dialog, since a list rebuilt in the meantime would leave the
        // old pointer dangling.
        table = view_->findChild<TvRowsTable*>();
        ASSERT_NE(table, nullptr);
    }

    const std::shared_ptr<CreditScope> scope = creditScopeOf(session_, device_, {});
    ASSERT_NE(scope, nullptr);
    static_cast<void>(showMarketPriceDialog(view_.get(), *scope));
    ASSERT_TRUE(waitFor(QStringLiteral("market-price-search")));
    type(QStringLiteral("market-price-search"), QStringLiteral("Panadol"));
    click(QStringLiteral("market-price-find"));
    ASSERT_TRUE(waitFor(QStringLiteral("market-price-option-0")));
    click(QStringLiteral("market-price-option-0"));
    ASSERT_TRUE(waitUntil([this] { return anyTextHas(QStringLiteral("(co-pay 0% only)")); }))
        << "a company sending null beside it must not hide the ones that charge the market price";
    EXPECT_TRUE(anyTextHas(QStringLiteral("Nile Care (co-pay 0% only)")));
}

TEST_F(CreditNullAnswersTest, ClaimLinesWithAMemberNullCanStillBeRejected) {
    const Json line{{"id", "l-n"},        {"kind", "SALE"},        {"orderNumber", "ORD-N"}, {"memberName", "Sara Ali"},
                    {"businessDay", "2025-05-10"}, {"claimed", "40"}, {"rejected", "0"},      {"returned", false}};
    Json lines = Json::array();
    for (Json nulled : eachMemberNulled(line, "l-null")) {
        const std::string id = nulled["id"].get<std::string>();
        // The id makes each order number unique, so a label can be traced to its line. The line
        // whose order number is the nulled member keeps its null.
        if (!nulled["orderNumber"].is_null()) nulled["orderNumber"] = "ORD-" + id;
        lines.push_back(std::move(nulled));
    }
    // The line has seven members besides its id, so there are seven lines of 40, which gives the
    // 280 here. Six of them are expected in the choice below.
    companies_.addClaim({{"id", "cl-n"}, {"number", "CL-N"}, {"month", "2025-05-01"}, {"companyId", "ic-1"}, {"status", "SENT"},
                         {"totals", {{"claimed", "280"}}}, {"settled", {{"open", "280"}}}, {"lines", lines}});
    openFresh(QStringLiteral("/human/credit/company-payment?company=ic-1&claim=cl-n"));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-add-rejected-cl-n")));
    click(QStringLiteral("pay-add-rejected-cl-n"));
    ASSERT_TRUE(waitFor(QStringLiteral("rejected-line")));
    auto* offered = find<QComboBox>(QStringLiteral("rejected-line"));
    QStringList labels;
    for (int at = 0; at < offered->count(); ++at) labels << offered->itemText(at);
    EXPECT_EQ(offered->count(), static_cast<int>(lines.size()) - 1) << "all but the line of no kind: "
                                                                   << labels.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(labels.join(u'|').contains(QStringLiteral("ORD-l-null-returned"))) << "a null returned is not returned";
    pick(QStringLiteral("rejected-line"), 0);
    type(QStringLiteral("rejected-amount"), QStringLiteral("5"));
    type(QStringLiteral("rejected-reason"), QStringLiteral("no approval"));
    EXPECT_TRUE(enabled(QStringLiteral("rejected-add")));
}

}  // namespace
}  // namespace tovera::test
