/*
 * Checks how a disposal is filled in, first on the state object that judges readiness and builds
 * the request body, then on the page where it is edited. The state tests use a fixed date and need
 * no service. The page tests add an asset to the fake, sign in, open the dispose page and read its
 * widgets by key, and some also look at the preview requests the page sent. A supplier or a money
 * account may take the value, and which of them is allowed depends on the kind of disposal.
 */
#include <QLineEdit>

#include "features/accounting/assets/disposal_fixture.h"
#include "features/accounting/assets/disposal_state.h"
#include "features/accounting/common/form_parts.h"
#include "ui/controls/action_styles.h"

namespace tovera::test {
namespace {

using assets::DisposalState;

TEST(DisposalBody, OnlyAPlainAmountAboveZeroWithWhereItWentIsReadyAndGoesWithTwoDecimals) {
    struct Case {
        const char* typed;
        bool ready;
        const char* sent;
    };
    // Zero in either spelling, a third decimal, a minus and a thousands comma are all refused. An
    // accepted amount is trimmed and padded, so " 12.5 " goes out as "12.50" and "1500" as
    // "1500.00".
    const Case cases[] = {{"0", false, nullptr},     {"0.00", false, nullptr}, {"1.234", false, nullptr},
                          {"-5", false, nullptr},    {"1,500", false, nullptr}, {" 12.5 ", true, "12.50"},
                          {"1500", true, "1500.00"}, {"0.01", true, "0.01"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.typed);
        DisposalState state("2026-12-31");
        state.amount = QString::fromLatin1(row.typed);
        state.received = "m:bank-1";
        EXPECT_EQ(state.ready(), row.ready);
        // Rows that are not ready have no expected amount, so their body is not looked at.
        if (row.sent) {
            EXPECT_EQ(state.body()["amount"], row.sent);
        }
        // Even a good amount is not enough without a place it went to. No kind was chosen here, so
        // this is the rule for the kind a new state starts with.
        state.received.reset();
        EXPECT_FALSE(state.ready());
    }
}

TEST(DisposalBody, EachKindSendsItsOwnKeysInOrder) {
    struct Case {
        const char* kind;
        const char* received;
        const char* body;
    };
    // The prefix of the choice decides the key: "m:bank-1" goes as receivedAccountId "bank-1" and
    // "s:sup-1" as supplierId "sup-1". A donation or scrapping sends neither and always has the
    // amount "0".
    const Case cases[] = {
        {"SALE", "m:bank-1", R"({"date":"2026-12-31","method":"SALE","amount":"900.00","receivedAccountId":"bank-1","note":"Ahmed"})"},
        {"TRADE_IN", "s:sup-1", R"({"date":"2026-12-31","method":"TRADE_IN","amount":"900.00","supplierId":"sup-1","note":"Ahmed"})"},
        {"DONATION", nullptr, R"({"date":"2026-12-31","method":"DONATION","amount":"0","note":"Ahmed"})"},
        {"SCRAPPING", nullptr, R"({"date":"2026-12-31","method":"SCRAPPING","amount":"0","note":"Ahmed","gainAccountId":"acc-4920","lossAccountId":"acc-7910"})"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.kind);
        DisposalState state("2026-12-31");
        // The same 900 is typed for every kind, so the two free kinds prove that a leftover amount
        // is not sent.
        state.amount = QStringLiteral("900");
        state.note = QStringLiteral("  Ahmed ");
        // Set before the kind is chosen, so the choice also has to survive choose() for the sale
        // and the trade-in.
        if (row.received) state.received = row.received;
        state.choose(row.kind);
        // Only this row picks the gain and loss accounts; the other rows show that both keys are
        // left out when nothing was picked.
        if (std::string(row.kind) == "SCRAPPING") {
            state.gainAccount = "acc-4920";
            state.lossAccount = "acc-7910";
        }
        EXPECT_TRUE(state.ready());
        // The dumped text is compared, so the keys must come in exactly this order, which is not
        // alphabetical.
        EXPECT_EQ(state.body().dump(), row.body);
    }
    // A note of spaces alone is dropped from the body instead of being sent empty.
    DisposalState blankNote("2026-12-31");
    blankNote.choose("DONATION");
    blankNote.note = QStringLiteral("   ");
    EXPECT_FALSE(blankNote.body().contains("note"));
}

TEST(DisposalBody, AKindChangeKeepsOnlyTheChoicesTheNewKindTakes) {
    struct Case {
        const char* from;
        const char* received;
        const char* to;
        bool kept;
    };
    // A money account fits both a sale and a trade-in and is kept between them. A supplier fits
    // only a trade-in, and the free kinds take neither.
    const Case cases[] = {{"SALE", "m:bank-1", "TRADE_IN", true},  {"TRADE_IN", "s:sup-1", "SALE", false},
                          {"TRADE_IN", "m:bank-1", "SALE", true},  {"SALE", "m:bank-1", "DONATION", false},
                          {"TRADE_IN", "s:sup-1", "SCRAPPING", false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.from) + " to " + row.to);
        DisposalState state("2026-12-31");
        state.choose(row.from);
        // Set after the first choose(), so only the second one can drop it.
        state.received = row.received;
        state.amount = QStringLiteral("50");
        state.choose(row.to);
        EXPECT_EQ(state.received.has_value(), row.kept);
        // The amount stays even when the new kind does not use it, so going back to a sale would
        // not need it typed again.
        EXPECT_EQ(state.amount, QStringLiteral("50"));
    }
}

class DisposalForm : public DisposalFixture {
protected:
    void openForm(const std::string& id) {
        open(disposePage(id));
        ASSERT_TRUE(waitFor(QStringLiteral("dispose-method-SALE")));
    }
    // A missing button counts as not selected, so a wrong key fails the check instead of crashing.
    bool selected(const QString& key) {
        auto* button = find<ToggleButton>(key);
        return button != nullptr && button->selected();
    }
    // The labels offered for where the value went, in the order of the box. If the box is not
    // there the list is empty.
    QStringList receivedChoices() {
        QStringList labels;
        auto* box = find<QComboBox>(QStringLiteral("dispose-received"));
        for (int at = 0; box && at < box->count(); ++at) labels << box->itemText(at);
        return labels;
    }
};

TEST_F(DisposalForm, ANewFormStartsAsASaleOfTodayAndAFreeKindIsReadyAtOnce) {
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    openForm(id);
    EXPECT_EQ(textOf(QStringLiteral("dispose-title")), QStringLiteral("Display fridge · FA-2026-0001"));
    EXPECT_TRUE(selected(QStringLiteral("dispose-method-SALE")));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("dispose-amount"))->text().isEmpty());
    // Nothing is picked in advance, even though there is just one account to choose from.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("dispose-received"))->currentIndex(), -1);
    EXPECT_FALSE(enabled(QStringLiteral("dispose-review")));
    EXPECT_TRUE(shows(QStringLiteral("dispose-not-ready")));

    // The free kinds are ready as soon as they are chosen, because their amount and destination
    // are locked and not required.
    for (const char* kind : {"DONATION", "SCRAPPING"}) {
        SCOPED_TRACE(kind);
        click(QStringLiteral("dispose-method-") + QString::fromLatin1(kind));
        EXPECT_TRUE(enabled(QStringLiteral("dispose-review")));
        auto* amount = find<QLineEdit>(QStringLiteral("dispose-amount"));
        EXPECT_FALSE(amount->isEnabled());
        EXPECT_EQ(amount->placeholderText(), QStringLiteral("0.00"));
        EXPECT_FALSE(enabled(QStringLiteral("dispose-received")));
    }
    click(QStringLiteral("dispose-review"));
    ASSERT_TRUE(waitFor(QStringLiteral("dispose-review-panel")));
    // SCRAPPING was the last kind clicked, so that is what the preview asks about. The untouched
    // note and accounts do not appear in the body.
    const Json sent = Json::parse(accounting_.requestsTo(disposalPath(id) + "/preview").front().body);
    EXPECT_EQ(sent, Json::parse(R"({"date":")" + todayIso() + R"(","method":"SCRAPPING","amount":"0"})"));
}

TEST_F(DisposalForm, ATypedAmountAndWhereItWentMakeItReadyAndATradeInAlsoOffersSuppliers) {
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    openForm(id);
    // The chart also has the archived "Closed bank", which must not be offered.
    EXPECT_EQ(receivedChoices(), QStringList{QStringLiteral("National Bank")});
    type(QStringLiteral("dispose-amount"), QStringLiteral("900"));
    EXPECT_FALSE(enabled(QStringLiteral("dispose-review")));
    pick(QStringLiteral("dispose-received"), 0);
    EXPECT_TRUE(enabled(QStringLiteral("dispose-review")));

    click(QStringLiteral("dispose-method-TRADE_IN"));
    EXPECT_EQ(receivedChoices(), (QStringList{QStringLiteral("National Bank"), QStringLiteral("Supplier credit · Cairo Cooling Co.")}));
    // National Bank is in both lists, so the pick made for the sale is still selected after the
    // change of kind.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("dispose-received"))->currentIndex(), 0);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("dispose-amount"))->text(), QStringLiteral("900"));
    // Index 1 is the supplier credit, which a sale cannot take. Going back therefore clears the
    // pick and turns the review off, although the 900 is still there.
    pick(QStringLiteral("dispose-received"), 1);
    click(QStringLiteral("dispose-method-SALE"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("dispose-received"))->currentIndex(), -1);
    EXPECT_FALSE(enabled(QStringLiteral("dispose-review")));
}

TEST_F(DisposalForm, WithoutTheSuppliersATradeInOffersOnlyTheMoneyAccounts) {
    const std::string id = assets_.addAsset(purchase());
    // This staff member may post but has no access to the suppliers. The form still has to open
    // and offer the money account.
    signInStaff({"accounting", "accounting_post"});
    openForm(id);
    click(QStringLiteral("dispose-method-TRADE_IN"));
    EXPECT_EQ(receivedChoices(), QStringList{QStringLiteral("National Bank")});
}

TEST_F(DisposalForm, TheNextChargeOnTheDisposalDatePostsFirstAndOneADayLaterDoesNot) {
    // Taken from the fixture, as todayIso() is also the date a new form sends. Both rows are
    // measured from it.
    const QDate today = QDate::fromString(QString::fromStdString(todayIso()), Qt::ISODate);
    struct Case {
        QDate date;
        const char* label;
        const char* value;
    };
    // The limit includes the disposal date itself: a charge dated today posts first, and one dated
    // tomorrow does not.
    for (const Case& row : {Case{today, "Due by the disposal date", "posts first"},
                            Case{today.addDays(1), "Next charge", "after the disposal date: not posted"}}) {
        SCOPED_TRACE(row.label);
        const std::string id = assets_.addAsset(purchase());
        assets_.show(id, {{"nextCharge", {{"date", row.date.toString(Qt::ISODate).toStdString()}, {"amount", "100.0000"}}}});
        signInOwner();
        openForm(id);
        const QString value = textOf(QStringLiteral("dispose-next"));
        // Only the end is compared, because the text begins with details of the charge that are
        // not under test.
        EXPECT_TRUE(value.endsWith(QString::fromLatin1(row.value))) << value.toStdString();
        auto* panel = find(QStringLiteral("dispose-up-to"));
        bool labelled = false;
        for (TextView* text : panel->findChildren<TextView*>()) labelled = labelled || text->text() == QString::fromLatin1(row.label);
        EXPECT_TRUE(labelled);
    }
}

TEST_F(DisposalForm, ARefusedPreviewShowsItsTextAndKeepsTheValuesAndOneRunsAtATime) {
    const std::string id = assets_.addAsset(purchase());
    signInOwner();
    openForm(id);
    type(QStringLiteral("dispose-amount"), QStringLiteral("900"));
    pick(QStringLiteral("dispose-received"), 0);
    type(QStringLiteral("dispose-note"), QStringLiteral("Sold to Ahmed"));
    // Refuses one preview only, so the next press gets a normal answer.
    accounting_.refuseNext(disposalPath(id) + "/preview", 409, "ASSET_STATUS");
    click(QStringLiteral("dispose-review"));
    ASSERT_TRUE(waitFor(QStringLiteral("dispose-problem")));
    EXPECT_EQ(textOf(QStringLiteral("dispose-problem")),
              QStringLiteral("This asset's status does not allow that. Its status line says why."));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("dispose-amount"))->text(), QStringLiteral("900"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("dispose-note"))->text(), QStringLiteral("Sold to Ahmed"));

    // Holding the reply keeps the preview under way, which gives the test time to see the button
    // off and to press it again.
    accounting_.holdNextReply(disposalPath(id) + "/preview");
    click(QStringLiteral("dispose-review"));
    EXPECT_FALSE(enabled(QStringLiteral("dispose-review")));
    click(QStringLiteral("dispose-review"));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitFor(QStringLiteral("dispose-review-panel")));
    // One request was refused and one was held. A third would mean that the press made during the
    // wait had been sent.
    EXPECT_EQ(accounting_.requestsTo(disposalPath(id) + "/preview").size(), 2u);
}

}  // namespace
}  // namespace tovera::test
