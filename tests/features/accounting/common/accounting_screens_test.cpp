/*
 * Renders shared accounting widgets to images in English and Arabic, light and dark, and checks
 * their text on the way. Each of the four combinations builds fresh widgets, lays them out with
 * column and hands the result to saveChecked. The test owns each holder through a unique_ptr, and
 * the holder owns what was laid out in it. Checks of behaviour, such as pressing the button, come
 * before the save, while the holder is still hidden.
 */
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/breadcrumb.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/common/submit_button.h"
#include "support/run_task.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/look_fixture.h"
#include "ui/tovera_language.h"

namespace tovera::test {
namespace {

using namespace accounting;

// Returns a holder without a parent, so the caller must delete it. Adding a child to the layout
// reparents it to the holder, which makes pointers to children valid only while the holder lives.
// heightForWidth gives -1 when no height depends on the width, and the size hint is used then.
QWidget* column(const std::vector<QWidget*>& children, int width) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(32);
    for (QWidget* child : children) layout->addWidget(child);
    layout->addStretch(1);
    holder->resize(width, holder->heightForWidth(width) > 0 ? holder->heightForWidth(width) : holder->sizeHint().height());
    return holder;
}

// Grows the widget to the height of its size hint but never shrinks it, and checks the texts
// before the image is written.
void saveChecked(QWidget* widget, const QString& name) {
    widget->show();
    widget->resize(widget->width(), std::max(widget->height(), widget->sizeHint().height()));
    // Handling one event can post another, such as a layout request after the resize, so a single
    // pass could leave the layout unsettled.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    expectTextsWhole(*widget);
    expectButtonLabelsFit(*widget);
    EXPECT_TRUE(saveScreenImage(widget, name));
}

class AccountingScreens : public LookTest {};

TEST_F(AccountingScreens, TheSharedControlsInBothLanguagesAndThemes) {
    OfflineWorkspace workspace(std::nullopt);
    const AccountingScope scope(workspace);
    for (const char* language : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            // Set before anything is built, so the widgets below are constructed under the
            // language and theme being captured.
            show(language, dark);
            std::unique_ptr<QWidget> panels(column({notSetUpPanel(true, [] {}), offlinePanel([] {}),
                                                    notAvailablePanel([] {}),
                                                    accountingFailurePanel(AccountingFailure::refused("FORBIDDEN", "", {}, 403), [] {})},
                                                   900));
            // Four panels are given a callback, but exactly three widgets among them may carry the
            // retry name.
            EXPECT_EQ(panels->findChildren<QWidget*>(QStringLiteral("accounting-retry")).size(), 3);
            saveChecked(panels.get(), QStringLiteral("accounting-state-panels"));

            auto* refused = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Pay the bill"), QStringLiteral("ادفع الفاتورة")),
                                              .action = []() -> QCoro::Task<void> {
                                                  // The co_return after the throw is never reached,
                                                  // but it makes the lambda a coroutine. The failure
                                                  // is therefore kept in the task and comes out when
                                                  // the task is awaited, not when the action is
                                                  // called.
                                                  throw AccountingFailure::refused("BILL_OVERPAID", "", {}, 409);
                                                  co_return;
                                              },
                                              .key = QStringLiteral("pay")});
            std::unique_ptr<QWidget> submit(column({refused}, 480));
            runTask(refused->press());
            // The holder is not shown yet, so isVisible would be false whatever the state of the
            // label. isVisibleTo tells whether it would appear together with the holder.
            EXPECT_TRUE(submit->findChild<TextView*>(QStringLiteral("submit-failure"))->isVisibleTo(submit.get()));
            saveChecked(submit.get(), QStringLiteral("accounting-submit-refused"));

            // The 24 pixel margins leave 272 of the 320 for each trail, which puts the long names
            // under pressure. The isolate keeps the bill number in left-to-right order inside the
            // Arabic crumb.
            std::unique_ptr<QWidget> crumbs(column(
                {new AccountingBreadcrumb({Crumb{{}, QStringLiteral("Accounting"), QStringLiteral("المحاسبة"), QStringLiteral("/accounting")},
                                           Crumb{{}, QStringLiteral("Suppliers"), QStringLiteral("الموردون"), QStringLiteral("/accounting/suppliers")},
                                           Crumb{{}, QStringLiteral("Bill 2024-000123"), QStringLiteral("فاتورة ") + ltrIsolate(QStringLiteral("2024-000123")), std::nullopt}},
                                          {}),
                 new AccountingBreadcrumb({Crumb{{}, QStringLiteral("Accounting"), QStringLiteral("المحاسبة"), QStringLiteral("/accounting")},
                                           Crumb{{}, QStringLiteral("Banks and cash with a long name"), QStringLiteral("البنوك والنقدية باسم طويل جدًا"), QStringLiteral("/accounting/banks")},
                                           Crumb{{}, QStringLiteral("Statement of March"), QStringLiteral("كشف مارس"), std::nullopt}},
                                          {})},
                320));
            saveChecked(crumbs.get(), QStringLiteral("accounting-breadcrumb"));

            auto* lines = new QWidget;
            auto* linesLayout = new QVBoxLayout(lines);
            linesLayout->setContentsMargins(0, 0, 0, 0);
            // The three figures agree: 1% of 12500 is 125, and 12500 less 125 leaves 12375 to pay.
            linesLayout->addWidget(amountLine(ToveraLanguage::tr(QStringLiteral("Bill total"), QStringLiteral("إجمالي الفاتورة")),
                                              money(scope, QStringLiteral("12500.0000"))));
            linesLayout->addWidget(amountLine(ToveraLanguage::tr(QStringLiteral("Withholding tax"), QStringLiteral("ضريبة الخصم")),
                                              minusMoney(scope, QStringLiteral("125.0000")), false,
                                              ToveraLanguage::tr(QStringLiteral("1% of the amount before VAT"), QStringLiteral("1% من المبلغ قبل الضريبة"))));
            linesLayout->addWidget(amountLine(ToveraLanguage::tr(QStringLiteral("To pay"), QStringLiteral("المطلوب دفعه")),
                                              money(scope, QStringLiteral("12375.0000")), true, std::nullopt,
                                              QStringLiteral("to-pay")));
            std::unique_ptr<QWidget> titled(column(
                {new TitledPanel({.title = ToveraLanguage::tr(QStringLiteral("Payment"), QStringLiteral("الدفع")),
                                  .subtitle = ToveraLanguage::tr(QStringLiteral("Nile Pharma"), QStringLiteral("النيل فارما")),
                                  .child = lines})},
                520));
            // The key given to the last amount line must end up as the name of a text view inside
            // the panel.
            EXPECT_NE(titled->findChild<TextView*>(QStringLiteral("to-pay")), nullptr);
            saveChecked(titled.get(), QStringLiteral("accounting-titled-panel"));
        }
    }
}

}  // namespace
}  // namespace tovera::test
