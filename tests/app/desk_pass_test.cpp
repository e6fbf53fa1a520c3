#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/human_window_fixture.h"
#include "app/main_sale_window_fixture.h"
#include "app/settled_page.h"
#include "app/workspace_routes.h"
#include "features/accounting/common/accounting_section.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/settings/settings_page.h"
#include "frames/main_section.h"
#include "frames/user_section.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_service.h"
#include "support/fake_human_inbox.h"
#include "support/fake_pos_payment_methods.h"
#include "support/fake_supplier_books.h"
#include "support/seeded_back_office.h"
#include "support/seeded_books.h"
#include "support/pending_layouts.h"
#include "support/rows_table_parts.h"
#include "support/screen_images.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/tovera_language.h"

namespace tovera::test {
namespace {

// The window sizes of the desks the program runs on, title bar included.
constexpr QSize kDeskSizes[] = {QSize(1280, 720), QSize(1366, 768)};

// A desktop's title bar takes about 40 px of the window's height; the program has the rest.
constexpr int kTitleBarHeight = 40;

QSize insideOf(QSize window) { return window - QSize(0, kTitleBarHeight); }

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// Images are named by the desk's window, whose inside `window` fills.
QString deskName(const QWidget& window) { return sizeName(window.size() + QSize(0, kTitleBarHeight)); }

// The sidebar shows its bar when its entries run past its height, and every entry scrolls into view.
void expectSidebarReachable(QWidget& window) {
    auto* sidebar = window.findChild<QScrollArea*>(QStringLiteral("frame-sidebar"));
    if (sidebar == nullptr || !sidebar->isVisible()) return;
    const bool overruns = sidebar->widget()->height() > sidebar->viewport()->height();
    EXPECT_EQ(sidebar->verticalScrollBar()->isVisible(), overruns);
    for (QAbstractButton* entry : sidebar->widget()->findChildren<QAbstractButton*>()) {
        sidebar->ensureWidgetVisible(entry, 0, 0);
        EXPECT_TRUE(inView(entry)) << entry->objectName().toStdString();
    }
    sidebar->verticalScrollBar()->setValue(0);
}

// Texts, fields, buttons and the parts of tables' rows that `shown` holds show whole, inside their rows.
void expectPartsWhole(QWidget& shown) {
    expectTextsWhole(shown);
    expectTextsUncut(shown);
    expectFieldsShowText(shown);
    expectTableButtonsWhole(shown);
    expectTableTextsWhole(shown);
    expectPartsInsideRows(shown);
}

// Shows the window at every desk size in every language and theme, saves
// each image, checks that texts are whole and uncut and that the top bar's
// parts stand apart, then runs `more` for the page's own checks and opens
// every drop-down to see its choices whole. A dialog
// open over the window, when `dialog` names one of its parts, is what the
// image shows and the text checks read.
void passAtTheDesk(AppPreferences& preferences, QWidget& window, const QString& name,
                   const std::function<void()>& more = {}, const QString& dialog = {}) {
    struct Look {
        bool arabic;
        bool dark;
    };
    for (const Look look : {Look{false, false}, Look{false, true}, Look{true, false}, Look{true, true}}) {
        ASSERT_TRUE(useLook(preferences, look.arabic, look.dark));
        dropReplaced();
        for (const QSize size : kDeskSizes) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                             .arg(name, sizeName(size), QLatin1String(look.arabic ? "ar" : "en"),
                                  QLatin1String(look.dark ? "dark" : "light"))
                             .toStdString());
            ASSERT_TRUE(resizeForImage(window, insideOf(size)));
            dropReplaced();
            ASSERT_TRUE(waitSettled(window));
            layOutPending();
            QWidget* shown = &window;
            if (!dialog.isEmpty()) {
                QWidget* part = WindowDriver(&window).visible(dialog);
                ASSERT_NE(part, nullptr) << dialog.toStdString();
                shown = part->window();
            }
            EXPECT_TRUE(saveScreenImage(shown, QStringLiteral("desk-") + name, deskName(window)));
            expectPartsWhole(*shown);
            expectTopBarApart(window);
            expectNoSidewaysScroll(window);
            expectWordsWhole(window);
            expectTextsApart(window);
            expectSidebarReachable(window);
            if (more) more();
            expectChoicesWhole(*shown);
        }
    }
    ASSERT_TRUE(useLook(preferences, false, false));
}

// A page of a workspace's pass: its route and, where the pass looks at more than the page as it opens, the
// button it presses there: a tab, which stays chosen, or the opener of the dialog keyed `dialog`.
struct DeskPage {
    QString route;
    QString opener = {};
    QString dialog = {};
};

// Presses the button keyed `key` once the page shows it.
void press(WindowDriver& driver, const QString& key) {
    ASSERT_TRUE(waitUntil([&] { return driver.shown(key); })) << key.toStdString();
    ASSERT_TRUE(driver.click(key)) << key.toStdString();
}

// The fields and buttons that a scrolling part of `shown` holds stand clear of its bar: at least 8 px from it.
void expectControlsClearOfScrollBars(QWidget& shown) {
    for (QScrollArea* scroll : shown.findChildren<QScrollArea*>()) {
        QScrollBar* bar = scroll->verticalScrollBar();
        if (!scroll->isVisible() || !bar->isVisible() || scroll->widget() == nullptr) continue;
        const QRect barRect(bar->mapTo(&shown, QPoint()), bar->size());
        QList<QWidget*> controls;
        for (QLineEdit* field : scroll->widget()->findChildren<QLineEdit*>()) controls << field;
        for (QAbstractButton* button : scroll->widget()->findChildren<QAbstractButton*>()) controls << button;
        for (QComboBox* box : scroll->widget()->findChildren<QComboBox*>()) controls << box;
        for (QWidget* control : controls) {
            if (!control->isVisible()) continue;
            const QRect placed(control->mapTo(&shown, QPoint()), control->size());
            EXPECT_FALSE(placed.adjusted(-8, 0, 8, 0).intersects(barRect))
                << control->objectName().toStdString() << " runs up to the scroll bar";
        }
    }
}

// Opens the page's dialog, checks that it shows whole and saves its image, and closes it again.
void passDialog(QWidget& window, const DeskPage& page, const QString& name) {
    WindowDriver driver(&window);
    ASSERT_NO_FATAL_FAILURE(press(driver, page.opener));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = driver.visible<QDialog>(page.dialog)) != nullptr; })) << page.dialog.toStdString();
    layOutPending();
    EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("desk-") + name, deskName(window)));
    expectPartsWhole(*dialog);
    expectButtonLabelsFit(*dialog);
    expectControlsClearOfScrollBars(*dialog);
    expectChoicesWhole(*dialog);
    expectWordsWhole(*dialog);
    expectTextsApart(*dialog);
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return !driver.shown(page.dialog); }));
}

// The page, and its dialog when it names one, at every desk size, language and theme; the images are named after the route.
void passPage(AppPreferences& preferences, QWidget& window, const DeskPage& page) {
    static const QRegularExpression apart(QStringLiteral("[^A-Za-z0-9]+"));
    QString name = page.route.mid(1);
    name.replace(apart, QStringLiteral("-"));
    WindowDriver driver(&window);
    const bool tab = !page.opener.isEmpty() && page.dialog.isEmpty();
    if (tab) {
        ASSERT_NO_FATAL_FAILURE(press(driver, page.opener));
        name += u'-' + page.opener;
    }
    passAtTheDesk(preferences, window, name, [&] {
        if (!page.dialog.isEmpty()) return passDialog(window, page, name + u'-' + page.dialog);
        if (!tab) return;
        auto* chosen = driver.visible<QAbstractButton>(page.opener);
        ASSERT_NE(chosen, nullptr) << page.opener.toStdString();
        EXPECT_TRUE(chosen->isChecked()) << page.opener.toStdString() << " is no longer the chosen tab";
    });
}

// Scrolled into view by the page that holds it, `part` shows whole: nothing above the page, no band under it,
// hides it; `seen` runs while it is in view.
void expectReachable(QWidget* part, const std::function<void()>& seen = {}) {
    ASSERT_NE(part, nullptr);
    QScrollArea* page = nullptr;
    for (QWidget* up = part->parentWidget(); up != nullptr && page == nullptr; up = up->parentWidget())
        page = qobject_cast<QScrollArea*>(up);
    if (page != nullptr) page->ensureWidgetVisible(part, 0, 0);
    EXPECT_TRUE(inView(part)) << part->objectName().toStdString();
    if (seen) seen();
    if (page != nullptr) page->verticalScrollBar()->setValue(0);
}

// No part of the page shows cut by the footer band along the window's bottom: a part that reaches
// below the band's top is scrolled wholly out of sight, not left showing above it.
void expectNothingUnderTheFooter(QWidget& window) {
    auto* footer = window.findChild<QWidget*>(QStringLiteral("sticky-footer"));
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(footer->isVisible());
    const int bandTop = footer->mapTo(&window, QPoint()).y();
    for (QWidget* part : window.findChildren<QWidget*>()) {
        if (!part->isVisible() || part->size().isEmpty() || part == footer || footer->isAncestorOf(part) ||
            part->isAncestorOf(footer))
            continue;
        const QRect whole(part->mapTo(&window, QPoint()), part->size());
        if (whole.bottom() < bandTop) continue;
        QRect shown = whole;
        for (QWidget* up = part->parentWidget(); up != nullptr && up != &window; up = up->parentWidget())
            shown &= QRect(up->mapTo(&window, QPoint()), up->size());
        EXPECT_TRUE(shown.isEmpty()) << part->objectName().toStdString() << " (" << part->metaObject()->className()
                                     << ") runs from " << whole.top() << " to " << whole.bottom()
                                     << ", under the footer band at " << bandTop;
    }
}

// Every text the window shows: its text views and the parts of its tables' rows.
QStringList shownTexts(QWidget& window) {
    QStringList texts;
    for (TextView* text : window.findChildren<TextView*>())
        if (text->isVisible() && !text->text().isEmpty()) texts << text->text();
    for (TvRowsTable* table : window.findChildren<TvRowsTable*>()) {
        if (!table->isVisible()) continue;
        for (int row = 0; row < table->model().rowCount(); ++row)
            for (const TvRowCell& cell : table->model().row(row).cells)
                for (const TvCellLine& line : cell.lines)
                    for (const TvCellPart& part : line.parts)
                        if (!part.text.isEmpty()) texts << part.text;
    }
    return texts;
}

// Texts matching `pattern` nowhere in what the window shows.
void expectNoTextMatching(QWidget& window, const QString& pattern, const char* why) {
    const QRegularExpression wrong(pattern);
    for (const QString& text : shownTexts(window)) EXPECT_FALSE(wrong.match(text).hasMatch()) << why << ": " << text.toStdString();
}

// One of a thing is named in the singular, in both languages.
void expectCountsAgree(QWidget& window) {
    expectNoTextMatching(window, QStringLiteral("(^|[^\\d,.])1 (insurance companies|payments|customers|claims|open claims|entries|bills)\\b"),
                         "one, in the plural");
}

// A scrolling part shows each of its fields and texts whole or not at all: none is cut in half at its edge.
void expectNothingHalfShown(QWidget& shown) {
    QList<QWidget*> parts;
    for (QLineEdit* field : shown.findChildren<QLineEdit*>()) parts << field;
    for (TextView* text : shown.findChildren<TextView*>()) parts << text;
    for (QWidget* field : parts) {
        if (!field->isVisible() || field->size().isEmpty()) continue;
        QScrollArea* scroll = nullptr;
        for (QWidget* up = field->parentWidget(); up != nullptr && scroll == nullptr; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        if (scroll == nullptr) continue;
        const QRect whole(field->mapTo(scroll->viewport(), QPoint()), field->size());
        const QRect seen = whole & scroll->viewport()->rect();
        EXPECT_TRUE(seen.isEmpty() || seen == whole)
            << field->objectName().toStdString() << " shows " << seen.height() << " of its " << whole.height() << " px";
    }
}

// The Arabic counter names every unit in Arabic, the pharmacy's own "Jar" too.
void expectUnitsInArabic(QWidget& window) {
    if (!ToveraLanguage::isArabic()) return;
    expectNoTextMatching(window, QStringLiteral("\\b(Jar|Box|Tablet|Strip|Bottle|Tube)\\b"), "an English unit on the Arabic counter");
}

// The order panel's totals and "Review and approve" show whole where the page stands.
void expectFooterInView(QWidget& window) {
    const WindowDriver driver(&window);
    for (const QString& part : {QStringLiteral("counter-total"), QStringLiteral("counter-approve")})
        EXPECT_TRUE(inView(driver.visible(part))) << part.toStdString();
}

// A dialog over the window, its title and buttons too, lies inside the window.
void expectInsideTheWindow(const QDialog& dialog) {
    const QRect window = dialog.parentWidget()->window()->geometry();
    EXPECT_TRUE(window.contains(dialog.frameGeometry())) << "the dialog runs from " << dialog.frameGeometry().top() << " to "
                                                        << dialog.frameGeometry().bottom() << " over a window from "
                                                        << window.top() << " to " << window.bottom();
}

using MainDeskPassTest = MainFirstSaleEndToEndTest;

TEST_F(MainDeskPassTest, EveryMainPageFitsTheDeskWindows) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());

    // The counter holds an order with a line, so that its total shows.
    ASSERT_NO_FATAL_FAILURE(orderOfBoxes(2));

    for (const MainSectionInfo& section : mainSections()) {
        app_->router().go(section.route);
        dropReplaced();
        const bool sale = section.section == MainSection::sale;
        // The counter made again for the route shows only once its events have run.
        ASSERT_TRUE(waitUntil([this, sale] { return !main().busy() && (!sale || shown(QStringLiteral("counter-search"))); }));
        ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("main-") + section.name, [&] {
            if (!sale) return;
            // What the counter shows can still wait on the loop once the page reads as settled.
            ASSERT_TRUE(waitUntil([this] {
                return shown(QStringLiteral("counter-search")) && shown(QStringLiteral("counter-catalogue")) &&
                       shown(QStringLiteral("counter-total"));
            })) << "the counter's parts do not show";
            // Scanning, choosing and approving without scrolling: the order's footer stays in view.
            auto* page = visible<QScrollArea>(QStringLiteral("counter-scroll"));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->verticalScrollBar()->value(), 0);
            // The page fits its window: nothing to scroll to.
            EXPECT_LE(page->widget()->height(), page->viewport()->height()) << "the counter runs past its window";
            EXPECT_TRUE(inView(visible(QStringLiteral("counter-search"))));
            EXPECT_TRUE(inView(visible(QStringLiteral("counter-catalogue"))));
            expectFooterInView(*window_);
            expectUnitsInArabic(*window_);
        }));
    }
    // The orders' Call Center filter shows the call-centre activity in place of the list.
    app_->router().go(QStringLiteral("/main/call-center"));
    dropReplaced();
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("main-call-center-empty")); }));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("main-call-center")));
}

TEST_F(MainDeskPassTest, TheChooserAndTheSignInPagesFitTheDeskWindows) {
    startApp();
    struct Page {
        QString route;
        QString name;
        QStringList parts;
    };
    const QStringList cards{QStringLiteral("workspace-card-human"),     QStringLiteral("workspace-card-main"),
                            QStringLiteral("workspace-card-secondary"), QStringLiteral("workspace-card-payment"),
                            QStringLiteral("workspace-card-warehouse"), QStringLiteral("workspace-card-accounting")};
    for (const Page& page : {Page{QStringLiteral("/"), QStringLiteral("chooser"), cards},
                             Page{QStringLiteral("/main"), QStringLiteral("main-sign-in"), {QStringLiteral("auth-card"), QStringLiteral("main-return-to-entry")}},
                             Page{QStringLiteral("/human"), QStringLiteral("human-sign-in"), {QStringLiteral("auth-card"), QStringLiteral("return-to-entry")}}}) {
        app_->router().go(page.route);
        dropReplaced();
        ASSERT_TRUE(waitUntil([&] { return shown(page.parts.back()); })) << page.route.toStdString();
        ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, page.name, [&] {
            // Whole as the page opens, not once scrolled to.
            for (const QString& part : page.parts) EXPECT_TRUE(inView(visible(part))) << part.toStdString();
            expectNothingUnderTheFooter(*window_);
            expectTogglesClear(*window_, page.parts);
        }));
    }
    // Refused with every field empty, a sign-in card marks each "Required" and still fits, its button in place.
    for (const auto& [route, name, prefix] : {std::tuple{"/main", "main-sign-in-required", "main-login"},
                                              std::tuple{"/human", "human-sign-in-required", "human-login"}}) {
        app_->router().go(QString::fromLatin1(route));
        dropReplaced();
        const QString submit = QString::fromLatin1(prefix) + QStringLiteral("-submit");
        ASSERT_TRUE(waitUntil([&] { return shown(submit); })) << route;
        ASSERT_TRUE(resizeForImage(*window_, insideOf(kDeskSizes[0])));
        ASSERT_TRUE(waitSettled(*window_));
        auto* button = visible<QAbstractButton>(submit);
        ASSERT_NE(button, nullptr);
        const QRect before(button->mapTo(window_.get(), QPoint()), button->size());
        ASSERT_NO_FATAL_FAILURE(click(submit));
        ASSERT_TRUE(waitSettled(*window_));
        EXPECT_EQ(QRect(button->mapTo(window_.get(), QPoint()), button->size()), before) << route;
        ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QString::fromLatin1(name), [&] {
            for (const char* field : {"-account-required", "-username-required", "-password-required"}) {
                const QString key = QString::fromLatin1(prefix) + QString::fromLatin1(field);
                EXPECT_TRUE(inView(visible(key))) << key.toStdString();
            }
            EXPECT_TRUE(inView(visible(QStringLiteral("auth-card"))));
            expectNothingUnderTheFooter(*window_);
        }));
    }
}

// The catalogue's Add buttons that can add now, in the rows' order.
QStringList enabledAdds(const TvRowsTable& table) {
    QStringList keys;
    for (int row = 0; row < table.model().rowCount(); ++row)
        for (const TvRowCell& cell : table.model().row(row).cells)
            for (const TvCellLine& line : cell.lines)
                for (const TvCellPart& part : line.parts)
                    if (part.enabled && part.key.startsWith(QStringLiteral("counter-add-"))) keys << part.key;
    return keys;
}

class MainDeskPassOrderTest : public MainFirstSaleEndToEndTest {
protected:
    // One of the product behind `addKey` on a line of its own, as the pharmacist adds it: Add, the first
    // unit and batch offered, one of it.
    void addOneFromCatalogue(const QString& addKey) {
        const qsizetype lines = orderLines().size();
        auto* table = visible<TvRowsTable>(QStringLiteral("counter-catalogue-table"));
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(clickPart(*table, addKey)) << addKey.toStdString();
        const QString option = QStringLiteral("counter-(unit|batch)-.+");
        for (;;) {
            ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("counter-quantity")) || !keysMatching(option).isEmpty(); }))
                << addKey.toStdString() << ": " << noticeText().toStdString();
            if (shown(QStringLiteral("counter-quantity"))) break;
            const QString first = keysMatching(option).front();
            click(first);
            ASSERT_TRUE(waitUntil([&] { return !shown(first); }));
        }
        typeInto(QStringLiteral("counter-quantity"), QStringLiteral("1"));
        click(QStringLiteral("counter-save-line"));
        ASSERT_TRUE(waitUntil([&] { return orderLines().size() == lines + 1; })) << noticeText().toStdString();
        counterSettles();
    }

    // An order of `count` lines, each a product of its own from the catalogue, the first one's two boxes
    // scanned: each line just added shows in the order panel with no scrolling by hand.
    void orderOfLines(qsizetype count) {
        ASSERT_NO_FATAL_FAILURE(orderOfBoxes(2));
        while (orderLines().size() < count) {
            auto* table = visible<TvRowsTable>(QStringLiteral("counter-catalogue-table"));
            ASSERT_NE(table, nullptr);
            const QStringList adds = enabledAdds(*table);
            // The first row's product is on the order already; each next one goes on a line of its own.
            ASSERT_GT(adds.size(), orderLines().size()) << "too few products to add";
            const QStringList before = orderLines();
            ASSERT_NO_FATAL_FAILURE(addOneFromCatalogue(adds[orderLines().size()]));
            QStringList added = orderLines();
            added.removeIf([&](const QString& line) { return before.contains(line); });
            ASSERT_EQ(added.size(), 1);
            EXPECT_TRUE(waitUntil([&] { return static_cast<bool>(inView(visible(added.front()))); }))
                << "line " << orderLines().size() << " is out of view: " << inView(visible(added.front())).message();
        }
    }
};

TEST_F(MainDeskPassOrderTest, AFiveLineOrderShowsWholeAtTheDeskWindows) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(orderOfLines(5));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("main-sale-order"), [&] {
        // The page stays at its top: each line, scrolled into view inside the order panel, shows whole
        // above the footer, which stays in view.
        auto* body = visible<QScrollArea>(QStringLiteral("counter-order-scroll"));
        ASSERT_NE(body, nullptr);
        const QStringList lines = orderLines();
        ASSERT_EQ(lines.size(), 5);
        for (const QString& line : lines) {
            body->ensureWidgetVisible(visible(line), 0, 0);
            EXPECT_TRUE(inView(visible(line))) << line.toStdString();
            expectFooterInView(*window_);
        }
        expectUnitsInArabic(*window_);
        EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("desk-main-sale-order-lines"), deskName(*window_)));
        body->verticalScrollBar()->setValue(0);
    }));
}

// The footer takes no more height than its totals and buttons: both lines of a two-line order show whole
// at once above it, at the top of the order panel.
TEST_F(MainDeskPassOrderTest, ATwoLineOrderShowsBothLinesAtOnceAtTheDeskWindows) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(orderOfLines(2));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("main-sale-order-lines-at-once"), [&] {
        auto* body = visible<QScrollArea>(QStringLiteral("counter-order-scroll"));
        ASSERT_NE(body, nullptr);
        const QStringList lines = orderLines();
        ASSERT_EQ(lines.size(), 2);
        int top = body->widget()->height();
        for (const QString& line : lines) top = std::min(top, visible(line)->mapTo(body->widget(), QPoint()).y());
        body->verticalScrollBar()->setValue(top);
        for (const QString& line : lines) EXPECT_TRUE(inView(visible(line))) << line.toStdString();
        expectFooterInView(*window_);
        body->verticalScrollBar()->setValue(0);
    }));
}

TEST_F(MainDeskPassOrderTest, ThePaymentSheetShowsItsAmountsWhole) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(approvedOrderOfBoxes(1));
    ASSERT_NO_FATAL_FAILURE(fillCashPayment());
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("main-payment"), [&] {
        // The totals and the buttons stay in view while the rows scroll.
        for (const QString& part : {QStringLiteral("payment-due"), QStringLiteral("payment-allocated"), QStringLiteral("payment-review")})
            EXPECT_TRUE(inView(visible(part)));
        expectReachable(visible(QStringLiteral("payment-amount-0")));
    }, QStringLiteral("payment-amount-0")));
}

// A one-box cash sale paid with more than it costs: the change to give back reads whole.
TEST_F(MainDeskPassOrderTest, TheChangeToGiveBackShowsWholeAtTheDeskWindows) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    ASSERT_NO_FATAL_FAILURE(approvedOrderOfBoxes(1));
    ASSERT_NO_FATAL_FAILURE(fillCashPayment());
    typeInto(QStringLiteral("payment-received-0"), QStringLiteral("1000.00"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("payment-change-0")); })) << "no change to give back";
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("main-payment-change"), [&] {
        EXPECT_TRUE(inView(visible(QStringLiteral("payment-change-0"))));
        expectNothingHalfShown(*visible(QStringLiteral("counter-payment-dialog")));
        for (const QString& part : {QStringLiteral("payment-due"), QStringLiteral("payment-review")})
            EXPECT_TRUE(inView(visible(part)));
    }, QStringLiteral("payment-change-0")));
}

// The counter's new customer, grown by two addresses and the problem a bare Save shows: the dialog, title and
// buttons, stays inside the window, its form scrolling in it.
TEST_F(MainDeskPassOrderTest, TheCustomerDialogStaysInsideTheWindowAtTheDeskWindows) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-new-customer")); })) << "the counter did not load";
    for (const bool arabic : {false, true}) {
        ASSERT_TRUE(useLook(*preferences_, arabic, false));
        dropReplaced();
        for (const QSize size : kDeskSizes) {
            SCOPED_TRACE(sizeName(size).toStdString() + (arabic ? " ar" : " en"));
            ASSERT_TRUE(resizeForImage(*window_, insideOf(size)));
            counterSettles();
            click(QStringLiteral("counter-new-customer"));
            ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("customer-form-add-address")); }));
            for (int address = 0; address < 2; ++address) click(QStringLiteral("customer-form-add-address"));
            click(QStringLiteral("customer-form-save"));
            ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("customer-form-problem")); })) << "a bare Save says nothing";
            layOutPending();
            auto* dialog = visible<QDialog>(QStringLiteral("customer-form-dialog"));
            ASSERT_NE(dialog, nullptr);
            expectInsideTheWindow(*dialog);
            EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("desk-main-customer-form-grown"), deskName(*window_)));
            expectPartsWhole(*dialog);
            dialog->reject();
            ASSERT_TRUE(waitUntil([this] { return !shown(QStringLiteral("customer-form-dialog")); }));
        }
    }
    ASSERT_TRUE(useLook(*preferences_, false, false));
}

// The contrast of a text's colour on its ground, reckoned as the accessibility guidelines do (4.5 reads at body sizes).
double contrast(const QColor& text, const QColor& ground) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(text);
    const double b = luminance(ground);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Before the order exists, with its customer chosen, the panel asks for its type: the hint under the
// choice reads whole and clear, and the counter around it fits as it does with an order.
TEST_F(MainDeskPassOrderTest, TheOrderTypeHintReadsWholeAtTheDeskWindows) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    app_->router().go(QStringLiteral("/main/sale"));
    ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("counter-search")); })) << "the counter did not load";
    counterSettles();
    ASSERT_NO_FATAL_FAILURE(newCustomer());
    counterSettles();
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("main-sale-start"), [&] {
        auto* hint = visible<TextView>(QStringLiteral("order-type-needed"));
        expectReachable(hint);
        EXPECT_GE(contrast(hint->textStyle().resolvedColor(), ToveraColors::of().surface), 4.5);
    }));
}

// The catalogue's was-prices of discounted lots, each given the room its words need at its own size.
void expectWasPricesReadable(QWidget& window) {
    auto* table = WindowDriver(&window).visible<TvRowsTable>(QStringLiteral("counter-catalogue-table"));
    ASSERT_NE(table, nullptr);
    const auto* delegate = qobject_cast<const TvRowsDelegate*>(table->view()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    int shownPrices = 0;
    for (int row = 0; row < table->model().rowCount(); ++row) {
        const QRect rect = table->view()->visualRect(table->model().index(row));
        for (const TvPlacedPart& placed : delegate->place(table->model().row(row), rect, table->layoutDirection())) {
            const QString& text = placed.part->text;
            if (!text.startsWith(QStringLiteral("was ")) && !text.startsWith(QStringLiteral("كان "))) continue;
            ++shownPrices;
            const TextView whole(text, placed.part->style);
            EXPECT_GE(placed.rect.height(), whole.heightForWidth(placed.rect.width()))
                << "\"" << text.toStdString() << "\" is squeezed into " << placed.rect.width() << " by " << placed.rect.height();
            const QFontMetricsF metrics(placed.part->style.font());
            for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
                EXPECT_LE(metrics.horizontalAdvance(word), placed.rect.width() + 0.5) << word.toStdString();
        }
    }
    EXPECT_GT(shownPrices, 0) << "no was-price shows";
}

TEST_F(MainDeskPassOrderTest, ADiscountedLotsWasPriceReadsAtTheDeskWindows) {
    startApp();
    ASSERT_NO_FATAL_FAILURE(signInAndInstall());
    discountFirstBatch();
    ASSERT_NO_FATAL_FAILURE(orderOfBoxes(1));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("main-sale-discounted"),
                                          [&] { expectWasPricesReadable(*window_); }));
}

// The seeded pharmacy's back office, as tools/run --local-cloud serves it.
class UserDeskPassTest : public HumanWindowTest {
protected:
    SeededBackOffice office_{cloud_, QDate::currentDate()};
};

TEST_F(UserDeskPassTest, EveryUserAccountPageFitsTheDeskWindows) {
    // The inbox holds messages to show, the badge counts them.
    office_.humans().inbox().add({{"severity", "CRITICAL"},
                                  {"title", "Recall issued for batch 2231"},
                                  {"body", "Take the batch off the shelves and count what is held."},
                                  {"related_entity_type", "RECALL"},
                                  {"related_entity_id", "c0000000-0000-4000-8000-000000000001"}});
    office_.humans().inbox().add({{"type", "INVENTORY_NEAR_EXPIRY"},
                                  {"severity", "WARNING"},
                                  {"payload",
                                   {{"total", 2},
                                    {"branch_name", "Heliopolis"},
                                    {"lots", Json::array({{{"product_name", "Panadol 500"},
                                                           {"batch_number", "B-7"},
                                                           {"effective_expiry_date", "2027-02-10"},
                                                           {"available_quantity", "12"}},
                                                          {{"product_name", "Brufen 400"},
                                                           {"effective_expiry_date", "2027-02-28"},
                                                           {"expiry_precision", "MONTH"},
                                                           {"available_quantity", "30"}}})}}}});
    std::vector<DeskPage> pages;
    for (const QString& route : userAccountRoutes()) pages.push_back({route});
    const QString reports = userSectionInfo(UserSection::reports).route;
    for (const char* kind : {"profitability", "transfers", "receiving", "expiration", "lotDiscounts", "loyalty"}) {
        pages.push_back({reports, QStringLiteral("report-kind-") + QLatin1String(kind)});
    }
    // The dialogs of a new payment method and of a new account, filled in at the desk.
    pages.push_back({userSectionInfo(UserSection::paymentMethods).route, QStringLiteral("payment-method-add"),
                     QStringLiteral("payment-method-dialog")});
    pages.push_back({userSectionInfo(UserSection::userAccounts).route, QStringLiteral("user-account-new"),
                     QStringLiteral("user-account-dialog")});

    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    for (const DeskPage& page : pages) {
        go(page.route);
        ASSERT_TRUE(waitUntil([this] { return !human().busy(); }));
        ASSERT_NO_FATAL_FAILURE(passPage(*preferences_, *window_, page));
        expectCountsAgree(*window_);
        // A claim's days are written in words, as every other page writes them.
        if (page.route.startsWith(QStringLiteral("/human/credit/claims")))
            expectNoTextMatching(*window_, QStringLiteral("\\b\\d{4}-\\d{2}-\\d{2}\\b"), "a day as its ISO digits");
    }

    // A method that never paid an order offers Remove beside Edit and Stop using: its row holds all three.
    ASSERT_FALSE(cloud_.requests().empty());
    const Json wallet = {{"request_id", "d0000000-0000-4000-8000-000000000001"}, {"name", "Mobile wallet"}, {"kind", "IMMEDIATE_DISBURSEMENT"}};
    ASSERT_TRUE(cloud_.handler()(RecordedRequest{"POST", FakePosPaymentMethods::kMethods, cloud_.requests().back().headers,
                                                 WireJson::javascript(wallet)}));
    go(userSectionInfo(UserSection::paymentMethods).route);
    ASSERT_TRUE(waitUntil([this] { return !human().busy(); }));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("human-payment-methods-unused"), [this] {
        // The fake numbers its first added method so; its row, scrolled into sight, is what this image shows.
        QWidget* remove = visible(QStringLiteral("payment-method-remove-e1000000-0000-4000-8000-000000000001"));
        ASSERT_NE(remove, nullptr) << "the unused method offers no Remove";
        expectReachable(remove, [this] {
            EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("desk-human-payment-methods-unused-row"), deskName(*window_)));
        });
    }));
}

// Storage places before any search: the branch's choice, then its places and products right under it, with no
// band of empty page between them, and words that say what the branch holds, not that a search found nothing.
TEST_F(UserDeskPassTest, StoragePlacesStandTogetherAtTheTopAtTheDeskWindows) {
    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    go(userSectionInfo(UserSection::storagePlaces).route);
    const QString branch = QStringLiteral("storage-branch-") + QString::fromStdString(office_.humans().branches().front().id);
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("human-storage-places-top"), [&] {
        ASSERT_TRUE(waitUntil([&] { return shown(branch) && shown(QStringLiteral("storage-new")); }));
        const int under = visible(branch)->mapTo(window_.get(), QPoint(0, visible(branch)->height())).y();
        const int places = visible(QStringLiteral("storage-new"))->mapTo(window_.get(), QPoint()).y();
        EXPECT_LE(places - under, 60) << "an empty band of " << places - under << " px under the branch";
        auto* none = visible<TextView>(QStringLiteral("storage-no-products"));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->text(), ToveraLanguage::tr(QStringLiteral("No products at this branch yet."),
                                                   QStringLiteral("لا توجد منتجات في هذا الفرع بعد.")));
    }));
}

// A customer put on account in the customers form: the limit under the switch shows whole or not at all.
TEST_F(UserDeskPassTest, TheCustomerFormShowsItsLimitWholeAtTheDeskWindows) {
    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    go(userSectionInfo(UserSection::customers).route);
    // Opened anew in each language and theme, as a form opens in the look in force.
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ASSERT_TRUE(useLook(*preferences_, arabic, dark));
            dropReplaced();
            for (const QSize size : kDeskSizes) {
                SCOPED_TRACE(sizeName(size).toStdString() + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                ASSERT_TRUE(resizeForImage(*window_, insideOf(size)));
                ASSERT_TRUE(waitUntil([this] { return !human().busy() && shown(QStringLiteral("customers-new")); }));
                click(QStringLiteral("customers-new"));
                ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("customer-form-on-account")); }));
                click(QStringLiteral("customer-form-on-account"));
                ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("customer-form-credit-limit")); }));
                layOutPending();
                auto* dialog = visible<QDialog>(QStringLiteral("customer-form-dialog"));
                ASSERT_NE(dialog, nullptr);
                EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("desk-human-customer-form"), deskName(*window_)));
                // Grown by the limit, it stays inside the window.
                expectInsideTheWindow(*dialog);
                expectPartsWhole(*dialog);
                expectNothingHalfShown(*dialog);
                dialog->reject();
                ASSERT_TRUE(waitUntil([this] { return !shown(QStringLiteral("customer-form-dialog")); }));
            }
        }
    }
    ASSERT_TRUE(useLook(*preferences_, false, false));
}

// A search that finds nobody says so inside the panel's padding.
TEST_F(UserDeskPassTest, TheCustomerAccountsSayNoMatchInsideTheirPanel) {
    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    go(QStringLiteral("/human/credit"));
    const auto search = [this] {
        if (shown(QStringLiteral("credit-accounts-empty"))) return;
        ASSERT_TRUE(waitUntil([this] { return !human().busy() && shown(QStringLiteral("credit-accounts-search")); }));
        typeInto(QStringLiteral("credit-accounts-search"), QStringLiteral("nobody by this name"));
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("credit-accounts-empty")); }));
    };
    ASSERT_NO_FATAL_FAILURE(search());
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("human-credit-no-match"), [&] {
        // A new look makes the page again, without the search.
        ASSERT_NO_FATAL_FAILURE(search());
        auto* empty = visible<TextView>(QStringLiteral("credit-accounts-empty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), ToveraLanguage::tr(QStringLiteral("No customer matches."), QStringLiteral("لا يوجد عميل مطابق.")));
        // The text itself stands 24 px in from its holder's sides, as the panel's rows do.
        const QWidget* holder = empty->parentWidget();
        const QRect inside(empty->mapTo(holder, QPoint()), empty->size());
        EXPECT_GE(inside.left(), 24);
        EXPECT_LE(inside.right(), holder->width() - 1 - 24);
        EXPECT_GE(inside.top(), 24);
    }));
}

// A staff member signed in: the sidebar names her as the owner named her account, not by her role.
TEST_F(UserDeskPassTest, AStaffMemberIsNamedInTheSidebarAtTheDeskWindows) {
    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QString::fromLatin1(SeededBackOffice::kStaffName), QString::fromLatin1(SeededBackOffice::kStaffPassword));
    const QString name = QString::fromStdString(office_.humans().account(SeededBackOffice::kStaffName)->displayName);
    ASSERT_EQ(name, QStringLiteral("Sara"));
    ASSERT_TRUE(waitUntil([this] { return !human().busy(); }));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("human-staff-overview"), [&] {
        auto* shownName = visible<TextView>(QStringLiteral("frame-sidebar-user"));
        ASSERT_NE(shownName, nullptr);
        EXPECT_EQ(shownName->text(), name);
    }));
}

// The call centre with a customer picked from a search: her name and phone show whole in the choice, and nothing
// under it says the search found nobody.
TEST_F(UserDeskPassTest, TheCallCentresChosenCustomerShowsWholeAtTheDeskWindows) {
    ASSERT_TRUE(driver().click(QStringLiteral("mode-human")));
    signIn(QStringLiteral("owner"), QString::fromLatin1(FakeHumanService::kOwnerPassword));
    go(userSectionInfo(UserSection::callCenter).route);
    const QString found = QStringLiteral("cc-customer-found-") + QLatin1String(SeededBackOffice::kFirstCustomer);
    const auto pick = [&] {
        if (shown(QStringLiteral("cc-customer-selected"))) return;
        ASSERT_TRUE(waitUntil([this] { return !human().busy() && shown(QStringLiteral("cc-customer-search")); }));
        typeInto(QStringLiteral("cc-customer-search"), QStringLiteral("0100"));
        QTest::keyClick(visible<QLineEdit>(QStringLiteral("cc-customer-search")), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return shown(found); })) << "the search found nobody";
        click(found);
        ASSERT_TRUE(waitUntil([this] { return shown(QStringLiteral("cc-customer-selected")); }));
        layOutPending();
    };
    ASSERT_NO_FATAL_FAILURE(pick());
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("human-call-center-customer"), [&] {
        ASSERT_NO_FATAL_FAILURE(pick());
        EXPECT_FALSE(shown(QStringLiteral("cc-customer-none"))) << "the picked customer is said to match nobody";
        auto* chosen = visible<QComboBox>(QStringLiteral("cc-customer"));
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(chosen->currentText().contains(QStringLiteral("01000000001"))) << chosen->currentText().toStdString();
        expectReachable(chosen, [&] {
            EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("desk-human-call-center-customer-chosen"), deskName(*window_)));
        });
    }));
}

// The seeded pharmacy's books, as tools/run --local-cloud serves them.
class AccountingDeskPassTest : public HumanWindowTest {
protected:
    SeededBackOffice office_{cloud_, QDate::currentDate()};
};

TEST_F(AccountingDeskPassTest, EveryAccountingPageFitsTheDeskWindows) {
    const std::vector<Json> entries = office_.books().journalEntries();
    ASSERT_FALSE(entries.empty());
    const FakeSupplierBooks& suppliers = office_.supplierBooks();
    ASSERT_FALSE(suppliers.bills.empty());
    const auto idOf = [](const Json& record) { return QString::fromStdString(record["id"].get<std::string>()); };
    std::vector<DeskPage> pages;
    for (const QString& route : accountingRoutes(office_)) pages.push_back({route});
    // The dialogs opened most: a bank account to keep, a statement to reconcile.
    pages.push_back({QStringLiteral("/accounting/banks"), QStringLiteral("banks-add-bank"), QStringLiteral("bank-account-dialog")});
    pages.push_back({QStringLiteral("/accounting/banks"), QStringLiteral("banks-new-statement"), QStringLiteral("new-statement-dialog")});

    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    const auto passAll = [this](const std::vector<DeskPage>& all) {
        for (const DeskPage& page : all) {
            go(page.route);
            ASSERT_TRUE(waitUntil([this] { return shown("accounting-frame"); }));
            ASSERT_NO_FATAL_FAILURE(passPage(*preferences_, *window_, page));
        }
    };
    ASSERT_NO_FATAL_FAILURE(passAll(pages));
    // The statement's lines, below the figures, with each line's state over its actions.
    go("/accounting/banks/statements/s1");
    ASSERT_TRUE(waitUntil([this] { return shown("recon-lines"); }));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("accounting-recon-lines"), [this] {
        ASSERT_TRUE(waitUntil([this] { return shown("recon-lines"); }));
        expectReachable(visible("recon-lines"), [this] {
            EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("desk-accounting-recon-lines-rows"), deskName(*window_)));
        });
        // The opening item's date, empty: its hint reads whole.
        auto* page = visible<QScrollArea>("accounting-page");
        ASSERT_NE(page, nullptr);
        page->ensureWidgetVisible(visible("opening-date"), 0, page->viewport()->height() / 2);
        EXPECT_TRUE(inView(visible("opening-date")));
        EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("desk-accounting-recon-opening"), deskName(*window_)));
        expectHintsWhole(*window_);
        page->verticalScrollBar()->setValue(0);
    }));
    // In Automatic mode the journal offers no new entry, and says why.
    go("/accounting/journal");
    ASSERT_TRUE(waitUntil([this] { return shown("journal-automatic-mode"); })) << "the journal says nothing of its mode";
    EXPECT_FALSE(shown("journal-new"));

    // The open bill paid from the bank as the pay page pays it, signed in as the owner, so that a payment has its page.
    ASSERT_FALSE(office_.accounting().requests().empty());
    const RecordedRequest& signedIn = office_.accounting().requests().back();
    const Json& open = suppliers.bills.back();
    const Json payment = {{"supplierId", open.at("supplier").at("id")},
                          {"moneyAccountId", "bank-1"},
                          {"date", suppliers.today},
                          {"allocations", Json::array({{{"billId", open.at("id")}, {"amount", open.at("outstanding")}}})}};
    ASSERT_TRUE(cloud_.handler()(RecordedRequest{"POST", std::string(FakeAccountingService::kRoot) + "/payments",
                                                 signedIn.headers, WireJson::javascript(payment)}));
    ASSERT_FALSE(suppliers.payments.empty());
    ASSERT_NO_FATAL_FAILURE(passAll({{QStringLiteral("/accounting/suppliers/payments/") + idOf(suppliers.payments.back())}}));
    // Saved by the owner, named as every page names her.
    const QString owner = QString::fromStdString(office_.humans().account("owner")->displayName);
    EXPECT_TRUE(waitUntil([&] {
        const QStringList texts = shownTexts(*window_);
        return std::ranges::any_of(texts, [&](const QString& text) { return text.startsWith(QStringLiteral("Saved by ") + owner + u' '); });
    })) << shownTexts(*window_).join(u'\n').toStdString();

    // The owner switches the books to Custom mode: entries by hand, and the mapping to fill in.
    go("/accounting/settings/general");
    ASSERT_TRUE(waitUntil([this] { return shown("general-mode-custom"); }));
    click("general-mode-custom");
    click("general-save");
    ASSERT_TRUE(waitUntil([this] {
        auto* mode = visible<StatusChip>("accounting-mode");
        return mode != nullptr && mode->label()->text() == u"Custom mode";
    }));
    // The save says it is done.
    ASSERT_TRUE(waitUntil([this] { return shown("general-saved"); })) << "Save gave no confirmation";
    ASSERT_NO_FATAL_FAILURE(passAll({{settingsTabPath(SettingsTab::mapping)}}));
    // A manual entry's amounts, as large as a pharmacy posts, show whole beside its longest account and branch
    // names, and the page does not scroll sideways; a new look makes the form again, empty.
    go("/accounting/journal/new");
    ASSERT_TRUE(waitUntil([this] { return shown("accounting-frame"); }));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("accounting-journal-new"), [this] {
        ASSERT_TRUE(waitUntil([this] { return shown("manual-debit-0"); }));
        for (const char* key : {"manual-account-0", "manual-branch-0", "manual-account-1"}) {
            auto* box = visible<QComboBox>(key);
            ASSERT_NE(box, nullptr) << key;
            int longest = 0;
            for (int at = 1; at < box->count(); ++at)
                if (box->itemText(at).size() > box->itemText(longest).size()) longest = at;
            box->setCurrentIndex(longest);
            emit box->activated(longest);
        }
        // Typed as the form takes amounts: digits and a point, no grouping.
        typeInto("manual-debit-0", "1250000.00");
        typeInto("manual-credit-1", "4500.00");
        layOutPending();
        // The totals follow what was typed, before the field is left.
        const QString debits = unitsMoney(QStringLiteral("EGP"), journalUnits(QStringLiteral("1250000.00")));
        const QString credits = unitsMoney(QStringLiteral("EGP"), journalUnits(QStringLiteral("4500.00")));
        auto* balance = visible<TextView>("manual-balance-label");
        ASSERT_NE(balance, nullptr);
        EXPECT_EQ(balance->text().toStdString(), ToveraLanguage::tr(QStringLiteral("Debits %1 ≠ credits %2").arg(debits, credits),
                                                                    QStringLiteral("المدين %1 ≠ الدائن %2").arg(debits, credits))
                                                     .toStdString());
        EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("desk-accounting-journal-new-amounts"), deskName(*window_)));
        expectPartsWhole(*window_);
        expectNoSidewaysScroll(*window_);
    }));
    go("/accounting/journal");
    ASSERT_TRUE(waitUntil([this] { return shown("journal-new"); }));
    EXPECT_FALSE(shown("journal-automatic-mode"));

}

// The first table part in `root` whose key starts with `prefix`, and its table; none without one.
std::pair<TvRowsTable*, QString> firstPart(QWidget& root, const QString& prefix) {
    for (TvRowsTable* table : root.findChildren<TvRowsTable*>())
        for (int row = 0; row < table->model().rowCount(); ++row)
            for (const TvRowCell& cell : table->model().row(row).cells)
                for (const TvCellLine& line : cell.lines)
                    for (const TvCellPart& part : line.parts)
                        if (part.key.startsWith(prefix)) return {table, part.key};
    return {nullptr, {}};
}

// A statement line whose row runs below the page's bottom edge, its Find match in sight above it: pressed and
// released where the pointer stays, as a person clicks, the one click opens the line's suggestion.
TEST_F(AccountingDeskPassTest, FindMatchOpensTheSuggestionAtTheFirstPress) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    const QString route = QStringLiteral("/accounting/banks/statements/s1");
    go(route);
    ASSERT_TRUE(waitUntil([this] { return shown("recon-lines"); }));
    ASSERT_NO_FATAL_FAILURE(passAtTheDesk(*preferences_, *window_, QStringLiteral("accounting-recon-find"), [&] {
        // A page of its own each time, with no line chosen yet.
        go(QStringLiteral("/accounting/banks"));
        go(route);
        ASSERT_TRUE(waitUntil([this] { return shown("recon-lines"); }));
        layOutPending();
        ASSERT_FALSE(shown("recon-help"));
        const auto [table, key] = firstPart(*window_, QStringLiteral("line-find-"));
        ASSERT_NE(table, nullptr) << "no line to find a match for";
        auto* page = visible<QScrollArea>("accounting-page");
        ASSERT_NE(page, nullptr);
        QWidget* rows = table->view()->viewport();
        const QRect part = *partRectIn(*table, key);
        int holder = 0;
        while (table->model().part(holder, key) == nullptr) ++holder;
        const QRect row = *table->rowRect(table->model().row(holder).key);
        ASSERT_GT(row.bottom(), part.bottom()) << "the row ends with its Find match";
        page->verticalScrollBar()->setValue(rows->mapTo(page->widget(), part.bottomLeft()).y() - page->viewport()->height() + 4);
        layOutPending();
        const QPoint pointer = rows->mapTo(window_.get(), partRectIn(*table, key)->center());
        ASSERT_TRUE(QRect(page->viewport()->mapTo(window_.get(), QPoint()), page->viewport()->size()).contains(pointer));
        QTest::mousePress(rows, Qt::LeftButton, {}, rows->mapFrom(window_.get(), pointer));
        QCoreApplication::processEvents();
        layOutPending();
        EXPECT_EQ(rows->mapTo(window_.get(), partRectIn(*table, key)->center()), pointer) << "the press moved Find match away";
        QTest::mouseRelease(rows, Qt::LeftButton, {}, rows->mapFrom(window_.get(), pointer));
        EXPECT_TRUE(waitUntil([this] { return shown("recon-help"); })) << "one press of Find match opened no suggestion";
    }));
}

}  // namespace
}  // namespace tovera::test
