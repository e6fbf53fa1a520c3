/*
 * Sets up the service's side for the claim tests: two insurance companies and a builder for claims
 * whose figures agree with each other. Tests add the built claims to the fake before opening a
 * route, then read back from it what the screens sent.
 */
#pragma once

#include <QDate>

#include <string>

#include "features/credit/credit_fixture.h"
#include "support/fake_accounting_companies.h"

namespace tovera::test {

// The credit routes with the service's insurance companies and claims.
class ClaimsFixture : public CreditFixture {
protected:
    void SetUp() override {
        CreditFixture::SetUp();
        accounting_.addFamily(insurance_);
        // The fake shares Cairo's day with the tests, which compare sent dates against
        // cairoToday().
        insurance_.setToday(cairoToday().toStdString());
        insurance_.addCompany({{"id", "co-1"}, {"nameEn", "Nile Care"}, {"nameAr", "نايل كير"}, {"paymentDays", 30},
                               {"claimsSentBy", "Email to claims desk"}});
        // Days to pay given as a word, with no Arabic name and no way of sending, stand for a
        // company with incomplete settings.
        insurance_.addCompany({{"id", "co-2"}, {"nameEn", "Delta Health"}, {"paymentDays", "soon"}});
    }

    // A claim of Nile Care for the month before this one, made on the first of
    // this month, with a sold and a returned line.
    static Json sampleClaim(const std::string& id, const std::string& status, const std::string& companyId = "co-1") {
        const QDate first(cairoTodayDate().year(), cairoTodayDate().month(), 1);
        // The figures add up: share 800 − discount 50 is 750 claimed, as are the lines' 720 + 30.
        // Settled is 500 + 25, which leaves 225 open. Tests rely on these sums, so change them
        // together.
        return {{"id", id},
                {"number", "CL-" + id},
                {"status", status},
                {"statusBasis", "Made on the claim day"},
                {"companyId", companyId},
                {"companyName", companyId == "co-1" ? "Nile Care" : "Delta Health"},
                {"companyNameAr", companyId == "co-1" ? "نايل كير" : "دلتا هيلث"},
                {"month", first.addMonths(-1).toString(Qt::ISODate).toStdString()},
                {"monthName", "Last month"},
                {"madeOn", first.toString(Qt::ISODate).toStdString()},
                {"totals", {{"total", "1000.0000"}, {"copay", "200.0000"}, {"share", "800.0000"}, {"discount", "50.0000"}, {"claimed", "750.0000"}}},
                {"basis", {{"total", "2 prescriptions"}, {"claimed", "share − discount"}, {"open", "claimed − settled"}}},
                {"settled", {{"received", "500.0000"}, {"withheld", "25.0000"}}},
                {"lines",
                 {{{"id", "l1"}, {"businessDay", "2025-05-03"}, {"orderNumber", "ORD-17"}, {"cardNumber", "NC-9981"},
                   {"memberName", "Hoda Samir"}, {"approvalNumber", "AP-5"}, {"total", "900"}, {"copayPercent", "20.00"},
                   {"copay", "180"}, {"share", "720"}, {"claimed", "720"}},
                  {{"id", "l2"}, {"businessDay", "2025-05-09"}, {"orderNumber", "ORD-21"}, {"cardNumber", "NC-1200"},
                   {"memberName", "Adel Nabil"}, {"total", "100"}, {"copayPercent", "12.50"}, {"copay", "20"}, {"share", "80"},
                   {"claimed", "30"}, {"kind", "RETURN"}, {"note", "Patient returned a box"}}}}};
    }

    FakeAccountingCompanies insurance_;
};

}  // namespace tovera::test
