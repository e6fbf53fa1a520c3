#pragma once

#include "features/credit/credit_fixture.h"
#include "support/fake_accounting_companies.h"

namespace tovera::test {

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
