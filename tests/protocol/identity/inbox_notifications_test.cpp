/*
 * Pins how a HumanNotification is built from a JSON object and the id of the pharmacy it is
 * expected to belong to. One test reads a good object through the getters and back through toJson;
 * the other damages a fresh copy for each case and compares the refusal text. Because the texts
 * must match exactly, the cases also fix which check speaks first when an object has two faults.
 */
#include "protocol/identity/inbox_notifications.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

const std::string kPharmacy = "22222222-2222-4222-8222-222222222222";

// Builds a valid unread notification anew on each call, so a test may change its copy freely.
// created_at has a space, a fraction and a two-digit offset, a form this decoder must take. The
// key extra shows that surplus keys are accepted and written back.
Json notificationObject() {
    return {
        {"id", "AAAAAAAA-1111-4111-8111-111111111111"},
        {"pharmacy_id", kPharmacy},
        {"type", "RECALL_ISSUED"},
        {"title", "Recall"},
        {"body", "Lot B-1 is recalled"},
        {"severity", "WARNING"},
        {"read_state", "UNREAD"},
        {"delivery_state", "DELIVERED"},
        {"payload", {{"recall_id", "r-1"}, {"lines", {1, 2}}, {"amount", 1.5}}},
        {"created_at", "2024-05-01 08:00:00.5+02"},
        {"read_at", nullptr},
        {"extra", "allowed"},
    };
}

TEST(InboxNotification, ReadsFieldsAndKeepsPayload) {
    const HumanNotification notification(notificationObject(), kPharmacy);
    EXPECT_EQ(notification.id(), "AAAAAAAA-1111-4111-8111-111111111111");
    EXPECT_EQ(notification.type(), "RECALL_ISSUED");
    EXPECT_EQ(notification.title(), "Recall");
    EXPECT_EQ(notification.body(), "Lot B-1 is recalled");
    EXPECT_EQ(notification.severity(), "WARNING");
    EXPECT_EQ(notification.readState(), "UNREAD");
    EXPECT_EQ(notification.deliveryState(), "DELIVERED");
    EXPECT_EQ(notification.createdAt().text(), "2024-05-01 08:00:00.5+02");
    EXPECT_FALSE(notification.readAt());
    const Json json = notification.toJson();
    // Dumps are compared as text because JSON equality treats 1 and 1.0 as equal, while the text
    // would show a payload number that changed form.
    EXPECT_EQ(json.at("payload").dump(), notificationObject().at("payload").dump());
    EXPECT_EQ(json.dump(), notificationObject().dump());

    // read_state and read_at have to change together: READ with a null time, or UNREAD with a
    // time, is refused in the cases below. The empty payload shows that an object is required but
    // no key inside it.
    Json read = notificationObject();
    read["read_state"] = "READ";
    read["read_at"] = "2024-05-02T09:00:00Z";
    read["payload"] = Json::object();
    const HumanNotification readOne(read, kPharmacy);
    ASSERT_TRUE(readOne.readAt());
    EXPECT_EQ(readOne.readAt()->text(), "2024-05-02T09:00:00Z");
}

TEST(InboxNotification, Refusals) {
    const std::vector<test::NamedMutation> cases{
        {"id not a uuid", [](Json& n) { n["id"] = "n-1"; }, "Expected UUID id"},
        {"foreign pharmacy before texts",
         [](Json& n) {
             // This id differs from kPharmacy in its last character alone. With title gone as
             // well, the expected text proves that the pharmacy is compared before the texts are
             // read.
             n["pharmacy_id"] = "22222222-2222-4222-8222-22222222222A";
             n.erase("title");
         },
         "Foreign notification pharmacy"},
        {"pharmacy missing", [](Json& n) { n.erase("pharmacy_id"); }, "Foreign notification pharmacy"},
        {"title missing", [](Json& n) { n.erase("title"); }, "Expected string title"},
        {"delivery a number", [](Json& n) { n["delivery_state"] = 1; }, "Expected string delivery_state"},
        {"lower-case severity", [](Json& n) { n["severity"] = "warning"; }, "Unsupported notification states"},
        {"unknown read state", [](Json& n) { n["read_state"] = "SEEN"; }, "Unsupported notification states"},
        {"unknown delivery", [](Json& n) { n["delivery_state"] = "SENT"; }, "Unsupported notification states"},
        {"payload missing", [](Json& n) { n.erase("payload"); }, "Expected object payload"},
        {"payload a list", [](Json& n) { n["payload"] = Json::array(); }, "Expected object payload"},
        {"created missing", [](Json& n) { n.erase("created_at"); }, "Expected string created_at"},
        {"read at a number", [](Json& n) { n["read_at"] = 5; }, "Expected string read_at"},
        {"read at malformed", [](Json& n) { n["read_at"] = "today"; }, "Expected zoned protocol instant"},
        {"read without time", [](Json& n) { n["read_state"] = "READ"; },
         "Notification read timestamp differs from read state"},
        {"unread with time", [](Json& n) { n["read_at"] = "2024-05-02T09:00:00Z"; },
         "Notification read timestamp differs from read state"},
    };
    for (const test::NamedMutation& c : cases) {
        Json notification = notificationObject();
        c.mutate(notification);
        EXPECT_EQ(formatRefusal([&] { HumanNotification(notification, kPharmacy); }), c.expected) << c.fault;
    }
}

}  // namespace
}  // namespace tovera
