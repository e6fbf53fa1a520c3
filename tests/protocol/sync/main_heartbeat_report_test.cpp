/*
 * Checks the JSON text of the heartbeat report and of the sign-in request. The report is a plain
 * structure that the tests fill field by field; toJson then adds the fixed members, settles what
 * is null or left out, and cuts long values. Comparing whole strings also pins the key order.
 */
#include "protocol/sync/main_heartbeat_report.h"

#include <gtest/gtest.h>

#include "protocol/core/wire_json.h"
#include "protocol/sync/main_login_request.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using namespace std::chrono;
namespace sample = test::sample;

// Gives a UTC time as an offset from noon on 1 May 2024, down to the microsecond.
UtcDateTime at(microseconds sinceNoon) { return UtcDateTime(sys_days(year(2024) / 5 / 1) + 12h + sinceNoon); }

TEST(MainHeartbeatReport, WritesTheKeysInOrderWithTheFixedValues) {
    MainHeartbeatReport report;
    report.deviceName = "Front desk";
    report.businessDate = "2024-05-01";
    report.businessDayOpen = true;
    report.pendingUploads = 3;
    // Fraction digits depend on the value: 1500 microseconds are written as .001500, while the
    // whole second of the child below is written as .000.
    report.lastSyncAt = at(1500us);
    // Aggregate initialisation goes by position, so changing the order of the child's fields would
    // silently put these texts under other keys.
    report.children.push_back({sample::kTerminal, "PAYMENT", true, at(0us), "1.7.0", "WINDOWS", "Till"});
    EXPECT_EQ(WireJson::javascript(report.toJson()),
              "{\"appVersion\":\"1.7.0\",\"platform\":\"WINDOWS\",\"deviceName\":\"Front desk\","
              "\"businessDate\":\"2024-05-01\",\"businessDayOpen\":true,\"pendingUploads\":3,"
              "\"lastSyncAt\":\"2024-05-01T12:00:00.001500Z\",\"capabilities\":[\"EXPIRY_CALENDAR_DATE\"],"
              "\"children\":[{\"terminalId\":\"" +
                  sample::kTerminal +
                  "\",\"role\":\"PAYMENT\",\"connected\":true,\"lastSeenAt\":\"2024-05-01T12:00:00.000Z\","
                  "\"appVersion\":\"1.7.0\",\"platform\":\"WINDOWS\",\"deviceName\":\"Till\"}]}");
}

TEST(MainHeartbeatReport, LeavesOutWhatIsNotKnownAndCutsLongLists) {
    MainHeartbeatReport report;
    report.deviceName = std::string(250, 'd');
    const std::string childName(250, 'c');
    // The empty braces leave the last four fields unset, and the written child then has only three
    // keys.
    for (int i = 0; i < 60; ++i) report.children.push_back({sample::kTerminal, "SECONDARY", false, {}, {}, {}, {}});
    report.children[0].deviceName = childName;
    const Json body = report.toJson();
    // Unknown values are treated in two ways: the business date is written as null, while the last
    // sync time has no key at all.
    EXPECT_TRUE(body.at("businessDate").is_null());
    EXPECT_FALSE(body.at("businessDayOpen").get<bool>());
    EXPECT_FALSE(body.contains("lastSyncAt"));
    EXPECT_EQ(body.at("deviceName").get<std::string>().size(), 200u);
    ASSERT_EQ(body.at("children").size(), 50u);
    // The limit of 200 applies to the report's own device name; a child's name of 250 characters
    // passes uncut.
    EXPECT_EQ(body.at("children")[0].at("deviceName"), childName);
    EXPECT_EQ(WireJson::javascript(body.at("children")[1]),
              "{\"terminalId\":\"" + sample::kTerminal + "\",\"role\":\"SECONDARY\",\"connected\":false}");
}

TEST(MainHeartbeatReport, CountsTheDeviceNameInCharactersNotBytes) {
    MainHeartbeatReport report;
    std::string arabic;
    for (int i = 0; i < 201; ++i) arabic += "\xD8\xB9";
    report.deviceName = arabic;
    // 201 characters of two bytes make 402 bytes. Cutting to 200 characters leaves 400 bytes,
    // where a cut at 200 bytes would keep only 100 characters.
    EXPECT_EQ(report.toJson().at("deviceName"), arabic.substr(0, 400));
}

TEST(MainLoginRequest, WritesTheSignInBodyAndNamesAMalformedIdentifier) {
    const MainLoginRequest request("1001", "cashier", "p@ss word", sample::kOther, sample::kRequestId);
    EXPECT_EQ(WireJson::javascript(request.toJson()),
              "{\"accountNumber\":\"1001\",\"username\":\"cashier\",\"password\":\"p@ss word\",\"deviceId\":\"" +
                  sample::kOther + "\",\"requestId\":\"" + sample::kRequestId + "\"}");
    // The message names the JSON key at fault, unlike the general "Expected UUID id". Construction
    // and toJson share the lambda, so the test leaves open which of them refuses.
    EXPECT_EQ(test::formatRefusal([] { MainLoginRequest("1", "u", "p", "device", sample::kRequestId).toJson(); }),
              "Expected UUID deviceId");
    EXPECT_EQ(test::formatRefusal([] { MainLoginRequest("1", "u", "p", sample::kOther, "").toJson(); }),
              "Expected UUID requestId");
}

}  // namespace
}  // namespace tovera
