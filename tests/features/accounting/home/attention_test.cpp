/*
 * Covers the list of items that need a person, from the wording and the fix link of a single item
 * to the page where items are posted again or dismissed. The plain tests build one item and call
 * the functions on it. The page tests hand items to the service, open the page and press its
 * buttons, where submitOf() reaches the control that owns a request and runTask waits for its
 * answer. After a dismissal the list is read again, so a card disappears through that read and the
 * tests wait for it.
 */
#include <QDialog>
#include <QLineEdit>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/home/attention_kinds.h"
#include "features/accounting/home/home_answers.h"
#include "protocol/accounting/attention.h"
#include "support/screen_images.h"
#include "ui/controls/busy_button.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

// The request button whose inner button carries the key.
SubmitButton* submitOf(QWidget* root, const QString& key) {
    // The key sits on an inner widget, so the search climbs from there to the nearest
    // SubmitButton. A null root, an unknown key or no such parent gives null.
    QWidget* keyed = root ? root->findChild<QWidget*>(key) : nullptr;
    for (QWidget* at = keyed; at != nullptr; at = at->parentWidget()) {
        if (auto* submit = qobject_cast<SubmitButton*>(at)) return submit;
    }
    return nullptr;
}

// The members in extra are laid over the fixture's default item, so a test names just what matters
// to it.
AttentionItem item(const std::string& reason, Json extra = Json::object()) {
    return AttentionItem::fromJson(attentionItem("i1", reason, std::move(extra)));
}

TEST(AttentionKinds, EachFixLeadsToItsPage) {
    // An id leads to the document's own page, and an empty one falls back to the list, as with
    // st-9 and "". A receipt also goes to the list of bills, although it has an id. A claim is
    // found by the claimId in the detail or else by the sourceId. No path means the kind has no
    // fix to offer.
    const struct {
        const char* reason;
        Json extra;
        std::optional<QString> path;
    } rows[] = {
        {"BANK_OPEN_ITEM", {{"detail", {{"statementId", "st-9"}}}}, QStringLiteral("/accounting/banks/statements/st-9")},
        {"BANK_OPEN_ITEM", {{"detail", {{"statementId", ""}}}}, QStringLiteral("/accounting/banks")},
        {"INVOICE_NUMBER_MISSING", {{"sourceType", "SUPPLIER_BILL"}, {"sourceId", "bill-4"}}, QStringLiteral("/accounting/suppliers/bills/bill-4")},
        {"INVOICE_NUMBER_MISSING", {{"sourceType", "RECEIPT"}, {"sourceId", "r-4"}}, QStringLiteral("/accounting/suppliers/bills")},
        {"INVOICE_NUMBER_MISSING", {{"sourceType", "SUPPLIER_BILL"}, {"sourceId", ""}}, QStringLiteral("/accounting/suppliers/bills")},
        {"CLAIM_NOT_SENT", {{"detail", {{"claimId", "c-1"}}}}, QStringLiteral("/human/credit/claims/c-1")},
        {"CLAIM_NOT_SENT", {{"sourceId", "s-7"}}, QStringLiteral("/human/credit/claims/s-7")},
        {"ACCOUNT_ARCHIVED", {}, QStringLiteral("/accounting/settings/mapping")},
        {"TEMPLATE_INVALID", {}, QStringLiteral("/accounting/expenses/monthly")},
        {"NO_CATEGORY", {}, QStringLiteral("/accounting/expenses")},
        {"CARD_MONEY_NOT_FOUND", {}, QStringLiteral("/accounting/banks")},
        {"UNBALANCED", {}, std::nullopt},
        {"SOMETHING_NEW", {}, std::nullopt},
    };
    for (const auto& row : rows) {
        const AttentionItem shown = item(row.reason, row.extra);
        EXPECT_EQ(AttentionKind::of(row.reason).fixPathFor(shown), row.path) << row.reason << row.extra.dump();
    }
    // A reason the table of kinds does not know still gets a title and both actions, so such an
    // item can be handled and does not get stuck.
    const AttentionKind& unknown = AttentionKind::of("");
    EXPECT_EQ(unknown.title.en, u"Needs a person");
    EXPECT_TRUE(unknown.canRetry);
    EXPECT_TRUE(unknown.canDismiss);
}

TEST(AttentionDocument, NamesTheSourceDocumentInOneLine) {
    // The word Order and the date come from the default item, as extra sets neither.
    EXPECT_EQ(attentionDocument(item("UNBALANCED", {{"sourceRef", "ORD-17"}, {"detail", {{"paymentMethodName", "Visa"}}}})),
              u"Order ORD-17 · Visa · 4 Mar 2025");
    // An empty entry date leaves the date out, and the month's first day, 2025-03-01, is shown as
    // Mar 2025.
    EXPECT_EQ(attentionDocument(item("CLAIM_NOT_SENT", {{"sourceType", "INSURANCE_CLAIM"}, {"entryDate", ""},
                                                        {"detail", {{"companyName", "Misr Care"}, {"month", "2025-03-01"}}}})),
              u"Insurance claim · Misr Care · Mar 2025");
    // A source type that is not known reads as Document, and the claim number serves as its
    // reference.
    EXPECT_EQ(attentionDocument(item("UNBALANCED", {{"sourceType", "MYSTERY"}, {"entryDate", ""}, {"detail", {{"claimNumber", "CL-2"}}}})),
              u"Document CL-2");
    // A basis in the detail is shown in place of the message.
    const Json claim = {{"detail", {{"message", "Claim ready"}, {"basis", "From the claims list"}}}};
    EXPECT_EQ(attentionBasis(item("CLAIM_NOT_SENT", claim), QStringLiteral("EGP")), u"From the claims list");
    const Json claimed = {{"detail", {{"message", "Claim ready"}, {"claimed", "150"}}}};
    EXPECT_EQ(attentionBasis(item("CLAIM_NOT_SENT", claimed), QStringLiteral("EGP")), u"Claim ready · claimed EGP\u00A0150.00");
    // An amount open below the piastre is shown to the piastre, halves up.
    for (const auto& [amount, shown] : {std::pair{"150.0049", u"Claim ready · claimed EGP\u00A0150.00"},
                                        std::pair{"150.0050", u"Claim ready · claimed EGP\u00A0150.01"}}) {
        const Json finer = {{"detail", {{"message", "Claim ready"}, {"claimed", amount}}}};
        EXPECT_EQ(attentionBasis(item("CLAIM_NOT_SENT", finer), QStringLiteral("EGP")), QString::fromUtf16(shown)) << amount;
    }
}

class AttentionPage : public AccountingFixture {
protected:
    void openPage(std::vector<Json> items) {
        // The items are set before the page opens, so its first read returns them.
        accounting_.setAttention(std::move(items));
        open(QStringLiteral("/accounting/attention"));
        ASSERT_TRUE(waitFor(QStringLiteral("attention-panel")));
    }
    // The dialog hangs on the window, not on the page, so the search starts there. Null means no
    // dialog is open, which the tests use to wait for it to open and close.
    QDialog* dialog() const { return view_->window()->findChild<QDialog*>(QStringLiteral("attention-dismiss-dialog")); }
    QString failureUnder(const QString& key) const {
        SubmitButton* submit = dialog() ? submitOf(dialog(), key) : nullptr;
        // When the dialog is closed or does not hold the key, the button is looked for on the page
        // itself.
        if (submit == nullptr) submit = submitOf(view_.get(), key);
        auto* line = submit ? submit->findChild<TextView*>(QStringLiteral("submit-failure")) : nullptr;
        return line ? line->text() : QStringLiteral("<no failure under %1>").arg(key);
    }
};

TEST_F(AttentionPage, ButtonsFollowTheKindAndTheUsersRights) {
    // This user may post but may neither approve nor open credit claims, and the three items show
    // what each of these rights changes.
    signInStaff({"accounting", "accounting_post"});
    openPage({attentionItem("u1", "SOMETHING_NEW"), attentionItem("c1", "CLAIM_NOT_SENT"), attentionItem("n1", "NO_CATEGORY")});
    EXPECT_EQ(textOf(QStringLiteral("attention-title-u1")), u"Needs a person");
    EXPECT_EQ(find(QStringLiteral("attention-fix-u1")), nullptr);
    EXPECT_NE(find(QStringLiteral("attention-retry-u1")), nullptr);
    EXPECT_EQ(find(QStringLiteral("attention-dismiss-u1")), nullptr);  // approving is another right
    // The claim can be fixed in the credit pages, which this user cannot enter, so a note stands
    // where the button would be.
    EXPECT_TRUE(shows(QStringLiteral("attention-no-credit-c1")));
    EXPECT_EQ(find(QStringLiteral("attention-fix-c1")), nullptr);
    EXPECT_EQ(find(QStringLiteral("attention-retry-c1")), nullptr);
    EXPECT_NE(find(QStringLiteral("attention-fix-n1")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("attention-panel")).isEmpty(), false);
}

TEST_F(AttentionPage, DismissingTakesATrimmedReasonAndReadsTheListAgain) {
    signInOwner();
    openPage({attentionItem("a1", "UNBALANCED"), attentionItem("a2", "COST_MISSING")});
    click(QStringLiteral("attention-dismiss-a1"));
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    auto* reason = dialog()->findChild<QLineEdit*>(QStringLiteral("attention-dismiss-reason"));
    auto* confirm = submitOf(dialog(), QStringLiteral("attention-dismiss-confirm"));
    ASSERT_NE(reason, nullptr);
    ASSERT_NE(confirm, nullptr);
    // The field itself stops at 500 characters, so a longer reason cannot be typed.
    EXPECT_EQ(reason->maxLength(), 500);
    // Spaces alone count as no reason, so the button stays off.
    reason->setText(QStringLiteral("   "));
    EXPECT_FALSE(confirm->button()->isEnabled());
    reason->setText(QStringLiteral("  Counted twice  "));
    EXPECT_TRUE(confirm->button()->isEnabled());
    // press() is run to its end, so the service has answered by the next line. The dialog closes a
    // little later and is waited for.
    runTask(confirm->press());
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    ASSERT_EQ(accounting_.settled().size(), 1u);
    EXPECT_EQ(accounting_.settled()[0]["reason"], "Counted twice");
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("attention-item-a1")) == nullptr; }));
    EXPECT_TRUE(shows(QStringLiteral("attention-item-a2")));
}

TEST_F(AttentionPage, RefusalsOfADismissalAndOfPostingAgainAreWorded) {
    signInOwner();
    openPage({attentionItem("a1", "UNBALANCED"), attentionItem("a2", "COST_MISSING")});
    // The service will now refuse to work out a2 again, and the wording must appear under that
    // card's own button.
    accounting_.setNotRebuilt("a2");
    runTask(submitOf(view_.get(), QStringLiteral("attention-retry-a2"))->press());
    EXPECT_EQ(failureUnder(QStringLiteral("attention-retry-a2")), u"This item could not be worked out again. Try again in a moment.");

    // Another person settled the item meanwhile.
    accounting_.setAttention({attentionItem("a2", "COST_MISSING")});
    click(QStringLiteral("attention-dismiss-a1"));
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QLineEdit*>(QStringLiteral("attention-dismiss-reason"))->setText(QStringLiteral("Duplicate"));
    runTask(submitOf(dialog(), QStringLiteral("attention-dismiss-confirm"))->press());
    // After a refusal the dialog stays open with the message inside it, so the test closes it by
    // hand before going on to the page.
    EXPECT_EQ(failureUnder(QStringLiteral("attention-dismiss-confirm")), u"This item is no longer in Needs attention. Reload and check.");
    dialog()->reject();
    settle();

    // Lifting the refusal lets the same button succeed. The service holds a2 alone by now, so the
    // list read afterwards is empty.
    accounting_.setNotRebuilt(std::nullopt);
    runTask(submitOf(view_.get(), QStringLiteral("attention-retry-a2"))->press());
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("attention-item-a2")) == nullptr; }));
    EXPECT_TRUE(shows(QStringLiteral("attention-empty")));
    EXPECT_EQ(textOf(QStringLiteral("attention-empty")), u"Nothing needs attention. The month can be locked.");
}

TEST_F(AttentionPage, ADismissalWhoseAnswerIsLostIsNotSentAgainAndTheListIsRead) {
    signInOwner();
    openPage({attentionItem("a1", "UNBALANCED")});
    // Counted before the dismissal, so that a higher number later proves a new read of the list.
    const std::size_t reads = accounting_.requestsTo("/attention").size();
    click(QStringLiteral("attention-dismiss-a1"));
    ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
    dialog()->findChild<QLineEdit*>(QStringLiteral("attention-dismiss-reason"))->setText(QStringLiteral("Duplicate"));
    accounting_.loseNextReply("/attention/a1/dismiss");
    runTask(submitOf(dialog(), QStringLiteral("attention-dismiss-confirm"))->press());
    EXPECT_EQ(failureUnder(QStringLiteral("attention-dismiss-confirm")),
              u"We could not confirm this was saved. Check Needs attention before trying again.");
    // The list is read again although the outcome is unknown, since that is how the user can find
    // out what happened.
    ASSERT_TRUE(waitUntil([this, reads] { return accounting_.requestsTo("/attention").size() > reads; }));
    // One request to this path shows that the dismissal was not repeated by itself.
    EXPECT_EQ(accounting_.requestsTo("/attention/a1/dismiss").size(), 1u);
    EXPECT_NE(dialog(), nullptr);
    dialog()->reject();
    // The dismissal had reached the service: the list read again shows it gone.
    EXPECT_TRUE(waitUntil([this] { return find(QStringLiteral("attention-item-a1")) == nullptr; }));
}

TEST_F(AttentionPage, OpenClaimLeadsToTheClaimOfCreditAndInsurance) {
    signInOwner();
    // The owner has the right to the credit pages, so the claim's button is there and enabled.
    openPage({attentionItem("c1", "CLAIM_NOT_SENT", {{"detail", {{"claimId", "cl-7"}}}})});
    ASSERT_TRUE(enabled(QStringLiteral("attention-fix-c1")));
    click(QStringLiteral("attention-fix-c1"));
    EXPECT_EQ(router_->location(), u"/human/credit/claims/cl-7");
}

TEST_F(AttentionPage, ADismissalAfterTheListWasReadAgainReadsItAgainToo) {
    signInOwner();
    openPage({attentionItem("a1", "UNBALANCED"), attentionItem("a2", "COST_MISSING")});
    // Opens the dialog and types the reason but does not send it, so that other steps can be put
    // between asking and confirming.
    const auto dismissWith = [this](const char* id) {
        click(QStringLiteral("attention-dismiss-") + QString::fromLatin1(id));
        ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
        dialog()->findChild<QLineEdit*>(QStringLiteral("attention-dismiss-reason"))->setText(QStringLiteral("Duplicate"));
    };
    const std::size_t opened = accounting_.requestsTo("/attention").size();
    // The first dismissal's answer is lost; the list it reads again is held back a while.
    dismissWith("a1");
    accounting_.loseNextReply("/attention/a1/dismiss");
    accounting_.holdNextReply("/attention");
    runTask(submitOf(dialog(), QStringLiteral("attention-dismiss-confirm"))->press());
    // The read has been sent but its answer is held, so the page still has its old cards, and the
    // second dismissal can be started from one of them.
    ASSERT_TRUE(waitUntil([this, opened] { return accounting_.requestsTo("/attention").size() > opened; }));
    dialog()->reject();
    settle();
    // The first dialog has to be gone before the next opens: both have the same name, and dialog()
    // could return the wrong one.
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    // Meanwhile the second is asked for from its card, which the list read again then replaces.
    dismissWith("a2");
    // The held read is already in this number, so a rise after the confirmation must come from a
    // newer read.
    const std::size_t reads = accounting_.requestsTo("/attention").size();
    cloud_.releaseHeld();
    // The disappearance of a1 shows that the released list has replaced the cards while the dialog
    // for a2 was still open.
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("attention-item-a1")) == nullptr; }));
    // The card that opened this dialog has been replaced by now, yet confirming must still send
    // the dismissal, close the dialog and bring about a new read.
    runTask(submitOf(dialog(), QStringLiteral("attention-dismiss-confirm"))->press());
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    ASSERT_TRUE(waitUntil([this, reads] { return accounting_.requestsTo("/attention").size() > reads; }));
    EXPECT_TRUE(waitUntil([this] { return shows(QStringLiteral("attention-empty")); }));
}

TEST_F(AttentionPage, TheCreditNoteAndTheListInBothLanguagesAndThemes) {
    signInOwner();
    openPage({attentionItem("a1", "CREDIT_DETAILS_MISSING", {{"sourceRef", "ORD-9"}}),
              attentionItem("a2", "NO_CATEGORY", {{"sourceType", "PAYOUT"}})});
    EXPECT_TRUE(shows(QStringLiteral("attention-credit-note")));
    const QList<TextView*> texts = view_->findChildren<TextView*>();
    // The count is looked for among all texts of the page, so its place in the layout does not
    // matter.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](TextView* text) { return text->text() == u"2 items"; }));
    for (const char* language : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            // The four rounds pair English and Arabic with the light and the dark theme. Changing
            // the look affects the open page, so it must settle and show its last card before it
            // is measured.
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
            settle();
            ASSERT_TRUE(waitFor(QStringLiteral("attention-item-a2")));
            // The size is set before the texts are checked, because whether a text fits depends on
            // the width it gets.
            ASSERT_TRUE(resizeForImage(*view_, QSize(1280, 720)));
            expectTextsWhole(*view_);
            EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("accounting-attention")));
        }
    }
}

}  // namespace
}  // namespace tovera::test
