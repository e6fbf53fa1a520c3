/*
 * Draws the shared controls and dialogs as real widgets in English and Arabic, light and dark,
 * checks that their labels fit and saves an image of each view. One function builds the page of
 * controls from the words and theme in force, so the look has to be switched before the page is
 * built. The fixture keeps the preferences that do the switching and runs a test's lambda once for
 * each look. The dialogs hang on one window and are opened, pictured and closed in turn, and each
 * pending coroutine is run to its end before that window goes.
 */
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <memory>

#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/app_preferences.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/brand_logo.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/date_field.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/kpi_row.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_calendar.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/two_line.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/preferences_fixture.h"
#include "ui/theme_locale_buttons.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Picks the language at the moment of the call, so the returned text does not follow a later
// change of language. The literals are read as UTF-8 because Arabic letters lie outside Latin-1.
QString tr(const char* english, const char* arabic) {
    return ToveraLanguage::tr(QString::fromUtf8(english), QString::fromUtf8(arabic));
}

// The amount is handed on as text, not as a floating-point number, and the language is read on
// each call, as in tr().
QString money(const char* amount) { return displayMoney(QStringLiteral("EGP"), QString::fromLatin1(amount), ToveraLanguage::isArabic()); }

// A page with every shared control, in the language and theme in force.
std::unique_ptr<QWidget> controlsPage(AppPreferences& preferences) {
    // The page has no parent, so the returned pointer owns it. Widgets put in a row such as top
    // have no parent until addLayout() joins that row to the column, which makes them children of
    // the page. A row that is never added would leave its widgets without an owner.
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new BrandLogo(160));
    top->addStretch(1);
    top->addWidget(new ThemeLocaleButtons(preferences, false));
    top->addWidget(new ThemeLocaleButtons(preferences, true));
    column->addLayout(top);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(new StatusChip(tr("Online", "متصل"), TvTone::ok));
    chips->addWidget(new StatusChip(tr("Sync waiting", "المزامنة بانتظار"), TvTone::warn));
    chips->addWidget(new StatusChip(tr("Offline", "غير متصل"), TvTone::error));
    chips->addWidget(new StatusChip(tr("New", "جديد"), TvTone::info));
    chips->addWidget(new StatusChip(tr("Main", "الرئيسية"), TvTone::accent));
    chips->addStretch(1);
    column->addLayout(chips);
    const QString longChip = tr("Waiting for the Main terminal to finish its Full Sync before the count can start",
                                "في انتظار انتهاء المحطة الرئيسية من المزامنة الكاملة قبل بدء الجرد");
    // The same long text goes into two chips that differ only in the last argument. With an
    // alignment, the layout gives a chip its preferred width at most instead of stretching it over
    // the column, and Leading moves it to the right side when the layout runs right to left.
    column->addWidget(new StatusChip(longChip, TvTone::neutral), 0, Qt::AlignLeading);
    column->addWidget(new StatusChip(longChip, TvTone::neutral, true), 0, Qt::AlignLeading);

    column->addWidget(new NoticeBanner(
        TvTone::warn, tr("The business day is not open", "يوم العمل غير مفتوح"),
        tr("Open the day on the count and day page before selling.", "افتح اليوم من صفحة الجرد واليوم قبل البيع."),
        new TvButton(tvButton(TvButtonKind::secondary), tr("Open day", "فتح اليوم"))));
    column->addWidget(new NoticeBanner(TvTone::error, tr("The printer did not answer", "الطابعة لم تستجب")));

    auto* panelContent = new QWidget;
    auto* panelColumn = new QVBoxLayout(panelContent);
    // The content has no margins of its own, so the space around it in the image is the panel's.
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(16);
    panelColumn->addWidget(new PanelHeading(tr("Order totals", "إجماليات الطلب"), tr("Before payment", "قبل الدفع"),
                                            new StatusChip(tr("Draft", "مسودة"), TvTone::neutral)));
    panelColumn->addWidget(new KeyValueRows({{tr("Subtotal", "الإجمالي الفرعي"), test::plainText(money("1500.5"))},
                                             {tr("Tax", "الضريبة"), test::plainText(money("210.07"))},
                                             {tr("Customer", "العميل"), test::plainText(tr("Walk-in customer", "عميل عابر"))}},
                                            180, 360));
    panelColumn->addWidget(new TwoLine(tr("Panadol Extra 24 tablets", "بنادول إكسترا 24 قرص"),
                                       tr("Expires in 12 days", "تنتهي خلال 12 يومًا"), TvTone::warn));
    column->addWidget(new ToveraPanel(panelContent));

    column->addWidget(new KpiRow({new KpiTile(money("12500"), tr("Sales today", "مبيعات اليوم"), TvTone::ok),
                                  new KpiTile(QStringLiteral("37"), tr("Orders", "الطلبات")),
                                  new KpiTile(QStringLiteral("4"), tr("Expiring lots", "تشغيلات قاربت على الانتهاء"), TvTone::warn)},
                                 4));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(new ListItemCard(tr("Cash", "نقدي"), money("120"), new StatusChip(tr("Default", "افتراضي"), TvTone::info), true));
    cards->addWidget(new ListItemCard(tr("Card", "بطاقة"), tr("Visa and Mastercard", "فيزا وماستركارد")));
    column->addLayout(cards);

    auto* busyContent = test::plainText(tr("Loading the catalogue…", "جارٍ تحميل الكتالوج…"));
    column->addWidget(new BusyBar(busyContent, true));

    // The first row fills the four columns and the second gives only two cells, so the image also
    // covers a row shorter than the header. The test finds the rows again by the names row-1 and
    // row-2.
    column->addWidget(new TvTable(
        {{tr("Product", "المنتج"), 3, false}, {tr("Lot", "التشغيلة"), 2, false}, {tr("Quantity", "الكمية"), 1, true},
         {tr("Total", "الإجمالي"), 2, true}},
        {{QStringLiteral("row-1"),
          {test::plainText(tr("Panadol Extra", "بنادول إكسترا")), test::plainText(QStringLiteral("L-2291")),
           test::plainText(QStringLiteral("2")), test::plainText(money("96"))},
          true,
          [] {}},
         {QStringLiteral("row-2"),
          {test::plainText(tr("Brufen 400 mg", "بروفين 400 مجم")), test::plainText(QStringLiteral("B-17"))},
          false,
          [] {}}}));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(new BusyButton(tr("Approve", "اعتماد"), TvButtonKind::approve, []() -> QCoro::Task<void> { co_return; }));
    auto* busy = new BusyButton(tr("Close shift", "تقفيل الوردية"), TvButtonKind::primary, []() -> QCoro::Task<void> { co_return; });
    // Set by hand, so the image shows the busy state without a running task. The action itself
    // would return at once, and nothing presses the button.
    busy->setBusy(true);
    actions->addWidget(busy);
    actions->addStretch(1);
    column->addLayout(actions);
    // The pointer is used again for a second row. The first row already belongs to the column, so
    // nothing is lost.
    actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(new ToggleButton(true, QStringLiteral("filter-all"), tr("All", "الكل"), [] {}));
    // A long label under a maximum width of 170 is the hard case for the label check, beside the
    // short one before it.
    actions->addWidget(new ToggleButton(false, QStringLiteral("filter-expiring"),
                                        tr("Expiring within ninety days", "تنتهي خلال تسعين يومًا"), [] {},
                                        ToggleButton::Size{.height = 44, .width = 140, .maxWidth = 170}));
    actions->addStretch(1);
    column->addLayout(actions);
    auto* day = new TvDateField(QStringLiteral("gallery-day"));
    // A fixed day, so that the image does not change with the date of the run.
    day->setText(QStringLiteral("2025-03-07"));
    column->addWidget(labeledField(tr("Expiry date", "تاريخ الانتهاء"), day));
    // Takes up spare height, so the controls above are not pulled apart.
    column->addStretch(1);
    return page;
}

// Loads the preferences anew for each test and switches the look through them. Pages are built
// with a reference to these preferences, so a page must be gone before TearDown().
class ControlsGallery : public test::PreferencesTest {
protected:
    void SetUp() override {
        // The base goes first, because loading the preferences relies on what it has set up.
        test::PreferencesTest::SetUp();
        preferences_ = loadFollowed(file());
    }
    void TearDown() override {
        // The reverse of SetUp(): the preferences go while what the base provides is still there.
        preferences_.reset();
        test::PreferencesTest::TearDown();
    }

    // Every language and theme, in turn.
    template <typename Save>
    void eachLook(Save save) {
        // Runs English light, English dark, Arabic light, Arabic dark. A failed ASSERT inside
        // save() leaves only that lambda, so the remaining looks still run, while a failed switch
        // of the look ends the loop.
        for (bool arabic : {false, true}) {
            for (bool dark : {false, true}) {
                // This has to come before save(), which builds its widgets from the language in
                // force.
                ASSERT_TRUE(test::useLook(*preferences_, arabic, dark));
                save();
            }
        }
    }

    std::unique_ptr<AppPreferences> preferences_;
};

TEST_F(ControlsGallery, ScreenImagesOfEveryControl) {
    eachLook([this] {
        // Four looks at two widths make eight images. The page is built afresh for each, so no
        // layout is carried over from the other width.
        for (const auto& [width, name] : {std::pair{560, "narrow"}, std::pair{1280, "wide"}}) {
            auto page = controlsPage(*preferences_);
            // The height comes from the page itself for this width, since wrapped texts need more
            // lines at 560 than at 1280. A fixed height could cut off the lower controls.
            test::showAt(*page, width, page->heightForWidth(width));
            // Looks the controls up by object name. The gallery-day and row names are given in
            // controlsPage(), while the two toggles bring their own. A missing one is reported by
            // its key and the image is still saved.
            for (const char* key : {"locale-toggle", "theme-toggle", "gallery-day", "row-1", "row-2"}) {
                EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
            }
            test::expectButtonLabelsFit(*page);
            test::expectTextsWhole(*page);
            ASSERT_TRUE(test::saveScreenImage(page.get(), QStringLiteral("shared-controls"), QString::fromLatin1(name)));
        }
    });
}

TEST_F(ControlsGallery, ScreenImagesOfTheDialogsAndTheSpinner) {
    eachLook([this] {
        // Parent of all that opens below. It is declared first and so destroyed last, after the
        // form and the date field on the stack have taken themselves out of its children. In the
        // other order it would try to delete them too.
        QWidget window;
        window.setAutoFillBackground(true);
        test::showAt(window, 800, 600);

        // A QCoro task starts running when it is called, so the dialog opens here and the task
        // then waits for the answer. It is kept in a variable because the dialog must be pictured
        // while the task is still pending.
        auto answer = showTvConfirm(&window, {.title = tr("Remove line", "حذف السطر"),
                                              .message = tr("Remove Panadol Extra from this order? The lot goes back to stock.",
                                                            "حذف بنادول إكسترا من هذا الطلب؟ تعود التشغيلة إلى المخزون."),
                                              .confirmLabel = tr("Remove", "حذف"),
                                              .confirmKey = QStringLiteral("remove"),
                                              .confirmStyle = tvButton(TvButtonKind::delete_)});
        QCoreApplication::processEvents();
        auto* confirm = window.findChild<TvConfirmDialog*>();
        ASSERT_NE(confirm, nullptr);
        // The button carries the confirmKey given above as its object name.
        EXPECT_NE(confirm->findChild<TvButton*>(QStringLiteral("remove")), nullptr);
        test::expectButtonLabelsFit(*confirm);
        test::expectTextsWhole(*confirm);
        ASSERT_TRUE(test::saveScreenImage(confirm, QStringLiteral("confirm-dialog")));
        // Closing the dialog gives the waiting task its answer. Only then can runTask() bring it
        // to an end; the other way round it would wait for a dialog that nobody closes.
        confirm->reject();
        test::runTask(std::move(answer));

        auto* fields = new QWidget;
        auto* column = new QVBoxLayout(fields);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new TextView(tr("Supplier name", "اسم المورد"), {.size = 14, .weight = QFont::Medium, .color = &ToveraColors::mutedText}));
        column->addWidget(new QLineEdit(tr("Delta Pharma", "دلتا فارما")));
        TvFormDialog form({.title = tr("New supplier", "مورد جديد"), .submitLabel = tr("Save", "حفظ")}, fields, {}, &window);
        form.show();
        QCoreApplication::processEvents();
        EXPECT_NE(form.findChild<QLineEdit*>(), nullptr);
        test::expectButtonLabelsFit(form);
        test::expectTextsWhole(form);
        ASSERT_TRUE(test::saveScreenImage(&form, QStringLiteral("form-dialog")));
        form.reject();

        TvDateField day(QStringLiteral("expiry"), std::nullopt, &window);
        day.setText(QStringLiteral("2024-03-09"));
        // The picker is opened by a direct call, as the field itself is neither put in a layout
        // nor shown here.
        day.openPicker();
        QCoreApplication::processEvents();
        ASSERT_NE(window.findChild<TvCalendar*>(), nullptr);
        // The calendar sits inside the picker, and window() climbs to the top-level widget around
        // it. The cast below is unchecked and relies on that widget being a QDialog.
        auto* picker = window.findChild<TvCalendar*>()->window();
        test::expectButtonLabelsFit(*picker);
        ASSERT_TRUE(test::saveScreenImage(picker, QStringLiteral("date-picker")));
        static_cast<QDialog*>(picker)->reject();
        QCoreApplication::processEvents();

        // Holds the spinner's work open for as long as the image needs. The wrapped task waits on
        // this promise's future, so it cannot finish before gate.finish() is called.
        QPromise<void> gate;
        gate.start();
        // The future is passed as a parameter and not captured. A coroutine keeps its parameters
        // in its own frame, but captures stay in the lambda object, which is a temporary and is
        // gone after this statement, while the coroutine is still waiting.
        auto shown = withSpinner(&window, [](QFuture<void> done) -> QCoro::Task<void> { co_await done; }(gate.future()));
        QCoreApplication::processEvents();
        const auto* spinner = window.findChild<QWidget*>(QStringLiteral("busy-spinner"));
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isVisible());
        ASSERT_TRUE(test::saveScreenImage(&window, QStringLiteral("modal-spinner")));
        // Has to come before runTask(), which could otherwise never see the task end.
        gate.finish();
        test::runTask(std::move(shown));
    });
}

}  // namespace
}  // namespace tovera
