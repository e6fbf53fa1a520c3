#pragma once

#include <string>

#include "../auth/human_session_fixture.h"
#include "features/reports/cloud_report_source.h"
#include "support/fake_report_service.h"
#include "support/report_answers.h"

namespace tovera::test {

// The owner signed in against the user-account service with its reports,
// and the report source of that sign-in.
class ReportFixture : public HumanSessionFixture {
protected:
    void SetUp() override {
        north_ = service_.branches().front().id;
        south_ = service_.addBranch("South");
        signInOwner();
    }
    CloudReportSource source() { return CloudReportSource(client_, *controller_->response()); }
    ReportFilters march(std::optional<std::string> category = std::nullopt,
                        std::optional<std::string> supplier = std::nullopt,
                        ReceivingSource from = ReceivingSource::supplier) const {
        return ReportFilters({north_, south_}, "2024-03-01", "2024-03-31", std::move(category), std::move(supplier),
                             from);
    }
    // The query of the last request to a path.
    std::string lastQuery(const std::string& path) const {
        for (auto request = cloud_.requests().rbegin(); request != cloud_.requests().rend(); ++request) {
            if (request->path() == path) return request->target.substr(request->target.find('?') + 1);
        }
        return "none";
    }

    FakeReportService reports_{cloud_, service_};
    std::string north_;
    std::string south_;
};

}  // namespace tovera::test
