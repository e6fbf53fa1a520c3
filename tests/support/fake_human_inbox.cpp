/*
 * Answers notification requests from a vector kept in memory. A test fills it through add or
 * setUnread; route then sends a GET of the exact inbox path to list, and a POST ending in "/read"
 * to markRead. That mark changes the stored row in place, so later lists and notification() show
 * it. Check a path with serves first, because route cuts the prefix off by length without
 * comparing it.
 */
#include "support/fake_human_inbox.h"

#include <algorithm>
#include <cstdio>

#include "protocol/core/wire_json.h"

namespace tovera::test {

namespace {

constexpr char kInbox[] = "/api/v1/notifications/";
constexpr char kStamp[] = "2026-03-05T09:30:00Z";

FakeAnswer jsonReply(int status, const Json& body) { return FakeAnswer::json(status, WireJson::javascript(body)); }

}  // namespace

FakeHumanInbox::FakeHumanInbox(std::string pharmacyId) : pharmacyId_(std::move(pharmacyId)) {}

bool FakeHumanInbox::serves(const std::string& path) { return path.starts_with(kInbox); }

std::string FakeHumanInbox::add(Json members) {
    char id[40];
    // The text is 24 fixed characters and 12 digits, 36 in all, so it fits with its terminator;
    // the first ends in 000000000001. setUnread leaves the counter alone, so numbers go on after a
    // refill.
    std::snprintf(id, sizeof id, "b0000000-0000-4000-8000-%012d", ++added_);
    Json notification{{"id", id},
                      {"pharmacy_id", pharmacyId_},
                      {"type", "NOTICE"},
                      {"title", "Notice"},
                      {"body", "A notice"},
                      {"severity", "INFO"},
                      {"read_state", "UNREAD"},
                      {"delivery_state", "DELIVERED"},
                      {"payload", Json::object()},
                      {"related_entity_type", nullptr},
                      {"related_entity_id", nullptr},
                      {"created_at", kStamp},
                      {"read_at", nullptr}};
    // Given members win, "id" included, which is why the returned id is read from the row and not
    // from the buffer.
    for (const auto& [key, value] : members.items()) notification[key] = value;
    notifications_.insert(notifications_.begin(), notification);
    return notification.at("id").get<std::string>();
}

void FakeHumanInbox::setUnread(int count) {
    notifications_.clear();
    for (int i = 0; i < count; ++i) add();
}

const Json& FakeHumanInbox::notification(const std::string& id) const {
    // The id must be in the inbox. The reference lasts until the next add or setUnread.
    return *std::find_if(notifications_.begin(), notifications_.end(),
                         [&id](const Json& notification) { return notification.at("id") == id; });
}

FakeAnswer FakeHumanInbox::route(const RecordedRequest& request) {
    const std::string path = request.path();
    if (path == kInbox && request.method == "GET") return list(request);
    const std::string rest = path.substr(std::string(kInbox).size());
    // 5 is the length of "/read", so "abc/read" leaves "abc".
    if (request.method == "POST" && rest.ends_with("/read")) return markRead(rest.substr(0, rest.size() - 5));
    return FakeAnswer::problem(404, "NOT_FOUND", "No such notifications route");
}

FakeAnswer FakeHumanInbox::list(const RecordedRequest& request) const {
    const bool unreadOnly = queryValue(request, "unread_only") == "true";
    const std::size_t limit = std::stoul(queryValue(request, "limit").value_or("50"));
    Json shown = Json::array();
    for (const Json& notification : notifications_) {
        // The limit counts rows shown, not rows passed over: with limit 1, a read row followed by
        // an unread one still yields the unread one.
        if (shown.size() == limit) break;
        if (unreadOnly && notification.at("read_state") == "READ") continue;
        shown.push_back(notification);
    }
    return jsonReply(200, shown);
}

FakeAnswer FakeHumanInbox::markRead(const std::string& id) {
    const auto found = std::find_if(notifications_.begin(), notifications_.end(),
                                    [&id](const Json& notification) { return notification.at("id") == id; });
    if (found == notifications_.end()) return FakeAnswer::problem(404, "NOT_FOUND", "No such notification");
    // A repeated mark still succeeds, but keeps the first read_at and is not counted.
    if ((*found)["read_state"] != "READ") {
        (*found)["read_state"] = "READ";
        (*found)["read_at"] = "2026-03-05T10:00:00Z";
        ++readMarks_;
    }
    return jsonReply(200, Json{{"success", true}});
}

}  // namespace tovera::test
