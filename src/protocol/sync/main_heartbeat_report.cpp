#include "protocol/sync/main_heartbeat_report.h"

#include <algorithm>

#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"

namespace tovera {
namespace {

// The first `limit` characters, counted in UTF-16 code units as the wire counts them.
std::string firstCharacters(const std::string& text, std::size_t limit) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const DecodedCodePoint point = decodeCodePoint(text, at);
        const std::size_t width = point.value > 0xFFFF ? 2 : 1;
        if (units + width > limit) break;
        units += width;
        at += point.length;
    }
    return text.substr(0, at);
}

}  // namespace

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
                   {"deviceName", firstCharacters(deviceName, kDeviceNameLimit)},
                   {"businessDate", businessDate ? Json(*businessDate) : Json(nullptr)},
                   {"businessDayOpen", businessDayOpen},
                   {"pendingUploads", pendingUploads}};
    if (lastSyncAt) report["lastSyncAt"] = utcIsoText(*lastSyncAt);
    report["capabilities"] = Json::array({"EXPIRY_CALENDAR_DATE"});
    Json sent = Json::array();
    const std::size_t count = std::min(children.size(), kChildLimit);
    for (std::size_t i = 0; i < count; ++i) sent.push_back(children[i].toJson());
    report["children"] = std::move(sent);
    return report;
}

}  // namespace tovera
