// The lot changes typed under a count line: what each row sends, and when the
// lots it names can be trusted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QLineEdit>
#include <QTest>

#include "features/main/count_allocation_editor.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "support/event_loop_wait.h"
#include "ui/design/tv_button.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

constexpr const char* kLot = "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0201";

// The JSON of the state's requests, or the text of the failure that stopped them.
std::variant<std::vector<Json>, std::string> requestsOf(const CountAllocationState& state) {
    // Only a FormatException counts as a refused row. Any other exception leaves this helper and
    // fails the test.
    try {
        std::vector<Json> objects;
        for (const CountAllocationRequest& request : state.requests()) objects.push_back(request.toJson());
        return objects;
    } catch (const FormatException& error) {
        return std::string(error.what());
    }
}

// A new-lot row whose defaults for cost and quantity are valid, so a case can spoil one field at a
// time. Its direction is deliberately OUT, to show that a new lot is sent as IN all the same.
CountAllocationRow newLotRow(const char* precision, const char* expiry, const char* cost = "1.5",
                             const char* quantity = "2") {
    CountAllocationRow row;
    row.newLot = true;
    row.direction = QStringLiteral("OUT");
    row.precision = QString::fromLatin1(precision);
    row.expiry = QString::fromLatin1(expiry);
    row.cost = QString::fromLatin1(cost);
    row.quantity = QString::fromLatin1(quantity);
    return row;
}

// Leaves the direction as a fresh row has it, which the first test expects to be sent as OUT.
CountAllocationRow existingRow(const char* lot) {
    CountAllocationRow row;
    row.lot = QString::fromLatin1(lot);
    row.quantity = QStringLiteral("1");
    return row;
}

Json lotOf(const Json& allocation) { return allocation.at("new_lot"); }

// The control in view: a rebuilt row's old controls stay hidden until their deferred deletion.
template <typename W>
W* child(const QWidget& widget, const char* key) {
    // Visibility is judged relative to the given widget, so this also works while that widget
    // itself is not on screen.
    for (W* found : widget.findChildren<W*>(QString::fromLatin1(key))) {
        if (found->isVisibleTo(&widget)) return found;
    }
    return nullptr;
}

TEST(CountAllocationState, EachRowSendsItsLotChangeOrTheFirstBadRowStopsTheList) {
    struct Case {
        const char* name;
        CountAllocationRow row;
        // Expected new lot's expiry members, or the refusal's text.
        Json effective;
        Json original;
        // Null means the row is accepted, an empty text means it is refused with any words, and
        // other text has to match exactly.
        const char* refusal;
    };
    // A month ends on its last day, so 03/2027 becomes 2027-03-31 while the original value stays
    // as typed. With no expiry both members are null even if a date was typed. A cost of 0 is
    // allowed, a cost of -1 and a quantity of 0 are not.
    const std::vector<Case> cases{
        {"month typed month first", newLotRow("MONTH", "03/2027"), "2027-03-31", "03/2027", nullptr},
        {"month typed year first", newLotRow("MONTH", "2027-03"), "2027-03-31", "2027-03", nullptr},
        {"month without its leading zero", newLotRow("MONTH", "3/2027"), {}, {}, "MONTH requires YYYY-MM or MM/YYYY"},
        {"no expiry drops what was typed", newLotRow("NONE", "2027-01-01"), nullptr, nullptr, nullptr},
        {"a real day", newLotRow("DAY", "2027-02-28"), "2027-02-28", "2027-02-28", nullptr},
        {"an impossible day", newLotRow("DAY", "2027-02-30"), {}, {}, ""},
        {"an empty day", newLotRow("DAY", ""), {}, {}, ""},
        {"a free cost", newLotRow("NONE", "", "0"), nullptr, nullptr, nullptr},
        {"a negative cost", newLotRow("NONE", "", "-1"), {}, {}, ""},
        {"nothing moved", newLotRow("NONE", "", "1", "0"), {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No loader is given, so there is no list of lots to compare with and the existing row's
        // id passes.
        CountAllocationState state({});
        // The good row stands first: a bad second row must stop the whole list and not just drop
        // out of it.
        state.rows() = {existingRow(kLot), c.row};
        const auto result = requestsOf(state);
        if (c.refusal) {
            ASSERT_TRUE(std::holds_alternative<std::string>(result));
            // The text is compared only where the case names one.
            if (*c.refusal) EXPECT_EQ(std::get<std::string>(result), c.refusal);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::vector<Json>>(result)) << std::get<std::string>(result);
        const std::vector<Json>& sent = std::get<std::vector<Json>>(result);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].at("direction"), "OUT");
        EXPECT_EQ(sent[0].at("inventory_lot_id"), kLot);
        // A new lot always comes in, whatever the row's direction showed.
        EXPECT_EQ(sent[1].at("direction"), "IN");
        // The id belongs to the row and exists before anything is sent.
        EXPECT_EQ(lotOf(sent[1]).at("id"), c.row.newLotId);
        EXPECT_EQ(lotOf(sent[1]).at("effective_expiry_date"), c.effective);
        EXPECT_EQ(lotOf(sent[1]).at("original_expiry_value"), c.original);
    }

    CountAllocationState none({});
    // No rows is a valid state and gives an empty list, not a refusal.
    EXPECT_TRUE(std::get<std::vector<Json>>(requestsOf(none)).empty());
}

TEST(CountAllocationState, RowsKeepTheirNewLotIdAcrossRecords) {
    CountAllocationState state({});
    state.rows() = {newLotRow("NONE", ""), newLotRow("NONE", "")};
    // The list is built twice from unchanged rows. A line recorded again must name the same new
    // lot, or each attempt would describe another one, while two rows must never share an id.
    const auto first = std::get<std::vector<Json>>(requestsOf(state));
    const auto second = std::get<std::vector<Json>>(requestsOf(state));
    EXPECT_EQ(lotOf(first[0]).at("id"), lotOf(second[0]).at("id"));
    EXPECT_NE(lotOf(first[0]).at("id"), lotOf(first[1]).at("id"));
}

class CountAllocationLotsTest : public LookTest {};

TEST_F(CountAllocationLotsTest, AnExistingLotMustBeOneOfTheLoadedLots) {
    // A line edit serves as a gate: the loader waits for its text to change, so the test decides
    // when the lots arrive. It is declared before the state and so outlives the loader that refers
    // to it.
    QLineEdit gate;
    CountAllocationState state([&gate]() -> QCoro::Task<std::vector<CountLotOption>> {
        // Suspends here until setText() below emits the signal.
        co_await qCoro(&gate, &QLineEdit::textChanged);
        co_return std::vector<CountLotOption>{
            CountLotOption(Json{{"id", kLot}, {"unit_acquisition_cost", "2.5"}, {"effective_expiry_date", "2027-03-31"}}),
            CountLotOption(Json{{"id", "6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0202"}, {"unit_acquisition_cost", "0"},
                                {"effective_expiry_date", nullptr}})};
    });
    // The new-lot row is fine by itself; the existing row before it is what stops the list during
    // loading.
    state.rows() = {existingRow(kLot), newLotRow("NONE", "")};
    // Still loading: even a right id is refused.
    EXPECT_TRUE(state.loadingLots());
    EXPECT_EQ(std::get<std::string>(requestsOf(state)), "Select an available scoped lot");

    gate.setText(QStringLiteral("go"));
    ASSERT_TRUE(waitUntil([&] { return !state.loadingLots(); }));
    EXPECT_EQ(std::get<std::vector<Json>>(requestsOf(state)).size(), 2u);
    // Labels are numbered from 1 while the index starts at 0. The cost is shown with two decimals
    // and a null date as no expiry.
    EXPECT_EQ(state.lotLabel(0), QStringLiteral("Lot 1 · Expires 31 Mar 2027 · Cost 2.50"));
    EXPECT_EQ(state.lotLabel(1), QStringLiteral("Lot 2 · No expiry · Cost 0.00"));
    // An id of the right form that is not among the two loaded lots is refused like one checked
    // too early.
    state.rows()[0].lot = QStringLiteral("6c1f2b1e-3a55-4e1c-9d0e-7f7f0c2a0299");
    EXPECT_EQ(std::get<std::string>(requestsOf(state)), "Select an available scoped lot");

    QLineEdit failedGate;
    // This loader fails after it was suspended, so the failure arrives later, as that of a real
    // read would.
    CountAllocationState failed([&failedGate]() -> QCoro::Task<std::vector<CountLotOption>> {
        co_await qCoro(&failedGate, &QLineEdit::textChanged);
        throw StateError("no lots");
    });
    failed.rows() = {existingRow(kLot)};
    failedGate.setText(QStringLiteral("go"));
    ASSERT_TRUE(waitUntil([&] { return !failed.loadingLots(); }));
    // Loading has ended, but with no list to trust: the failure is kept apart, and the existing
    // lot stays refused.
    EXPECT_TRUE(failed.lotsFailed());
    EXPECT_EQ(std::get<std::string>(requestsOf(failed)), "Select an available scoped lot");
    // A new lot names no existing lot, so a failed load does not stop it.
    failed.rows() = {newLotRow("NONE", "")};
    EXPECT_EQ(std::get<std::vector<Json>>(requestsOf(failed)).size(), 1u);
}

TEST_F(CountAllocationLotsTest, TheEditorKeepsANewLotComingInAndDropsTheDateOfNoExpiry) {
    CountAllocationState state({});
    // The editor works on the state it is given, and being declared after it, is destroyed first.
    CountAllocationEditor editor(state);
    editor.setEditable(true);
    editor.show();
    child<TvButton>(editor, "allocation-add")->click();
    // The editor makes its row controls again after a change, so each control is waited for and
    // looked up anew.
    ASSERT_TRUE(waitUntil([&] { return child<QCheckBox>(editor, "allocation-new-0"); }));
    child<QCheckBox>(editor, "allocation-new-0")->click();
    ASSERT_TRUE(waitUntil([&] { return child<QLineEdit>(editor, "allocation-expiry-0"); }));
    // A new lot can only come in, so the choice of direction is locked while the box is ticked.
    EXPECT_FALSE(child<QComboBox>(editor, "allocation-direction-0")->isEnabled());
    QTest::keyClicks(child<QLineEdit>(editor, "allocation-expiry-0"), QStringLiteral("2027-01-01"));
    EXPECT_EQ(state.rows()[0].expiry, QStringLiteral("2027-01-01"));

    QComboBox* precision = child<QComboBox>(editor, "allocation-expiry-precision-0");
    precision->setCurrentIndex(precision->findData(QStringLiteral("NONE")));
    // QComboBox emits activated only for a user's choice; setCurrentIndex() alone does not, so the
    // test emits it.
    emit precision->activated(precision->currentIndex());
    // The expiry field goes away with the choice of no expiry, and the typed date has to leave the
    // row too, or it would come back later.
    ASSERT_TRUE(waitUntil([&] { return !child<QLineEdit>(editor, "allocation-expiry-0"); }));
    EXPECT_TRUE(state.rows()[0].expiry.isEmpty());

    // Unticking leaves the direction at IN.
    child<QCheckBox>(editor, "allocation-new-0")->click();
    // Waits for the enabled state as well as for the control, since the old locked one may still
    // be there.
    ASSERT_TRUE(waitUntil([&] { return child<QComboBox>(editor, "allocation-direction-0") &&
                                       child<QComboBox>(editor, "allocation-direction-0")->isEnabled(); }));
    EXPECT_EQ(child<QComboBox>(editor, "allocation-direction-0")->currentData().toString(), QStringLiteral("IN"));
    EXPECT_EQ(state.rows()[0].direction, QStringLiteral("IN"));

    child<TvButton>(editor, "allocation-remove-0")->click();
    ASSERT_TRUE(waitUntil([&] { return state.rows().empty(); }));
}

}  // namespace
}  // namespace tovera::test
