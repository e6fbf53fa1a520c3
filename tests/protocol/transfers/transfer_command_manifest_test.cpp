/*
 * Checks how the three transfer commands, hold, cancel and release, are turned into a manifest
 * with a list of stock effects. The action decides which keys are expected and which movement each
 * effect carries: a hold uses its hold movement, the other two use their release movement. Every
 * effect also keeps the JSON text it came from. The builders give accepted commands, and the long
 * table alters copies of them to fix the refusal messages and the order of checks.
 */
#include "protocol/transfers/transfer_command_manifest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "protocol/stock_fixtures.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::fixtureUuid;
using test::formatRefusal;

const std::string kTransfer = fixtureUuid(1);
// Sixty-four hex digits, the length of a SHA-256 digest. The parentheses matter: with braces the
// string would hold just two characters.
const std::string kHash(64, 'a');

// The ids derive from n, so allocation 2 uses 21 to 26 and two allocations never share an
// identity. lot_id and allocated_quantity repeat the source lot and the base quantity; 2.5 and
// 2.500000 are the same amount, so the pair agrees.
Json allocation(int n) {
    return Json{{"id", fixtureUuid(n * 10 + 1)},
                {"source_inventory_lot_id", fixtureUuid(n * 10 + 2)},
                {"hold_movement_id", fixtureUuid(n * 10 + 3)},
                {"transfer_line_id", fixtureUuid(n * 10 + 4)},
                {"base_unit_quantity", "2.5"},
                {"unit_cost", "1.25"},
                {"effective_expiry_date", nullptr},
                {"expiry_precision", "NONE"},
                {"original_expiry_value", nullptr},
                {"lot_id", fixtureUuid(n * 10 + 2)},
                {"allocated_quantity", "2.500000"},
                {"release_movement_id", fixtureUuid(n * 10 + 5)},
                {"release_id", fixtureUuid(n * 10 + 6)}};
}

// There is no action key, and its absence is what marks a hold. Even the text HOLD or a null there
// is refused.
Json hold() {
    Json first = allocation(1);
    Json second = allocation(2);
    // Loops over pointers so that the erasures reach the two originals; a list of the values would
    // hold copies.
    for (Json* a : {&first, &second}) {
        a->erase("release_movement_id");
        a->erase("release_id");
    }
    return Json{{"transfer_id", kTransfer}, {"correlation_id", fixtureUuid(2)}, {"allocations", {first, second}}};
}

Json cancel(bool applied) {
    return Json{{"action", "CANCEL"},
                {"transfer_id", kTransfer},
                {"original_operation_id", fixtureUuid(3)},
                {"original_payload_hash", kHash},
                {"requested_by_user_id", fixtureUuid(4)},
                {"reason", "Customer cancelled"},
                {"central_hold_applied", applied},
                {"allocations", {allocation(1), allocation(2)}}};
}

// Describes a single allocation with fields at the top level instead of a list. The ids match
// those of allocation 1.
Json release() {
    return Json{{"action", "RELEASE"},
                {"transfer_id", kTransfer},
                {"transfer_allocation_id", fixtureUuid(11)},
                {"source_inventory_lot_id", fixtureUuid(12)},
                {"hold_movement_id", fixtureUuid(13)},
                {"released_quantity", "1.5"},
                {"release_id", fixtureUuid(16)},
                {"release_movement_id", fixtureUuid(15)},
                {"requested_by_user_id", fixtureUuid(4)},
                {"reason", "Not needed"},
                {"previous_status", "IN_TRANSIT"}};
}

TEST(TransferCommandManifest, HoldPutsEveryAllocationOnHold) {
    const TransferCommandManifest manifest(hold());
    EXPECT_EQ(manifest.transferId(), kTransfer);
    EXPECT_EQ(manifest.action(), TransferCommandAction::hold);
    ASSERT_EQ(manifest.effects().size(), 2u);
    // Looks at the second effect, so a reader that repeated the first allocation would be caught.
    const TransferCommandEffect& effect = manifest.effects()[1];
    EXPECT_EQ(effect.allocationId, fixtureUuid(21));
    EXPECT_EQ(effect.sourceLotId, fixtureUuid(22));
    EXPECT_EQ(effect.holdMovementId, fixtureUuid(23));
    // For a hold both movement ids are the same one, since the hold itself is the movement.
    EXPECT_EQ(effect.movementId, fixtureUuid(23));
    // The quantity is normalised to six decimals, while rawText keeps the allocation's own
    // spelling.
    EXPECT_EQ(effect.quantity.toWire(), "2.500000");
    EXPECT_TRUE(effect.holds);
    EXPECT_EQ(effect.rawText, WireJson::javascript(hold()["allocations"][1]));
    EXPECT_EQ(manifest.toJson().dump(), hold().dump());
}

TEST(TransferCommandManifest, CancelReleasesOnlyAnAppliedHold) {
    const TransferCommandManifest applied(cancel(true));
    EXPECT_EQ(applied.action(), TransferCommandAction::cancel);
    ASSERT_EQ(applied.effects().size(), 2u);
    EXPECT_EQ(applied.effects()[0].holdMovementId, fixtureUuid(13));
    // The effect moves stock under the release movement and still names the hold it undoes.
    EXPECT_EQ(applied.effects()[0].movementId, fixtureUuid(15));
    EXPECT_FALSE(applied.effects()[0].holds);
    EXPECT_EQ(applied.effects()[0].rawText, WireJson::javascript(allocation(1)));
    // The allocations are still listed, but a hold that was never applied centrally leaves nothing
    // to release.
    EXPECT_TRUE(TransferCommandManifest(cancel(false)).effects().empty());
}

TEST(TransferCommandManifest, ReleaseFreesOneAllocation) {
    const TransferCommandManifest manifest(release());
    EXPECT_EQ(manifest.action(), TransferCommandAction::release);
    ASSERT_EQ(manifest.effects().size(), 1u);
    const TransferCommandEffect& effect = manifest.effects()[0];
    EXPECT_EQ(effect.allocationId, fixtureUuid(11));
    EXPECT_EQ(effect.sourceLotId, fixtureUuid(12));
    EXPECT_EQ(effect.holdMovementId, fixtureUuid(13));
    EXPECT_EQ(effect.movementId, fixtureUuid(15));
    EXPECT_EQ(effect.quantity.toWire(), "1.500000");
    EXPECT_FALSE(effect.holds);
    // With no allocation list to quote from, the effect keeps the text of the entire command.
    EXPECT_EQ(effect.rawText, manifest.storedText());
}

TEST(TransferCommandManifest, ActionThatIsNotTextIsATypeError) {
    Json object = hold();
    object["action"] = 1;
    // Braces are needed: with parentheses this statement would declare a new variable named object
    // and never read the JSON. The same holds for the call at the end of the table test.
    EXPECT_THROW(TransferCommandManifest{object}, TypeError);
}

TEST(TransferCommandManifest, RefusesEachFaultWithItsMessage) {
    const struct {
        const char* name;
        // A function, not a ready value, so every case gets its own command. Cancel takes an
        // argument and is therefore wrapped in a lambda.
        std::function<Json()> base;
        std::function<void(Json&)> mutate;
        // Rows on movement ids differ by what is reused. A release movement equal to its own hold,
        // or to another release, is a duplicate; one equal to the hold of another allocation has
        // its own message. A quantity alias of 0 differs from 2.5 as well, but is refused first
        // for not being positive.
        std::string message;
    } cases[] = {
        {"hold action text", hold, [](Json& m) { m["action"] = "HOLD"; }, "Receipt fields differ from endpoint schema"},
        {"hold action null", hold, [](Json& m) { m["action"] = nullptr; }, "Receipt fields differ from endpoint schema"},
        {"transfer id first", hold,
         [](Json& m) {
             // Two faults at once: the message shows that the transfer id is checked before the
             // action.
             m["transfer_id"] = "x";
             m["action"] = "PAUSE";
         },
         "Expected UUID transfer_id"},
        {"unknown action", hold, [](Json& m) { m["action"] = "PAUSE"; }, "Unsupported transfer command action"},
        {"correlation", hold, [](Json& m) { m["correlation_id"] = 5; }, "Expected string correlation_id"},
        {"no allocations", hold, [](Json& m) { m["allocations"] = Json::array(); },
         "Original transfer allocations required"},
        {"allocations object", hold, [](Json& m) { m["allocations"] = Json::object(); },
         "Original transfer allocations required"},
        {"allocation text", hold, [](Json& m) { m["allocations"][0] = "a"; }, "Transfer allocation object required"},
        {"line id", hold, [](Json& m) { m["allocations"][0]["transfer_line_id"] = "x"; },
         "Expected UUID transfer_line_id"},
        {"same hold movement", hold,
         [](Json& m) { m["allocations"][1]["hold_movement_id"] = m["allocations"][0]["hold_movement_id"]; },
         "Duplicate transfer allocation/effect"},
        {"same allocation", hold, [](Json& m) { m["allocations"][1]["id"] = m["allocations"][0]["id"]; },
         "Duplicate transfer allocation/effect"},
        {"quantity 15 digits", hold, [](Json& m) { m["allocations"][0]["base_unit_quantity"] = std::string(15, '1'); },
         "Exact receipt quantity6 required"},
        {"quantity 7 decimals", hold, [](Json& m) { m["allocations"][0]["base_unit_quantity"] = "1.0000001"; },
         "Exact receipt quantity6 required"},
        {"quantity zero", hold, [](Json& m) { m["allocations"][0]["base_unit_quantity"] = "0"; },
         "Positive receipt quantity required"},
        {"cost", hold, [](Json& m) { m["allocations"][0]["unit_cost"] = "1.00001"; }, "Exact receipt money4 required"},
        {"expiry", hold, [](Json& m) { m["allocations"][0]["effective_expiry_date"] = "2030-01-01"; },
         "Original transfer expiry differs"},
        {"lot alias", hold, [](Json& m) { m["allocations"][0]["lot_id"] = fixtureUuid(99); },
         "Original transfer snapshot aliases differ"},
        {"quantity alias", hold, [](Json& m) { m["allocations"][0]["allocated_quantity"] = "2.6"; },
         "Original transfer snapshot aliases differ"},
        {"quantity alias zero", hold, [](Json& m) { m["allocations"][0]["allocated_quantity"] = "0"; },
         "Positive receipt quantity required"},
        {"aliases null", hold,
         [](Json& m) {
             // The repeated lot and quantity are optional, so null skips the comparison with the
             // main fields.
             m["allocations"][0]["lot_id"] = nullptr;
             m["allocations"][0]["allocated_quantity"] = nullptr;
         },
         "accepted"},
        {"cancel hash", [] { return cancel(true); }, [](Json& m) { m["original_payload_hash"] = "ABC"; },
         "Invalid supplied SHA-256"},
        {"cancel hold state", [] { return cancel(true); }, [](Json& m) { m["central_hold_applied"] = "true"; },
         "Original central Hold state required"},
        {"cancel blank reason", [] { return cancel(true); }, [](Json& m) { m["reason"] = " \t "; },
         "Cancellation reason required"},
        {"cancel missing key", [] { return cancel(true); }, [](Json& m) { m.erase("requested_by_user_id"); },
         "Receipt fields differ from endpoint schema"},
        {"release equals own hold", [] { return cancel(true); },
         [](Json& m) { m["allocations"][0]["release_movement_id"] = m["allocations"][0]["hold_movement_id"]; },
         "Duplicate/reused cancellation movement"},
        {"release reused", [] { return cancel(true); },
         [](Json& m) { m["allocations"][1]["release_movement_id"] = m["allocations"][0]["release_movement_id"]; },
         "Duplicate/reused cancellation movement"},
        {"release id", [] { return cancel(true); }, [](Json& m) { m["allocations"][0]["release_id"] = nullptr; },
         "Expected string release_id"},
        {"release is other hold", [] { return cancel(true); },
         [](Json& m) { m["allocations"][0]["release_movement_id"] = m["allocations"][1]["hold_movement_id"]; },
         "Release reuses original Hold identity"},
        {"release without status", release, [](Json& m) { m.erase("previous_status"); },
         "Receipt fields differ from endpoint schema"},
        {"release null status", release, [](Json& m) { m["previous_status"] = nullptr; }, "accepted"},
        {"release same movement", release, [](Json& m) { m["release_movement_id"] = m["hold_movement_id"]; },
         "Independent release identity/reason required"},
        {"release blank reason", release, [](Json& m) { m["reason"] = "  "; },
         "Independent release identity/reason required"},
        {"release quantity zero", release, [](Json& m) { m["released_quantity"] = "0.000000"; },
         "Positive receipt quantity required"},
        {"release user", release, [](Json& m) { m["requested_by_user_id"] = "u"; },
         "Expected UUID requested_by_user_id"},
    };
    for (const auto& c : cases) {
        // Starts from a fresh command of the kind the row names. For a release the previous status
        // may be null, but its key must be there, which is why those two rows end differently.
        Json object = c.base();
        c.mutate(object);
        EXPECT_EQ(formatRefusal([&] { TransferCommandManifest{object}; }), c.message) << c.name;
    }
}

}  // namespace
}  // namespace tovera
