#pragma once

#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"

namespace tovera::test {

// The notifications routes of the fake user-account service: the inbox of the
// pharmacy, newest first, filtered to the unread ones when asked and cut to
// the asked limit, and the read mark of one notification.
class FakeHumanInbox {
public:
    explicit FakeHumanInbox(std::string pharmacyId);

    static bool serves(const std::string& path);
    FakeAnswer route(const RecordedRequest& request);

    // A notification as the service keeps it, newest so far; members not
    // given take their defaults (an unread, delivered notice). Returns its id.
    std::string add(Json members = Json::object());
    // Replaces the inbox with `count` unread notices.
    void setUnread(int count);
    const Json& notification(const std::string& id) const;
    // How many read marks the service applied.
    int readMarks() const { return readMarks_; }

private:
    FakeAnswer list(const RecordedRequest& request) const;
    FakeAnswer markRead(const std::string& id);

    std::string pharmacyId_;
    // Newest first.
    std::vector<Json> notifications_;
    int added_ = 0;
    int readMarks_ = 0;
};

}  // namespace tovera::test
