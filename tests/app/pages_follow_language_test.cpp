// Every page of the Main, the user account and accounting, shown in English
// and switched to Arabic while it shows: the page's title and its other words
// follow the switch, as the frame around it does.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/human_window_fixture.h"
#include "app/on_account_fixture.h"
#include "app/settled_page.h"
#include "app/workspace_routes.h"
#include "features/credit/customer_payment_screen.h"
#include "frames/main_section.h"
#include "support/pending_layouts.h"
#include "support/seeded_back_office.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

bool hasArabic(const QString& text) {
    return std::ranges::any_of(text, [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

// The words of Latin letters in `text`; a code, a number or an icon's glyph name is none.
qsizetype latinWords(const QString& text) {
    static const QRegularExpression apart(QStringLiteral("[\\s·,;:()/«»\"]+"));
    static const QRegularExpression word(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z'’-]*[A-Za-z][.!?]?")));
    return std::ranges::count_if(text.split(apart, Qt::SkipEmptyParts),
                                 [](const QString& part) { return word.match(part).hasMatch(); });
}

// What the seeded pharmacy and its service wrote, shown as written in both languages although longer than a name.
const QStringList kWrittenAsGiven = {
    QStringLiteral("Gauze roll 10 cm"),  // a product's name, on the counter's catalogue
    QStringLiteral("Accounting month open"),  // an inbox message's title and body, as the service sent them
    QStringLiteral("1 lot expires within 2 months."),
    QStringLiteral("Account charge: monthly maintenance and card terminal rental"),  // a bank statement's line
    QStringLiteral("Bills and refunds raise what we owe; payments and returns lower it."),  // a supplier's basis
    QStringLiteral("DD/MM/YYYY"),  // the date shape a statement file is read in
};

// A text the switch left in English: no Arabic letter, and more Latin words than a product's or a person's
// name takes (two, "Hany Samir", "Panadol Extra"). What stands inside a first-strong isolate is the service's
// own wording, set apart on purpose.
bool leftInEnglish(const QString& text) {
    static const QRegularExpression isolated(QStringLiteral("\\x{2068}[^\\x{2069}]*\\x{2069}"));
    const QString own = QString(text).remove(isolated);
    return !hasArabic(own) && latinWords(own) > 2 && !kWrittenAsGiven.contains(text);
}

// Every text the window shows: its text views, labels, buttons, the hints of empty fields and drop-downs and
// the text parts of its tables' rows.
QStringList visibleTexts(QWidget& window) {
    QStringList texts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        if (auto* view = qobject_cast<TextView*>(widget)) texts << view->text();
        else if (auto* fitted = qobject_cast<FittedText*>(widget)) texts << fitted->text();
        else if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
        else if (auto* field = qobject_cast<QLineEdit*>(widget); field != nullptr && field->text().isEmpty()) texts << field->placeholderText();
        else if (auto* box = qobject_cast<QComboBox*>(widget)) texts << (box->currentIndex() < 0 ? box->placeholderText() : box->currentText());
        else if (auto* table = qobject_cast<TvRowsTable*>(widget)) {
            for (int row = 0; row < table->model().rowCount(); ++row)
                for (const TvRowCell& cell : table->model().row(row).cells)
                    for (const TvCellLine& line : cell.lines)
                        for (const TvCellPart& part : line.parts)
                            if (part.kind != TvCellPart::Kind::icon) texts << part.text;
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The texts of the page's title block ("page-title"): its title and the line under it.
QStringList titleTexts(QWidget& window) {
    QStringList texts;
    for (QWidget* title : window.findChildren<QWidget*>(QStringLiteral("page-title"))) {
        if (!title->isVisible()) continue;
        for (TextView* text : title->findChildren<TextView*>())
            if (text->isVisible()) texts << text->text();
    }
    return texts;
}

// The page is ready by the test's own mark, shows whole what it read and is laid out.
::testing::AssertionResult settleShown(QWidget& window, const std::function<bool()>& ready = [] { return true; }) {
    if (!waitUntil(ready)) return ::testing::AssertionFailure() << "the page never gets ready";
    if (::testing::AssertionResult settled = waitSettled(window); !settled) return settled;
    layOutPending();
    return ::testing::AssertionSuccess();
}

// The page at `route` shows in English, then the language turns to Arabic while it shows: its title reads
// Arabic and no other text stays English. `open` goes to the route and waits until its page shows what it read.
void expectFollowsArabic(AppPreferences& preferences, QWidget& window, const QString& route,
                         const std::function<void()>& open) {
    SCOPED_TRACE(route.toStdString());
    ASSERT_NO_FATAL_FAILURE(open());
    const QStringList english = titleTexts(window);
    EXPECT_FALSE(std::ranges::any_of(english, hasArabic)) << "the English page's title: " << english.join(u'\n').toStdString();
    ASSERT_TRUE(useLook(preferences, true, false));
    dropReplaced();
    ASSERT_TRUE(settleShown(window));
    if (!english.isEmpty()) {
        // A page made again in the new look may show its title a turn after the old one went.
        QStringList arabic;
        EXPECT_TRUE(waitUntil([&] { return std::ranges::any_of(arabic = titleTexts(window), hasArabic); }))
            << "the title stays " << arabic.join(u'\n').toStdString();
        ASSERT_TRUE(settleShown(window));
    }
    QStringList left = visibleTexts(window);
    left.removeIf([](const QString& text) { return !leftInEnglish(text); });
    EXPECT_TRUE(left.isEmpty()) << "left in English:\n" << left.join(u'\n').toStdString();
    ASSERT_TRUE(useLook(preferences, false, false));
    dropReplaced();
}

using MainPagesFollowTheLanguageTest = MainOnAccountTest;

TEST_F(MainPagesFollowTheLanguageTest, EveryMainPageFollowsASwitchToArabic) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    branch_.hint("SYNC_CHANGES");
    ASSERT_TRUE(waitUntil([this] { return creditRead(); })) << "the Main read no credit snapshot";
    std::vector<QString> routes;
    for (const MainSectionInfo& section : mainSections()) routes.push_back(section.route);
    for (const char* route : {"/main/customer-payment", "/main/call-center", "/main/tills"}) routes.push_back(QLatin1String(route));
    for (const QString& route : routes) {
        expectFollowsArabic(*preferences_, *window_, route, [&] {
            app_->router().go(route);
            dropReplaced();
            const bool sale = route == mainSectionInfo(MainSection::sale).route;
            ASSERT_TRUE(settleShown(*window_, [&] { return !main().busy() && (!sale || shown(QStringLiteral("counter-search"))); }));
        });
    }
}

// The cashier's customer, amount and cash received stay through a switch of the language, and so does the
// saved payment's receipt; what the page says of the print follows the switch too.
TEST_F(MainPagesFollowTheLanguageTest, ACustomerPaymentKeepsWhatWasTypedAndChosenThroughASwitch) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    branch_.hint("SYNC_CHANGES");
    ASSERT_TRUE(waitUntil([this] { return creditRead(); })) << "the Main read no credit snapshot";
    app_->router().go(QStringLiteral("/main/customer-payment"));
    dropReplaced();
    ASSERT_TRUE(waitUntil([this] {
        auto* customer = visible<QComboBox>(QStringLiteral("customer-payment-customer"));
        return customer != nullptr && customer->count() == 1;
    })) << "the customers who buy on account are not listed";
    QTest::keyClick(visible<QComboBox>(QStringLiteral("customer-payment-customer")), Qt::Key_Down);
    typeInto(QStringLiteral("customer-payment-amount"), QStringLiteral("150"));
    typeInto(QStringLiteral("customer-payment-received"), QStringLiteral("200"));

    const auto expectKept = [this] {
        auto* customer = visible<QComboBox>(QStringLiteral("customer-payment-customer"));
        ASSERT_NE(customer, nullptr);
        EXPECT_EQ(customer->currentText(), QStringLiteral("Hany Samir"));
        auto* method = visible<QComboBox>(QStringLiteral("customer-payment-method"));
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->currentText(), QStringLiteral("Cash"));
        auto* amount = visible<QLineEdit>(QStringLiteral("customer-payment-amount"));
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->text(), QStringLiteral("150"));
        auto* received = visible<QLineEdit>(QStringLiteral("customer-payment-received"));
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received->text(), QStringLiteral("200"));
        EXPECT_TRUE(shown(QStringLiteral("customer-payment-balance-now"))) << "the chosen customer's figures are gone";
    };
    ASSERT_TRUE(useLook(*preferences_, true, false));
    dropReplaced();
    ASSERT_TRUE(settleShown(*window_));
    ASSERT_NO_FATAL_FAILURE(expectKept());

    // Saved in Arabic with no receipt printer chosen, the page says so; back in English, the saved payment's
    // receipt and that notice read English.
    click(QStringLiteral("customer-payment-save"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("customer-payment-next")) && shown(QStringLiteral("customer-payment-print-notice")); }))
        << "the payment was not saved";
    auto* screen = window_->findChild<CustomerPaymentScreen*>();
    ASSERT_TRUE(screen != nullptr && screen->saved());
    const QString number = QString::fromStdString(screen->saved()->number);
    ASSERT_TRUE(useLook(*preferences_, false, false));
    dropReplaced();
    ASSERT_TRUE(settleShown(*window_));
    ASSERT_NO_FATAL_FAILURE(expectKept());
    EXPECT_TRUE(shown(QStringLiteral("customer-payment-next")));
    EXPECT_TRUE(shown(QStringLiteral("customer-payment-state")));
    QStringList left = visibleTexts(*window_);
    EXPECT_TRUE(left.contains(QStringLiteral("Receipt ") + number)) << number.toStdString();
    left.removeIf([](const QString& text) { return !hasArabic(text); });
    EXPECT_TRUE(left.isEmpty()) << "left in Arabic:\n" << left.join(u'\n').toStdString();
}

// One discounted lot on the Main's lot discounts, read in English and shown again in Arabic: its count and its
// unit are Arabic words, the count in the singular.
TEST_F(MainPagesFollowTheLanguageTest, TheMainsLotDiscountsCountAndNameTheirUnitInArabic) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    discountFirstBatch();
    app_->router().go(mainSectionInfo(MainSection::lotDiscounts).route);
    dropReplaced();
    ASSERT_TRUE(settleShown(*window_, [this] { return !main().busy() && shown(QStringLiteral("discounted-lots")); }));
    EXPECT_TRUE(visibleTexts(*window_).contains(QStringLiteral("1 lot · prices per box")));
    ASSERT_TRUE(useLook(*preferences_, true, false));
    dropReplaced();
    ASSERT_TRUE(settleShown(*window_));
    const QStringList texts = visibleTexts(*window_);
    EXPECT_TRUE(texts.contains(QStringLiteral("تشغيلة واحدة · الأسعار للعلبة"))) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(std::ranges::any_of(texts, [](const QString& text) { return text.endsWith(QStringLiteral(" · علبة")); }))
        << texts.join(u'\n').toStdString();
    EXPECT_FALSE(std::ranges::any_of(texts, [](const QString& text) { return text.contains(QStringLiteral("BOX")); }));
}

// The seeded pharmacy's back office and books, as tools/run --local-cloud serves them.
class BackOfficePagesFollowTheLanguageTest : public HumanWindowTest {
protected:
    SeededBackOffice office_{cloud_, QDate::currentDate()};
};

TEST_F(BackOfficePagesFollowTheLanguageTest, EveryUserAccountPageFollowsASwitchToArabic) {
    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    for (const QString& route : userAccountRoutes()) {
        expectFollowsArabic(*preferences_, *window_, route, [&] {
            go(route);
            ASSERT_TRUE(settleShown(*window_, [this] { return !human().busy(); }));
        });
    }
}

TEST_F(BackOfficePagesFollowTheLanguageTest, EveryAccountingPageFollowsASwitchToArabic) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    for (const QString& route : accountingRoutes(office_)) {
        expectFollowsArabic(*preferences_, *window_, route, [&] {
            go(route);
            ASSERT_TRUE(settleShown(*window_, [this] { return shown("accounting-frame"); }));
        });
    }
}


}  // namespace
}  // namespace tovera::test
