#pragma once

#include <map>
#include <string>

#include "support/fake_cloud.h"
#include "support/medical_parts.h"

namespace tovera::test {

// The service's medical snapshot over the fake cloud: the manifest of the parts
// it holds, each part gzipped at its version, 304 for the version the Main
// holds, 404 for a part it does not hold, 409 for a version it moved on from
// and, while unavailable, 503. It refuses a call without the Main's bearer
// token. Other routes go on to the handler that was there before.
class FakeMedicalService {
public:
    static constexpr const char* kManifest = "/api/v1/catalog/medical/snapshot";

    FakeMedicalService(FakeCloud& cloud, std::string token);
    ~FakeMedicalService();
    FakeMedicalService(const FakeMedicalService&) = delete;
    FakeMedicalService& operator=(const FakeMedicalService&) = delete;

    // Offers the part at the version.
    void offer(MedicalPartBody body, std::string version);
    void withdraw(const std::string& part) { parts_.erase(part); }
    void unavailable(bool off) { unavailable_ = off; }
    // Requests for parts (not the manifest) answered so far, with their status.
    const std::vector<std::pair<std::string, int>>& partAnswers() const { return partAnswers_; }

private:
    std::optional<FakeAnswer> handle(const RecordedRequest& request);

    struct Offered {
        MedicalPartBody body;
        std::string version;
    };

    FakeCloud& cloud_;
    std::string token_;
    FakeCloud::Handler next_;
    std::map<std::string, Offered> parts_;
    bool unavailable_ = false;
    std::vector<std::pair<std::string, int>> partAnswers_;
};

}  // namespace tovera::test
