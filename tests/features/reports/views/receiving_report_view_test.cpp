/*
 * Checks the receiving report's view, which shows a list of received products, a progress state,
 * or the receipts of one product. What it shows follows from the optional entries and the loading
 * flag, given at construction or later through setEntries. The view reports presses through two
 * callbacks, one for opening a product and one for going back, and it is the caller who then
 * supplies new entries. Column titles and the breadcrumb follow the report's source, SUPPLIER or
 * TRANSFER.
 */
#include "features/reports/views/receiving_report_view.h"

#include "../report_looks.h"
#include "support/list_rows.h"
#include "support/report_answers.h"
#include "support/rows_table_parts.h"
#include "ui/controls/tv_spinner.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/look_fixture.h"

#include <QListView>
#include <QMouseEvent>

namespace tovera::test {
namespace {

namespace answers = report_answers;

constexpr char kProduct[] = "0b0b0b0b-1111-4222-8333-444444444444";

// All products share one id and differ by name, so a test that opens a row can tell which one it
// got from the name alone.
ReceivingReport reportOf(const std::string& source, int products = 2) {
    Json rows = Json::array();
    for (int i = 0; i < products; ++i) rows.push_back(answers::receivedProduct(kProduct, "Vitamin C " + std::to_string(i)));
    return ReceivingReport::fromJson(answers::receiving(source, rows));
}

ReceivingEntries entriesOf() {
    return ReceivingEntries::fromJson(answers::receivingEntries(
        "Vitamin C 0", Json::array({answers::receivingEntry("R-1", "Main"), answers::receivingEntry("R-2", "Mona")})));
}

// Gathers text from two places, since table cells are painted and have no widget of their own,
// while labels are TextViews. Hidden labels are left out, because the view keeps the parts it is
// not showing.
QStringList texts(QWidget& view) {
    QStringList shown = drawnTexts(view);
    for (TextView* text : view.findChildren<TextView*>()) {
        if (text->isVisibleTo(&view)) shown << text->text();
    }
    return shown;
}

QStringList headers(ReportTable* table) {
    QStringList labels;
    for (TextView* text : table->table()->header()->findChildren<TextView*>()) labels << text->text();
    return labels;
}

class ReceivingReportViewTest : public LookTest {
protected:
    // What the callbacks did: the names of the products opened, in order, and the number of times
    // the way back was pressed.
    std::vector<std::string> opened_;
    int backs_ = 0;
    std::unique_ptr<ReceivingReportView> view(const ReceivingReport& report, std::optional<ReceivingEntries> entries,
                                              bool loading) {
        // The callbacks write to the fixture, so the view must not outlive it; the tests hold it
        // in a local, which ends first.
        auto made = std::make_unique<ReceivingReportView>(
            report, new TextView(QStringLiteral("controls"), {}), std::move(entries), loading,
            [this](const ReceivedProduct& product) { opened_.push_back(product.name()); }, [this] { ++backs_; });
        showAt(*made, 1200, 1000);
        return made;
    }
};

TEST_F(ReceivingReportViewTest, TitlesFollowTheSource) {
    auto transfer = view(reportOf("TRANSFER"), entriesOf(), false);
    // The same entries are used for both sources, so the titles can differ only because of the
    // report.
    EXPECT_TRUE(headers(transfer->entries()).contains(QStringLiteral("Transfer number")));
    EXPECT_TRUE(headers(transfer->entries()).contains(QStringLiteral("From branch")));
    EXPECT_TRUE(texts(*transfer).contains(QStringLiteral("  ›  Transfers received")));
    EXPECT_TRUE(texts(*transfer).contains(QStringLiteral("  ›  Vitamin C 0")));
    auto supplier = view(reportOf("SUPPLIER"), entriesOf(), false);
    EXPECT_TRUE(headers(supplier->entries()).contains(QStringLiteral("Receipt number")));
    EXPECT_TRUE(headers(supplier->entries()).contains(QStringLiteral("Supplier")));
    EXPECT_TRUE(texts(*supplier).contains(QStringLiteral("  ›  Supplier receipts")));
    EXPECT_TRUE(texts(*supplier).contains(QStringLiteral("controls")));
}

TEST_F(ReceivingReportViewTest, LoadingShowsProgressAndTheProductListsBreadcrumb) {
    // No entries yet but loading: progress replaces both the product list and the entries.
    auto loading = view(reportOf("SUPPLIER"), std::nullopt, true);
    EXPECT_TRUE(loading->progress()->isVisible());
    EXPECT_FALSE(loading->products()->isVisible());
    EXPECT_FALSE(loading->entries()->isVisible());
    // The crumb's colour tells whether it is a link: muted while there is nowhere to go back to,
    // brand colour once entries show. The click below checks that its behaviour agrees.
    EXPECT_EQ(loading->crumb()->buttonStyle().foreground.resolve(), ToveraColors::of().mutedText);
    loading->crumb()->click();
    EXPECT_EQ(backs_, 0) << "the link leads back only from entries";
    loading->setEntries(entriesOf(), false);
    EXPECT_FALSE(loading->progress()->isVisible());
    EXPECT_TRUE(loading->entries()->isVisible());
    EXPECT_EQ(loading->crumb()->buttonStyle().foreground.resolve(), ToveraColors::of().brand);
    loading->crumb()->click();
    EXPECT_EQ(backs_, 1);
    // The press only called back. The list returns when the caller clears the entries, as done
    // here.
    loading->setEntries(std::nullopt, false);
    EXPECT_TRUE(loading->products()->isVisible());
    // Events run before the click so that the list just shown is laid out and the row has a place
    // to be clicked, and again after it so that anything posted by the click arrives before the
    // check.
    QCoreApplication::processEvents();
    ASSERT_TRUE(clickRow(*loading->products()->table()->view(), TvRowsModel::kKeyRole, QStringLiteral("report-row-1")));
    QCoreApplication::processEvents();
    // The row key counts from 0 by position, so report-row-1 is the second product, "Vitamin C 1".
    EXPECT_EQ(opened_, std::vector<std::string>{"Vitamin C 1"});
}

TEST_F(ReceivingReportViewTest, TheMainReadsInArabicInTheTableButNotInTheCard) {
    show("ar", false);
    auto shown = view(reportOf("SUPPLIER"), entriesOf(), false);
    EXPECT_TRUE(texts(*shown->entries()).contains(QStringLiteral("المحطة الرئيسية")));
    const ReportCard card = ReceivingReportView::entryCard(entriesOf().entries()[0]);
    // U+2068 and U+2069 isolate a piece of text whose direction is not known, and U+2066 does so
    // for left-to-right text. Without them a Latin name or a price inside an Arabic line could
    // pull the signs around it out of order.
    EXPECT_EQ(card.detail, QStringLiteral("\u2068Pharma Co\u2069 · \u2068Main\u2069"));
    EXPECT_EQ(card.title, QStringLiteral("\u2068R-1\u2069 · 5 مارس 2024"));
    // Arabic takes the plural of the unit after 10 but the singular after 40, so this note and the
    // product's detail below use different forms of one word.
    EXPECT_EQ(card.note, QStringLiteral("10 \u2068علب\u2069 × \u20662.50\u2069")) << "the unit's word, the code kept apart";
    const ReportCard product = ReceivingReportView::productCard(reportOf("SUPPLIER").products()[0]);
    EXPECT_EQ(product.detail, QStringLiteral("فيتامينات · 40 \u2068علبة\u2069"));
    EXPECT_EQ(product.note, QStringLiteral("متوسط 12.50"));
}

TEST_F(ReceivingReportViewTest, ListsTheFirstFiftyProductsOrTheEmptyText) {
    auto many = view(reportOf("SUPPLIER", 60), std::nullopt, false);
    EXPECT_EQ(many->products()->table()->model().rowCount(), 50);
    auto none = view(reportOf("SUPPLIER", 0), std::nullopt, false);
    EXPECT_TRUE(texts(*none).contains(QStringLiteral("Nothing in this period.")));
}

TEST_F(ReceivingReportViewTest, Images) {
    inEveryLook([&](bool, bool) {
        // Empty callbacks are allowed: these rows open nothing, unlike those of the hovered
        // picture below.
        ReceivingReportView list(reportOf("SUPPLIER", 3), nullptr, std::nullopt, false, {}, {});
        saveNarrowAndWide(list, QStringLiteral("receiving-report"));
        ReceivingReportView entries(reportOf("TRANSFER", 3), nullptr, entriesOf(), false, {}, {});
        saveNarrowAndWide(entries, QStringLiteral("receiving-report-entries"));
        ReceivingReportView loading(reportOf("TRANSFER", 3), nullptr, std::nullopt, true, {}, {});
        saveNarrowAndWide(loading, QStringLiteral("receiving-report-loading"), {}, Shows::itsLoad);
        // Rows that open a product, the pointer on the second: a move over the table's view, a hover on a card.
        ReceivingReportView opening(reportOf("SUPPLIER", 3), nullptr, std::nullopt, false, [](const ReceivedProduct&) {}, {});
        saveNarrowAndWide(opening, QStringLiteral("receiving-report-hovered"), [&opening] {
            // The target depends on the width. Narrow, the row is a card, a widget found by its
            // name. Wide, the rows are painted by one table, so the events go to its viewport at
            // the middle of the second row's rectangle.
            QWidget* target = opening.findChild<QWidget*>(QStringLiteral("report-row-1"));
            QPoint at = target != nullptr ? target->rect().center() : QPoint();
            if (TvRowsTable* table = opening.products()->table()) {
                target = table->view()->viewport();
                at = table->rowRect(QStringLiteral("report-row-1"))->center();
            }
            // An ASSERT inside a lambda leaves only the lambda, so the picture may still be saved,
            // but the test is marked as failed.
            ASSERT_NE(target, nullptr);
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            // The old position of (-1, -1) lies outside the widget, which makes this a pointer
            // coming in. The table answers to the move and a card to the hover, so both are sent
            // whatever the form.
            QHoverEvent enter(QEvent::HoverEnter, at, target->mapToGlobal(at), QPointF(-1, -1));
            QCoreApplication::sendEvent(target, &enter);
        });
    });
}

}  // namespace
}  // namespace tovera::test
