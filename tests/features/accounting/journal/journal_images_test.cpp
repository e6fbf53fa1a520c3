/*
 * Saves pictures of the journal list, one entry and the manual entry form, all over the same small
 * set of books. Each test hands over an address, the widget to wait for and a picture name, and
 * where the form must be filled in first, a step that does it.
 */
#include <QScrollArea>

#include "features/accounting/journal/journal_fixture.h"

namespace tovera::test {
namespace {

// The journal pages in the accounting frame, English and Arabic, light and
// dark, at 1280 x 720 and at a phone's 420 x 900.
class JournalImages : public JournalFixture {
protected:
    // The books are filled before the sign-in, so the first page already finds them.
    void SetUp() override {
        JournalFixture::SetUp();
        journal_.addSalesEntries(3, thisMonth());
        // The accounts carry Arabic names for the Arabic pictures. Only the first line has a memo
        // and a branch, so the entry's picture shows a line with them and one without.
        journal_.addEntry({{"id", "m1"},
                           {"number", "JE-1001"},
                           {"entryDate", thisMonth()},
                           {"referenceDate", thisMonth()},
                           {"sourceType", "MANUAL"},
                           {"status", "POSTED"},
                           {"narration", "Rent for the month"},
                           {"totalDebit", "12500.0000"},
                           {"lines", Json::array({{{"lineNo", 1}, {"accountId", "acc-5110"}, {"accountCode", "5110"}, {"accountName", "Rent"},
                                                   {"accountNameAr", "الإيجار"}, {"debit", "12500.0000"}, {"memo", "March"},
                                                   {"branch", {{"id", "b1"}, {"name", "Downtown"}}}},
                                                  {{"lineNo", 2}, {"accountId", "acc-1110"}, {"accountCode", "1110"}, {"accountName", "Cash in drawer"},
                                                   {"accountNameAr", "نقدية الدرج"}, {"credit", "12500.0000"}}})}});
        signInOwner();
    }
};

TEST_F(JournalImages, TheJournalList) {
    // The row is keyed by the entry's number, JE-1001, while its page below is addressed by its
    // id, m1.
    saveEveryPageLook(QStringLiteral("/accounting/journal"), QStringLiteral("journal-row-JE-1001"), QStringLiteral("journal-list"));
}

TEST_F(JournalImages, OneEntry) {
    saveEveryPageLook(QStringLiteral("/accounting/journal/m1"), QStringLiteral("entry-about"), QStringLiteral("journal-entry"));
}

TEST_F(JournalImages, TheManualEntryBalancedAndNot) {
    saveEveryPageLook(QStringLiteral("/accounting/journal/new"), QStringLiteral("manual-panel"), QStringLiteral("journal-manual-balanced"),
                  [this] { typeBalancedEntry(QStringLiteral("12500")); });
    saveEveryPageLook(QStringLiteral("/accounting/journal/new"), QStringLiteral("manual-panel"), QStringLiteral("journal-manual-unbalanced"), [this] {
        typeBalancedEntry(QStringLiteral("12500"));
        // Typing replaces the credit, leaving 12500 against 12000, a difference of 500.
        type(QStringLiteral("manual-credit-1"), QStringLiteral("12000"));
    });
}

TEST_F(JournalImages, TheManualEntryWhosePostIsNotKnown) {
    // Only the fake journal leaves Custom mode; the settings keep the mode that the base SetUp
    // gave them.
    journal_.setCustomMode(false);
    saveEveryPageLook(QStringLiteral("/accounting/journal/new"), QStringLiteral("manual-panel"), QStringLiteral("journal-manual-not-known"), [this] {
        typeBalancedEntry(QStringLiteral("12500"));
        // Covers a single reply, so it is set right before the press that needs it.
        accounting_.loseNextReply("/journal/manual");
        click(QStringLiteral("manual-post"));
        // If the link never appears, this leaves the step before the null widget is used below.
        ASSERT_TRUE(waitFor(QStringLiteral("manual-open-journal")));
        // The words under Post, in view.
        QWidget* shown = find(QStringLiteral("manual-open-journal"));
        // Walks through all the parents, so that scroll areas inside one another each bring the
        // words into view.
        for (QWidget* up = shown->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto* page = qobject_cast<QScrollArea*>(up)) page->ensureWidgetVisible(shown);
        }
    });
}

}  // namespace
}  // namespace tovera::test
