// The user-account client's report and inbox calls.
#include <set>

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "transport/human_answers.h"
#include "transport/human_cloud_client.h"
#include "transport/url_encoding.h"

namespace tovera {
namespace {

using namespace human_answer;

// The trailing slash matters: the callers append a bare resource name such as "today" straight
// after it.
constexpr char kReports[] = "/api/v1/reports/";
constexpr char kInboxDiffers[] = "Inbox filter or identity differs";

}  // namespace

// The window is fixed at seven days. Without a branch the branch_id parameter is left out
// altogether rather than sent empty, and a given branch id is checked before any request is made.
QCoro::Task<OverviewReport> HumanCloudClient::overview(HumanLoginResponse login, std::optional<std::string> branchId) {
    std::vector<std::pair<std::string, std::string>> parts = {{"pharmacy_id", login.user().pharmacyId()}};
    if (branchId) {
        requireUuidId(*branchId);
        parts.emplace_back("branch_id", *branchId);
    }
    parts.emplace_back("days", "7");
    const std::string query = queryString(parts);
    // The inner parentheses join the literal to a std::string first. Without them two char
    // pointers would be added, which does not compile.
    const HumanAnswer answer = co_await call(login.token(), "GET", kReports + ("overview" + query));
    co_return OverviewReport::fromJson(objectOr(answer, "Expected the Overview"));
}

// Main point for callers: the date is the one the server reports for this pharmacy, not one worked
// out from the local clock. It is passed through calendarDate before it is returned.
QCoro::Task<std::string> HumanCloudClient::reportsBusinessDate(HumanLoginResponse login) {
    const std::string path = kReports + ("today" + queryString({{"pharmacy_id", login.user().pharmacyId()}}));
    const HumanAnswer answer = co_await call(login.token(), "GET", path);
    co_return calendarDate(stringField(objectOr(answer, "Expected the business date"), "today"));
}

// Shared GET behind the typed report methods below. The kind picks both the path segment and the
// way the filters are written into the query, so a wrapper must name the kind that its own
// fromJson can read; nothing here ties the two together.
QCoro::Task<Json> HumanCloudClient::report(std::string token, std::string pharmacyId, UserReport kind,
                                           ReportFilters filters, std::optional<std::string> productId) {
    // The question mark is added here because filters.query supplies only what follows it, whereas
    // queryString in the calls above brings its own. A product id inserts "/product" before it.
    std::string path = kReports + std::string(reportResource(kind)) + (productId ? "/product" : "") + "?" +
                       filters.query(kind, pharmacyId, productId);
    const HumanAnswer answer = co_await call(std::move(token), "GET", std::move(path));
    co_return directObject(answer, 200, "Report GET requires status200");
}

QCoro::Task<SalesReport> HumanCloudClient::salesReport(HumanLoginResponse login, ReportFilters filters) {
    co_return SalesReport::fromJson(
        co_await report(login.token(), login.user().pharmacyId(), UserReport::sales, std::move(filters)));
}

QCoro::Task<ProfitabilityReport> HumanCloudClient::profitabilityReport(HumanLoginResponse login,
                                                                       ReportFilters filters) {
    co_return ProfitabilityReport::fromJson(
        co_await report(login.token(), login.user().pharmacyId(), UserReport::profitability, std::move(filters)));
}

QCoro::Task<TransfersReport> HumanCloudClient::transfersReport(HumanLoginResponse login, ReportFilters filters) {
    co_return TransfersReport::fromJson(
        co_await report(login.token(), login.user().pharmacyId(), UserReport::transfers, std::move(filters)));
}

QCoro::Task<ReceivingReport> HumanCloudClient::receivingReport(HumanLoginResponse login, ReportFilters filters) {
    co_return ReceivingReport::fromJson(
        co_await report(login.token(), login.user().pharmacyId(), UserReport::receiving, std::move(filters)));
}

QCoro::Task<ExpirationReport> HumanCloudClient::expirationReport(HumanLoginResponse login, ReportFilters filters) {
    co_return ExpirationReport::fromJson(
        co_await report(login.token(), login.user().pharmacyId(), UserReport::expiration, std::move(filters)));
}

QCoro::Task<LoyaltyReport> HumanCloudClient::loyaltyReport(HumanLoginResponse login, ReportFilters filters) {
    co_return LoyaltyReport::fromJson(
        co_await report(login.token(), login.user().pharmacyId(), UserReport::loyalty, std::move(filters)));
}

// Uses the same receiving kind as receivingReport, but passing a product id moves the request to
// the "/product" resource, whose answer has its own type.
QCoro::Task<ReceivingEntries> HumanCloudClient::receivingEntries(HumanLoginResponse login, ReportFilters filters,
                                                                 std::string productId) {
    requireUuidId(productId);
    co_return ReceivingEntries::fromJson(co_await report(login.token(), login.user().pharmacyId(),
                                                         UserReport::receiving, std::move(filters), productId));
}

// The limit is inclusive at both ends: 1 and 200 are accepted, 0 and 201 throw before a request is
// sent. One row that breaks a rule below rejects the whole inbox, so callers never get a partly
// checked list.
QCoro::Task<std::vector<HumanNotification>> HumanCloudClient::notificationInbox(HumanLoginResponse login, int limit,
                                                                                bool unreadOnly) {
    if (limit < 1 || limit > 200) throw FormatException("Inbox limit must be1–200");
    const std::string path = "/api/v1/notifications/" + queryString({{"unread_only", unreadOnly ? "true" : "false"},
                                                                     {"limit", std::to_string(limit)}});
    const HumanAnswer answer = co_await call(login.token(), "GET", path);
    requireDirect(answer, 200, "Direct notification array required");
    std::vector<HumanNotification> inbox;
    for (const Json& element : objectsOf(answer.body, "Direct notification array required")) {
        inbox.emplace_back(element, login.user().pharmacyId());
    }
    // Ids are compared in ASCII lower case, so the same id written once as "AB" and once as "ab"
    // counts as a duplicate and throws.
    std::set<std::string> seen;
    for (const HumanNotification& notification : inbox) {
        if (!seen.insert(lowerAscii(notification.id())).second) throw FormatException(kInboxDiffers);
    }
    // The server's filtering is checked again here: a single READ row in an unread-only answer
    // throws. When all notifications were asked for, the loop accepts either state.
    for (const HumanNotification& notification : inbox) {
        if (unreadOnly && notification.readState() == "READ") throw FormatException(kInboxDiffers);
    }
    co_return inbox;
}

QCoro::Task<void> HumanCloudClient::markNotificationRead(HumanLoginResponse login, std::string notificationId) {
    // No slash stands between the prefix and idSegment, so the separator has to come from
    // idSegment itself.
    std::string path = "/api/v1/notifications" + idSegment(notificationId) + "/read";
    const HumanAnswer answer = co_await call(login.token(), "POST", std::move(path), Json::object());
    constexpr char message[] = "Exact notification read success required";
    const Json& result = directObject(answer, 200, message);
    const Json* success = findMember(result, "success");
    // Only a JSON true passes. A missing member, the text "true" and the number 1 all throw, even
    // though the status was 200.
    if (success == nullptr || !success->is_boolean() || !success->get<bool>()) throw FormatException(message);
}

}  // namespace tovera
