#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/accounting_http.h"
#include "protocol/identity/user_identity.h"
#include "support/fake_accounting_reports.h"
#include "support/fake_accounting_service.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/manual_transport_clock.h"
#include "support/run_task.h"
#include "transport/human_cloud_client.h"
#include "transport/request_language.h"

namespace tovera::test {

// The accounting client of the owner's login against the fake accounting
// service, on the user-account client and a manual clock.
class AccountingHttpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RequestLanguage::setCode("en");
        accounting_.addFamily(sheets_);
    }
    void TearDown() override { RequestLanguage::setCode("en"); }

    AccountingHttp::Login signIn() {
        HumanLoginRequest request{FakeHumanService::kAccountNumber, FakeHumanService::kOwnerName,
                                  FakeHumanService::kOwnerPassword};
        return std::make_shared<const HumanLoginResponse>(runTask(client_.login(std::move(request))));
    }

    // The accounting failure the task ends with; none when it succeeds.
    template <class T>
    static std::optional<AccountingFailure> failureOf(QCoro::Task<T> task) {
        try {
            runTask(std::move(task));
        } catch (const AccountingFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }

    FakeCloud cloud_;
    FakeHumanService humans_{cloud_};
    FakeAccountingService accounting_{cloud_, humans_};
    // The spreadsheets the downloads answer.
    FakeAccountingReports sheets_;
    std::shared_ptr<ManualTransportClock> clock_ = std::make_shared<ManualTransportClock>();
    HumanCloudClient client_{cloud_.origin(), CloudTransport::Settings{clock_, cloud_.clientTls()}};
    AccountingHttp http_{client_, signIn()};
};

}  // namespace tovera::test
