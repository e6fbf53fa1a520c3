#include <gtest/gtest.h>

#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

#include "main_runtime/lan/lan_host_fixture.h"
#include "support/run_task.h"
#include "transport/lan_failures.h"

namespace tovera::test {
namespace {

// Qt's shared pool held to the threads of a small shop computer for one test.
class SharedPoolThreads {
public:
    explicit SharedPoolThreads(int count) : before_(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(count);
    }
    ~SharedPoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(before_); }
    SharedPoolThreads(const SharedPoolThreads&) = delete;
    SharedPoolThreads& operator=(const SharedPoolThreads&) = delete;

private:
    int before_;
};

class LanSharedPoolTest : public LanHostTest, public ::testing::WithParamInterface<int> {};

// A Main whose shared pool has one or two threads, with three tills asking
// for their first view while it makes and writes its choices: every till is
// answered within its wait. A pooled task waiting on its own pool would hold
// every thread, and each till would time out.
TEST_P(LanSharedPoolTest, ThreeTillsReadingAsTheMainOpensAreEachAnswered) {
    const std::vector<std::string> terminals = {kChild, countedId(0x6, 1), countedId(0x6, 2)};
    for (const std::string& terminal : terminals) {
        if (terminal != kChild) addSecondary(terminal);
    }
    std::optional<QCoro::Task<void>> warming;
    {
        const SharedPoolThreads pool(GetParam());
        // As the Main's LAN controller does once its host serves: the tills ask meanwhile.
        warming.emplace(counter_->warm());
        std::vector<std::unique_ptr<LanHttpClient>> tills;
        std::vector<QCoro::Task<LanAnswer>> reads;
        for (const std::string& terminal : terminals) {
            LanHttpClient& client = *tills.emplace_back(std::make_unique<LanHttpClient>());
            client.setPin(std::make_shared<CertificatePin>(CertificatePin::exact(identity_->fingerprint())));
            LanRequest request{.verb = "GET",
                               .url = QUrl(origin().toString() + QStringLiteral("/local/v1/view")),
                               .headers = {{"authorization", "Bearer " + sessions().open({terminal, "SECONDARY"})}}};
            reads.push_back(client.exchange(std::move(request), std::chrono::seconds(10)));
        }
        for (std::size_t till = 0; till < reads.size(); ++till) {
            try {
                const LanAnswer answer = runTask(std::move(reads[till]));
                EXPECT_EQ(answer.status, 200) << "till " << till << ": " << answer.body.substr(0, 200);
            } catch (const MainLanDisconnected& failure) {
                ADD_FAILURE() << "till " << till << " on " << GetParam() << " pooled threads: " << failure.what();
            }
        }
    }
    // With its threads back, the pool runs whatever a held one left waiting, so the test ends either way.
    runTask(std::move(*warming));
}

INSTANTIATE_TEST_SUITE_P(SmallShopComputers, LanSharedPoolTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + (info.param == 1 ? "Thread" : "Threads");
                         });

}  // namespace
}  // namespace tovera::test
