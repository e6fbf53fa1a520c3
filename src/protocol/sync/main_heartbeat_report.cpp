/*
 * Builds the heartbeat's JSON body. The report writes its own state first, then calls the child's
 * toJson for each terminal it sends, so both share one rule for optional values: an unset one
 * leaves its key out. The business date is the exception and is sent as null when unset.
 */
#include "protocol/sync/main_heartbeat_report.h"

#include <algorithm>

#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"

namespace tovera {

Json MainHeartbeatChild::toJson() const {
    Json child = {{"terminalId", terminalId}, {"role", role}, {"connected", connected}};
    if (lastSeenAt) child["lastSeenAt"] = utcIsoText(*lastSeenAt);
    if (appVersion) child["appVersion"] = *appVersion;
    if (platform) child["platform"] = *platform;
    if (deviceName) child["deviceName"] = *deviceName;
    return child;
}

Json MainHeartbeatReport::toJson() const {
    Json report = {{"appVersion", kAppVersion},
                   {"platform", kPlatform},
                   {"deviceName", std::string(firstUtf16Units(deviceName, kDeviceNameLimit))},
                   {"businessDate", businessDate ? Json(*businessDate) : Json(nullptr)},
                   {"businessDayOpen", businessDayOpen},
                   {"pendingUploads", pendingUploads}};
    if (lastSyncAt) report["lastSyncAt"] = utcIsoText(*lastSyncAt);
    report["capabilities"] = Json::array({"EXPIRY_CALENDAR_DATE"});
    Json sent = Json::array();
    // Children past the limit are dropped without an error, so their order in the vector decides
    // which are sent: 60 children give the first 50, 3 give all 3.
    const std::size_t count = std::min(children.size(), kChildLimit);
    for (std::size_t i = 0; i < count; ++i) sent.push_back(children[i].toJson());
    report["children"] = std::move(sent);
    return report;
}

}  // namespace tovera
