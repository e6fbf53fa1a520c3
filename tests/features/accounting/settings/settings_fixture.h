/*
 * Adds settings and report fakes to the accounting fixture, with seeded answers and helpers that
 * find widgets by key or look through recorded requests. SetUp() seeds the fakes before a test
 * signs in and opens a page, and a test may replace a seed before that. The helpers act on
 * whatever page is open, and those that change something let the screen settle or wait for the
 * result. The image fixture at the end reopens one page in each look and size, checks its texts
 * and saves a picture.
 */
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/money_text.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_settings.h"
#include "support/fake_report_service.h"
#include "support/screen_images.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/tovera_look.h"

// The settings pages over the fake accounting service with its settings
// family, and the images of a page in every language, theme and width.
namespace tovera::test {

// Amounts are four-place texts and the totals are written out, not computed. Sales of 2000 less
// 500 paid make the 1500 of the row and its total, so these values have to be changed together.
inline Json openingBooks() {
    return {{"inventory", {{{"branchName", "Downtown"}, {"value", "50000.0000"}, {"lotsWithoutCost", 2}}}},
            {"inventoryTotal", "50000.0000"},
            {"inventoryBasis", "Stock at batch cost on 2026-03-01"},
            {"moneyAccounts",
             {{{"id", "drawer-1"}, {"kind", "CASH"}, {"name", "Front drawer"}, {"nameAr", "الدرج الأمامي"}},
              {{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}, {"nameAr", "البنك الأهلي"}}}},
            {"receivables",
             {{{"kind", "CUSTOMER"}, {"name", "Hassan"}, {"amount", "1500.0000"}, {"basis", "Sales 2000 − paid 500"},
               {"sales", "2000.0000"}, {"paid", "500.0000"}}}},
            {"receivablesTotal", "1500.0000"},
            {"receivablesBasis", "Read from records before 2026-03-01"},
            {"loyalty", {{"customers", {{{"name", "Mona"}, {"points", "500"}, {"amount", "250.0000"}}}},
                         {"total", "250.0000"},
                         {"basis", "Points owed on 2026-03-01"}}}};
}

class SettingsScreens : public AccountingFixture {
protected:
    // A fixture that overrides this calls it first, as the seeds and the settings family are added
    // on top of the base's own setup.
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(settings_);
        // The exempt category carries no rate at all, while VAT 14% carries the fraction 0.14, so
        // both shapes of the answer are covered.
        settings_.setRecommendedTaxes(Json::array({{{"category", "MEDICINE"}, {"taxName", "Exempt"}, {"taxNameAr", "معفاة"}},
                                                   {{"category", "SKINCARE"}, {"taxName", "VAT 14%"}, {"taxNameAr", "ضريبة 14%"},
                                                    {"rate", "0.14"}}}));
        settings_.setOpeningBooks(openingBooks());
        settings_.setSupplierName("sup-1", "Nile Pharma");
        // The second supplier has a null display name, so a list has to fall back to its legal
        // name. The id and name of the first match those given to settings_ above.
        reports_.setSuppliers(Json::array({{{"id", "sup-1"}, {"display_name", "Nile Pharma"}},
                                           {{"id", "sup-2"}, {"display_name", nullptr}, {"legal_name", "Delta Drugs"}}}));
    }

    // setText() raises textChanged but not textEdited, so a field whose page listens only for the
    // latter would not react to this.
    void type(const QString& key, const QString& text) {
        auto* field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setText(text);
        settle();
    }
    // A missing widget counts as disabled, so a false answer alone does not prove that the button
    // is on screen.
    bool enabled(const QString& key) const {
        QWidget* widget = find(key);
        return widget != nullptr && widget->isEnabled();
    }
    // A missing button, or one that is no ToggleButton, reads as not selected.
    bool selected(const QString& key) const {
        auto* button = find<ToggleButton>(key);
        return button != nullptr && button->selected();
    }
    QString moneyOf(const QString& key) const {
        QWidget* holder = find(key);
        auto* money = holder ? holder->findChild<MoneyText*>() : nullptr;
        // The key is part of the fallback text, so a failed comparison names the widget that was
        // not found.
        return money ? money->text() : QStringLiteral("<missing %1>").arg(key);
    }
    std::size_t requests(const std::string& path, const std::string& method) const {
        std::size_t count = 0;
        for (const RecordedRequest& request : accounting_.requestsTo(path)) count += request.method == method ? 1 : 0;
        return count;
    }
    std::vector<Json> bodiesOf(const std::string& path, const std::string& method) const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : accounting_.requestsTo(path)) {
            // Only bodies of the asked method are parsed, so a GET without a body on the same path
            // does no harm. They keep the order in which the requests were recorded.
            if (request.method == method) bodies.push_back(Json::parse(request.body));
        }
        return bodies;
    }
    // Presses the button and waits for its request to end.
    void press(const QString& key, const std::function<bool()>& done) {
        // `done` should be false before the click; otherwise the wait ends at once and proves
        // nothing.
        ASSERT_NO_FATAL_FAILURE(click(key));
        ASSERT_TRUE(waitUntil([&] { return done(); })) << key.toStdString();
        settle();
    }
    // Opens the supplier balance dialog and adds one balance.
    void addSupplierBalance(const QString& amount) {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("opening-add-supplier")));
        // The suppliers arrive after the dialog opens. The count of 2 matches the two seeded in
        // SetUp() and has to change with them.
        ASSERT_TRUE(waitUntil([this] {
            auto* supplier = find<QComboBox>(QStringLiteral("opening-owed-supplier"));
            return supplier != nullptr && supplier->count() == 2;
        }));
        auto* supplier = find<QComboBox>(QStringLiteral("opening-owed-supplier"));
        EXPECT_EQ(supplier->itemText(1), u"Delta Drugs");
        EXPECT_FALSE(enabled(QStringLiteral("opening-owed-add")));
        supplier->setCurrentIndex(0);
        // setCurrentIndex() does not raise activated, which Qt keeps for a choice made by the
        // user, so it is raised by hand.
        emit supplier->activated(0);
        // The supplier is already chosen here, so the negative amount is what keeps the button
        // disabled.
        type(QStringLiteral("opening-owed-amount"), QStringLiteral("-5"));
        EXPECT_FALSE(enabled(QStringLiteral("opening-owed-add")));
        type(QStringLiteral("opening-owed-amount"), amount);
        ASSERT_TRUE(enabled(QStringLiteral("opening-owed-add")));
        click(QStringLiteral("opening-owed-add"));
        // The wait is for row 0, so it proves something only for the first balance added.
        ASSERT_TRUE(waitUntil([this] { return shows(QStringLiteral("opening-owed-0")); }));
    }

    // accounting_, cloud_ and humans_ are inherited, so they are built before these initializers
    // use them.
    FakeAccountingSettings settings_{accounting_};
    FakeReportService reports_{cloud_, humans_};
};

class SettingsImages : public SettingsScreens {
protected:
    // Every language and theme, wide and narrow, of the page at `location` once `shown` is on screen.
    // A whole page is shown in a tall window too, as the variant "whole".
    void saveEveryLook(const QString& location, const QString& shown, const QString& name,
                       const std::function<void()>& prepare = {}, bool whole = false) {
        // Two sizes, two languages and two themes make 8 pictures, or 12 with the tall window.
        std::vector<QSize> sizes{QSize(1280, 720), QSize(420, 900)};
        if (whole) sizes.emplace_back(1280, 1900);
        for (const char* language : {"en", "ar"}) {
            for (const bool dark : {false, true}) {
                for (const QSize size : sizes) {
                    ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                    // Passing through another page makes `location` a real change of page, even
                    // when the round before ended there.
                    open(QStringLiteral("/accounting"));
                    open(location);
                    ASSERT_TRUE(resizeForImage(*view_, size));
                    ASSERT_TRUE(waitFor(shown));
                    // This runs once in each round on a freshly opened page, so it must not rely
                    // on what an earlier round left.
                    if (prepare) prepare();
                    settle();
                    expectTextsWhole(*view_);
                    QWidget* shot = view_.get();
                    // An open dialog from this list is pictured in place of the view. A dialog
                    // whose key is not listed leaves the view as the picture and is not closed
                    // below.
                    for (const char* key : {"opening-owed-dialog", "category-dialog", "mapping-dialog", "pm-dialog", "tax-dialog",
                                            "mapping-reset-dialog"}) {
                        if (auto* dialog = find<QDialog>(QString::fromLatin1(key))) shot = dialog;
                    }
                    // A dialog shows its whole body.
                    if (shot != view_.get()) expectTextsUncut(*shot);
                    // Width is tested first, because the narrow window is 900 high and would
                    // otherwise count as "whole". The 1280 by 720 window gets no variant.
                    const QString variant = size.width() < 600 ? QStringLiteral("narrow")
                                            : size.height() > 720 ? QStringLiteral("whole")
                                                                  : QString();
                    EXPECT_TRUE(saveScreenImage(shot, name, variant));
                    // The dialog is closed so that the next round starts without it.
                    if (auto* dialog = qobject_cast<QDialog*>(shot)) dialog->reject();
                    settle();
                }
            }
        }
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
};

}  // namespace tovera::test
