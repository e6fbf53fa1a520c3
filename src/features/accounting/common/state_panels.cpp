/*
 * Builds the panels that take the place of a whole accounting page when it has nothing to show.
 * AccountingStatePanel lays out an icon tile, a title, a text and a row of actions from its Setup,
 * and the functions below it fill that Setup for one state each. accountingFailurePanel picks
 * among them by the kind of failure and passes the caller's retry on to the panels that offer "Try
 * again". The panels do no loading themselves: a click just calls the function they were given.
 */
#include "features/accounting/common/state_panels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_failure.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/capped_width_layout.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {
AccountingStatePanel::AccountingStatePanel(Setup setup, QWidget* parent) : QWidget(parent) {
    setObjectName(setup.key);
    // The row sits in a widget of its own so that cappedWidth can limit it to 760 while the panel
    // itself still fills the page.
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    // Tile and icon take their colours from the same roles, so a new tone changes both together.
    const TvToneRoles roles = toneRoles(setup.tone);
    auto* tile = new FilledBox(roles.background, 12);
    // A 48 square with margins of 12 leaves exactly 24 for the icon; these three sizes have to
    // change together.
    tile->setFixedSize(48, 48);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(12, 12, 12, 12);
    tileLayout->addWidget(new IconGlyph(setup.icon, 24, roles.foreground, IconGlyph::Form::outlined));
    // Keeps the tile level with the title when the text beside it runs over several lines.
    row->addWidget(tile, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* title = new TextView(setup.title, {.size = 20, .weight = QFont::Bold});
    title->setObjectName(QStringLiteral("accounting-state-title"));
    column->addWidget(title);
    column->addWidget(new TextView(setup.text, {.size = 15, .color = &ToveraColors::mutedText}));
    // Without actions neither the extra gap nor an empty row is added below the text.
    if (!setup.actions.empty()) {
        auto* actions = new QWidget;
        auto* wrap = new WrapLayout(actions, 12);
        // The actions arrive as plain pointers and become children of the row here, so the panel
        // deletes them with itself. A widget must therefore not be handed to two panels.
        for (QWidget* action : setup.actions) wrap->addWidget(action);
        column->addSpacing(8);
        column->addWidget(actions);
    }
    // The stretch gives the text column all the width the tile leaves.
    row->addLayout(column, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(cappedWidth(body, 760, false));
    // Takes up the height left over, which holds the panel at the top of a tall page.
    outer->addStretch(1);
}

// The retry function is moved into the click handler and lives as long as the connection, which
// ends with the button.
TvButton* retryButton(TvButtonKind kind, Retry retry) {
    auto* button = new TvButton(actionStyle(kind, 48),
                                ToveraLanguage::tr(QStringLiteral("Try again"), QStringLiteral("حاول مرة أخرى")));
    button->setObjectName(QStringLiteral("accounting-retry"));
    QObject::connect(button, &QPushButton::clicked, button, [retry = std::move(retry)] {
        // An empty Retry is accepted and makes the click do nothing; calling an empty
        // std::function would throw.
        if (retry) retry();
    });
    return button;
}

// mayStart decides both the action and the text. When it is false the panel shows a chip instead
// of a button, and start is ignored.
AccountingStatePanel* notSetUpPanel(bool mayStart, std::function<void()> start) {
    QWidget* action = nullptr;
    if (mayStart) {
        auto* button = new TvButton(actionStyle(TvButtonKind::primary, 48),
                                    ToveraLanguage::tr(QStringLiteral("Start accounting"), QStringLiteral("بدء المحاسبة")));
        button->setObjectName(QStringLiteral("accounting-start"));
        // With no start function the button is still shown but disabled, as in
        // notSetUpPanel(true).
        button->setEnabled(static_cast<bool>(start));
        QObject::connect(button, &QPushButton::clicked, button, [start = std::move(start)] {
            if (start) start();
        });
        action = button;
    } else {
        auto* chip = new StatusChip(ToveraLanguage::tr(QStringLiteral("Ask the owner to start accounting"),
                                                       QStringLiteral("اطلب من المالك بدء المحاسبة")),
                                    TvTone::info);
        chip->setObjectName(QStringLiteral("accounting-ask-owner"));
        action = chip;
    }
    // The longer text names the settings that come next, so it goes to the user who can start
    // accounting; the other one opens with whom to ask.
    const QString text =
        mayStart ? ToveraLanguage::tr(
                       QStringLiteral("Once accounting starts, the books post themselves from every sale, receipt, "
                                      "Count and payout from that day on. VAT, taxes and opening balances are set in "
                                      "Settings next."),
                       QStringLiteral("بعد بدء المحاسبة تُسجَّل القيود تلقائيًا من كل بيع واستلام وجرد ومسحوبات من "
                                      "ذلك اليوم. تُضبط ضريبة القيمة المضافة والضرائب والأرصدة الافتتاحية من "
                                      "الإعدادات بعد ذلك."))
                 : ToveraLanguage::tr(
                       QStringLiteral("Ask the owner to start accounting. Once it starts, the books post themselves "
                                      "from every sale, receipt, Count and payout."),
                       QStringLiteral("اطلب من المالك بدء المحاسبة. بعد بدئها تُسجَّل القيود تلقائيًا من كل بيع "
                                      "واستلام وجرد ومسحوبات."));
    // The named initializers here and in the panels below must keep the order in which Setup
    // declares its members, tone last, or the code does not compile.
    return new AccountingStatePanel({.key = QStringLiteral("accounting-not-set-up"),
                                     .icon = QStringLiteral("menu_book"),
                                     .title = ToveraLanguage::tr(QStringLiteral("Accounting is not set up yet"),
                                                                 QStringLiteral("المحاسبة لم تُعدّ بعد")),
                                     .text = text,
                                     .actions = {action},
                                     .tone = TvTone::info});
}

AccountingStatePanel* offlinePanel(Retry retry) {
    return new AccountingStatePanel(
        {.key = QStringLiteral("accounting-offline"),
         .icon = QStringLiteral("warning"),
         .title = ToveraLanguage::tr(QStringLiteral("Accounting needs the internet"),
                                     QStringLiteral("المحاسبة تحتاج إلى الإنترنت")),
         .text = ToveraLanguage::tr(
             QStringLiteral("Tovera cannot be reached. Accounting keeps nothing on this device, so no figures show "
                            "until the connection is back. Nothing was saved."),
             QStringLiteral("تعذر الوصول إلى توفيرا. المحاسبة لا تحفظ شيئًا على هذا الجهاز، لذا لا تظهر أي أرقام حتى "
                            "يعود الاتصال. لم يُحفظ شيء.")),
         .actions = {retryButton(TvButtonKind::primary, std::move(retry))},
         .tone = TvTone::warn});
}

// Differs from the offline panel in weight as well as words: an info tone and a secondary button,
// against a warning tone and a primary one.
AccountingStatePanel* notAvailablePanel(Retry retry) {
    return new AccountingStatePanel(
        {.key = QStringLiteral("accounting-not-available"),
         .icon = QStringLiteral("refresh"),
         .title = ToveraLanguage::tr(QStringLiteral("Accounting is not available on this server yet"),
                                     QStringLiteral("المحاسبة غير متاحة على هذا الخادم بعد")),
         .text = ToveraLanguage::tr(
             QStringLiteral("The server this app works with is older than the app. Accounting opens here once the "
                            "server is updated. Sales, stock and every other workspace work as before."),
             QStringLiteral("الخادم الذي يعمل معه التطبيق أقدم من التطبيق. تفتح المحاسبة هنا بعد تحديث الخادم. البيع "
                            "والمخزون وكل مساحات العمل الأخرى تعمل كما كانت.")),
         .actions = {retryButton(TvButtonKind::secondary, std::move(retry))},
         .tone = TvTone::info});
}

// Takes retry by value and moves it into the one panel a call builds; since each case returns or
// leaves the switch, it is not used again after the move.
AccountingStatePanel* accountingFailurePanel(const AccountingFailure& failure, Retry retry) {
    switch (failure.kind()) {
        case AccountingFailure::Kind::refused:
            // The one kind whose text is worked out from the failure itself; the other panels show
            // fixed words.
            return new AccountingStatePanel(
                {.key = QStringLiteral("accounting-refused"),
                 .icon = QStringLiteral("info"),
                 .title = ToveraLanguage::tr(QStringLiteral("This page could not open"),
                                             QStringLiteral("تعذر فتح هذه الصفحة")),
                 .text = accountingFailureText(failure),
                 .actions = {retryButton(TvButtonKind::secondary, std::move(retry))},
                 .tone = TvTone::error});
        case AccountingFailure::Kind::notSetUp:
            // Nothing here tells whether the user may start accounting, and there is no start
            // function to pass on, so the panel takes its ask-the-owner form. It has no "Try
            // again", and retry is dropped.
            return notSetUpPanel(false);
        case AccountingFailure::Kind::notAvailable:
            return notAvailablePanel(std::move(retry));
        case AccountingFailure::Kind::unconfirmed:
        case AccountingFailure::Kind::offline:
            break;
    }
    // Reached by the two kinds that break out of the switch. Standing after it, this return also
    // gives a panel for a kind that has no case, so the result is never null.
    return offlinePanel(std::move(retry));
}

}  // namespace tovera
