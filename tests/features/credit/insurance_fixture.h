#pragma once

#include "features/credit/credit_fixture.h"
#include "support/fake_accounting_companies.h"

namespace tovera::test {

// Nile Care (1 % withholding, market price on) with two payable claims, a
// paid and a ready one, and a stopped Delta Health with a sent claim;
// one product with a market price and one without.
inline void seedInsurance(FakeAccountingCompanies& companies) {
    companies.addCompany({{"id", "ic-1"}, {"nameEn", "Nile Care"}, {"nameAr", "نايل كير"}, {"note", "Network"},
                          {"claimsSentBy", "Email"}, {"claimDay", 5}, {"paymentDays", 45}, {"discountPercent", "10.00"},
                          {"withholdingPercent", "1"}, {"approvalRequired", true}, {"chargesMarketPrice", true},
                          {"status", "ACTIVE"}, {"rowVersion", 3}});
    companies.addCompany({{"id", "ic-2"}, {"nameEn", "Delta Health"}, {"nameAr", "دلتا هيلث"}, {"claimDay", 1},
                          {"paymentDays", nullptr}, {"discountPercent", "0"}, {"withholdingPercent", "0"},
                          {"approvalRequired", false}, {"chargesMarketPrice", false}, {"status", "STOPPED"}, {"rowVersion", 1}});
    const auto claim = [](const char* id, const char* number, const char* company, const char* status, const char* claimed,
                          const char* open, Json lines) {
        return Json{{"id", id}, {"number", number}, {"month", "2025-05-01"}, {"companyId", company}, {"status", status},
                    {"statusBasis", "sent on 2 Jun"}, {"totals", {{"claimed", claimed}}}, {"settled", {{"open", open}}},
                    {"basis", {{"open", "claimed − paid"}}}, {"lines", lines}};
    };
    const auto line = [](const char* id, const char* kind, const char* order, const char* claimed, const char* rejected,
                         bool returned = false) {
        return Json{{"id", id}, {"kind", kind}, {"orderNumber", order}, {"memberName", "Sara Ali"},
                    {"businessDay", "2025-05-10"}, {"claimed", claimed}, {"rejected", rejected}, {"returned", returned}};
    };
    companies.addClaim(claim("cl-1", "CL-2025-05", "ic-1", "SENT", "500", "500",
                             {line("l-1", "SALE", "ORD-1", "300", "0"), line("l-2", "SALE", "ORD-2", "100", "30"),
                              line("l-3", "SALE", "ORD-3", "50", "0", true), line("l-4", "RETURN", "ORD-4", "80", "0"),
                              line("l-5", "SALE", "ORD-4", "80", "0")}));
    companies.addClaim(claim("cl-2", "CL-2025-04", "ic-1", "PARTLY_PAID", "400", "120", {line("l-6", "SALE", "ORD-6", "400", "0")}));
    companies.addClaim(claim("cl-3", "CL-2025-03", "ic-1", "PAID", "300", "0", Json::array()));
    companies.addClaim(claim("cl-4", "CL-2025-06", "ic-1", "READY", "90", "90", Json::array()));
    companies.addClaim(claim("cl-5", "CL-D-05", "ic-2", "SENT", "70", "70", Json::array()));
    companies.addProduct("p-1", "Panadol 500", {{"price", "1234.5000"},
                                                {"history", {{{"changedAt", "2025-06-01T09:00:00Z"}, {"changedBy", "Owner"},
                                                              {"oldPrice", nullptr}, {"newPrice", "1234.5"}}}},
                                                {"lastBatchPrices", {{{"price", "1100"}, {"batch", "B-77"}, {"receivedDate", "2025-05-20"},
                                                                      {"branchName", "Main street"}, {"basis", "last received"}}}}});
    companies.addProduct("p-2", "Panadol Extra", {{"price", nullptr}, {"history", Json::array()}, {"lastBatchPrices", Json::array()}});
}

// The credit routes with the insurance books seeded and an owner signed in.
class InsuranceFixture : public CreditFixture {
protected:
    void SetUp() override {
        CreditFixture::SetUp();
        accounting_.addFamily(companies_);
        seedInsurance(companies_);
        signInOwner();
    }

    FakeAccountingCompanies companies_;
};

}  // namespace tovera::test
