#pragma once

#include <memory>
#include <string>
#include <vector>

#include "features/auth/human_session_fixture.h"
#include "features/people/people_controller.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_people.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// The owner signed in, with a people controller over the stateful service.
class PeopleFixture : public HumanSessionFixture {
protected:
    static constexpr const char* kCustomers = "/api/v1/pos/customers";

    void SetUp() override {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        signInOwner();
        rebuild();
    }
    void rebuild() {
        people_ = std::make_unique<PeopleController>(CloudPeopleBackend(client_, *controller_->response()));
    }
    FakeHumanPeople& service() { return service_.people(); }
    // Waits until the controller's operation ended.
    void settled() { ASSERT_TRUE(waitUntil([this] { return !people_->busy(); })); }
    // The targets of every request of this method to the customers path, in order.
    std::vector<std::string> sent(const std::string& method, const std::string& path = kCustomers) const {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == method && request.path() == path) targets.push_back(request.target);
        }
        return targets;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Json& row : people_->customers()) out.push_back(row.at("name"));
        return out;
    }
    std::string customerPath(const std::string& id) const { return std::string(kCustomers) + "/" + id; }

    std::unique_ptr<PeopleController> people_;
};

}  // namespace tovera::test
