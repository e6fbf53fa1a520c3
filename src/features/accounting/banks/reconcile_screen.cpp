/*
 * Shows one bank statement beside the books and sends the commands that match its lines and finish
 * it. ReconcileScreen loads a ReconData and hands it to a ReconBody, which wraps it in a
 * ReconState and draws the page from it. Two paths update the page: rebuild makes it anew, at the
 * start and when the phone layout flips, while refresh changes what depends on the state's busy
 * flag, messages and chosen line. The two share Shown, which rebuild must fill before refresh
 * reads it. A finish that succeeds navigates to the report.
 */
#include "features/accounting/banks/reconcile_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/suppliers/supplier_tiles.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/recon_data.h"
#include "features/accounting/banks/recon_line_help.h"
#include "features/accounting/banks/recon_opening_items.h"
#include "features/accounting/banks/recon_panels.h"
#include "features/accounting/banks/recon_state.h"
#include "features/accounting/banks/recon_words.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/kpi_row.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

QString unitsMoney(const AccountingScope& scope, const BigInteger& units) {
    return accounting::money(scope, text(moneyText(units)));
}

// The button is also the context of the connection, so the handler goes away with it. onTap must
// hold a function, since an empty std::function throws when it is called.
TvButton* textButton(const QString& key, const QString& label, std::function<void()> onTap) {
    auto* button = new TvButton(actionStyle(TvButtonKind::ghost, 40, 14), label);
    button->setObjectName(key);
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] { onTap(); });
    return button;
}

}  // namespace

// Pointers into the page that the last rebuild made, for refresh to update in place. The widgets
// belong to the page, not to this struct, so a pointer here is good only until that page is
// replaced. autoMatch stays null when the user cannot act, which refresh tests for. helpLine is
// the id of the line the help was last built for, not the selection itself, which ReconState
// holds.
struct ReconBody::Shown {
    TvButton* autoMatch = nullptr;
    TextView* message = nullptr;
    TextView* refusal = nullptr;
    ReconLinesPanel* lines = nullptr;
    QVBoxLayout* helpHolder = nullptr;
    QWidget* help = nullptr;
    std::optional<std::string> helpLine;
};

// The flash is created once per screen and shared with each body, so what it holds outlives the
// body and state that a reload replaces. scope is copied into shown because the loader's functions
// run again on a reload, after the constructor has returned.
ReconcileScreen::ReconcileScreen(const AccountingScope& scope, AccountingLinks links, std::string statementId, QWidget* parent)
    : QWidget(parent), flash_(std::make_shared<ReconFlash>()) {
    setObjectName(QStringLiteral("reconcile-screen"));
    const std::shared_ptr<ReconFlash> flash = flash_;
    const AccountingScope shown = scope;
    loader_ = accounting::loaded<ReconData>(
        [shown, statementId]() -> QCoro::Task<ReconData> {
            QCoro::Task<ReconData> reading = readRecon(banksApiOf(shown), statementId);
            co_return co_await std::move(reading);
        },
        [shown, links, flash](const ReconData& data, accounting::LoadedBody::Reload reload) -> QWidget* {
            // The result of the reload is dropped, so a command that asks for one does not wait
            // for the new reading.
            return new ReconBody(shown, links, data, flash, [reload] { static_cast<void>(reload()); });
        });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(loader_);
}

// state_ has this body as its Qt parent, which deletes it. The layout has to exist before rebuild,
// which casts layout() to a QVBoxLayout and puts the page in it.
ReconBody::ReconBody(const AccountingScope& scope, AccountingLinks links, ReconData data, std::shared_ptr<ReconFlash> flash,
                     std::function<void()> reload, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)),
      state_(new ReconState(scope, std::move(data), std::move(flash), std::move(reload), this)) {
    setObjectName(QStringLiteral("recon-body"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    connect(state_, &ReconState::changed, this, [this] { refresh(); });
    rebuild();
}

// Defined here because the unique_ptr can delete a Shown only where the struct is complete; the
// header just declares it.
ReconBody::~ReconBody() = default;

// Resizing within one layout keeps the widgets. Only a flip of the phone layout rebuilds, and
// rebuild stores the new phone_ first, so a resize set off by the rebuild itself does not start
// another.
void ReconBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (phoneLayout(this) != phone_) rebuild();
}

void ReconBody::rebuild() {
    phone_ = phoneLayout(this);
    // A fresh Shown comes before the panels, because statementPanel writes autoMatch into it. Its
    // empty helpLine also makes the refresh at the end build the help again for a line that is
    // still selected.
    shown_ = std::make_unique<Shown>();
    const ReconData& data = state_->data();
    const Statement& statement = data.statement();
    const QString bank = reconBankName(data);
    const std::int64_t window = data.matchingWindow();
    QStringList subtitle{
        ToveraLanguage::tr(QStringLiteral("Statement %1"), QStringLiteral("كشف %1")).arg(dayRange(text(statement.startsOn), text(statement.endsOn))),
        ToveraLanguage::tr(QStringLiteral("any dates, not tied to a month"), QStringLiteral("أي تواريخ، غير مرتبطة بشهر")),
        ToveraLanguage::tr(QStringLiteral("matching window ±%1 days"), QStringLiteral("نافذة المطابقة ±%1 أيام")).arg(window)};
    if (data.place() && data.place()->bankDayCutoff && !data.place()->bankDayCutoff->empty()) {
        // Five characters keep the hours and minutes: 17:30:00 becomes 17:30.
        const QString cutoff = text(*data.place()->bankDayCutoff).left(5);
        subtitle << ToveraLanguage::tr(QStringLiteral("bank day ends %1"), QStringLiteral("يوم البنك ينتهي %1")).arg(cutoff);
    }
    AccountingPageSetup setup{.title = ToveraLanguage::tr(QStringLiteral("Reconcile %1"), QStringLiteral("مطابقة %1")).arg(bank),
                              .permissions = {"post"},
                              .subtitle = subtitle.join(QStringLiteral(" · ")),
                              .titleKey = QStringLiteral("recon-title")};
    if (QWidget* shownBanner = banner()) setup.children.push_back(shownBanner);
    setup.children.push_back(statementPanel());
    // The note depends on the total being there, not on a comparison. With 500 lines held and a
    // total of 1200 it says that the first 500 lines of 1200 are shown.
    if (data.linesTotal()) {
        const auto held = static_cast<qsizetype>(data.lines().size());
        setup.children.push_back(noteText(ToveraLanguage::tr(QStringLiteral("Showing the first %1 lines of %2."),
                                                             QStringLiteral("تظهر أول %1 سطر من %2."))
                                              .arg(held)
                                              .arg(*data.linesTotal()),
                                          QStringLiteral("recon-lines-capped")));
    }
    setup.children.push_back(figures());

    auto* main = new QWidget;
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(20);
    shown_->lines = new ReconLinesPanel(*state_, links_, phone_);
    mainColumn->addWidget(shown_->lines);
    if (!data.carriedIn().empty() || !data.keptHere().empty()) mainColumn->addWidget(reconOpenItemsPanel(*state_));
    // A statement with previousEndsOn follows an earlier one and gets no opening items panel; nor
    // does one that is not being matched.
    if (!statement.previousEndsOn && statement.inProgress()) mainColumn->addWidget(new ReconOpeningItems(*state_, phone_));
    mainColumn->addStretch(1);
    auto* side = new QWidget;
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(20);
    shown_->helpHolder = new QVBoxLayout;
    shown_->helpHolder->setContentsMargins(0, 0, 0, 0);
    sideColumn->addLayout(shown_->helpHolder);
    sideColumn->addWidget(reconBooksPanel(*state_));
    sideColumn->addStretch(1);
    setup.children.push_back(panelColumns({{744, main}, {464, side}}, !phone_, 0));

    shown_->message = noteText({}, QStringLiteral("recon-message"));
    shown_->refusal = errorLine({}, QStringLiteral("recon-refusal"));
    setup.children.push_back(shown_->message);
    setup.children.push_back(shown_->refusal);
    setup.children.push_back(finishRow());

    // The old page stays in place until its successor is complete. refresh has to come last,
    // because it uses message, refusal and lines without a null check.
    QWidget* next = new AccountingPage(scope_, std::move(setup));
    replaceHeld(static_cast<QVBoxLayout*>(layout()), page_, next);
    refresh();
}

// Looks at finished first, then at draft, and returns null for the rest, which rebuild tests for
// so that no null child reaches the page. The button handlers hold their own copies of navigate
// and the id, so they do not reach into data that a reload replaces.
QWidget* ReconBody::banner() {
    const Statement& statement = state_->data().statement();
    const QString statementId = text(statement.id);
    if (statement.finished()) {
        const QString bank = reconBankName(state_->data());
        const QString last = accounting::day(text(statement.endsOn));
        return new NoticeBanner(
            TvTone::info,
            ToveraLanguage::tr(QStringLiteral("This statement is finished: %1 is reconciled to %2."),
                               QStringLiteral("هذا الكشف منتهٍ: %1 مطابق حتى %2."))
                .arg(bank, last),
            {},
            textButton(QStringLiteral("recon-banner-action"),
                       ToveraLanguage::tr(QStringLiteral("Open the reconciliation report"), QStringLiteral("افتح تقرير المطابقة")),
                       [navigate = links_.navigate, statementId] {
                           navigate(QStringLiteral("/accounting/banks/statements/%1/report").arg(statementId));
                       }));
    }
    if (statement.draft()) {
        return new NoticeBanner(
            TvTone::info,
            ToveraLanguage::tr(QStringLiteral("Matching has not started: import the file and check the balances first."),
                               QStringLiteral("لم تبدأ المطابقة: استورد الملف وراجع الأرصدة أولًا.")),
            {},
            textButton(QStringLiteral("recon-banner-action"), ToveraLanguage::tr(QStringLiteral("Import statement"), QStringLiteral("استيراد الكشف")),
                       [navigate = links_.navigate, statementId] {
                           navigate(QStringLiteral("/accounting/banks/statements/%1/import").arg(statementId));
                       }));
    }
    return nullptr;
}

QWidget* ReconBody::statementPanel() {
    const ReconData& data = state_->data();
    const Statement& statement = data.statement();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(amountLine(ToveraLanguage::tr(QStringLiteral("From – to"), QStringLiteral("من – إلى")),
                                 accounting::day(text(statement.startsOn)) + QStringLiteral(" – ") + accounting::day(text(statement.endsOn))));
    column->addWidget(amountLine(ToveraLanguage::tr(QStringLiteral("Opening balance"), QStringLiteral("الرصيد الافتتاحي")),
                                 accounting::money(scope_, text(statement.openingBalance))));
    column->addWidget(amountLine(ToveraLanguage::tr(QStringLiteral("Closing balance"), QStringLiteral("الرصيد الختامي")),
                                 accounting::money(scope_, text(statement.closingBalance))));
    // balanced and difference come with the statement and are not worked out from the lines here.
    // A balanced statement with 12 lines reads as opening plus 12 lines equals closing; otherwise
    // the chip warns and names the difference.
    auto* chip = statement.balanced
                     ? new StatusChip(ToveraLanguage::tr(QStringLiteral("Opening + %1 lines = closing"), QStringLiteral("الافتتاحي + %1 سطر = الختامي"))
                                          .arg(statement.lineCount),
                                      TvTone::ok)
                     : new StatusChip(ToveraLanguage::tr(QStringLiteral("Opening + lines ≠ closing: %1"), QStringLiteral("الافتتاحي + السطور ≠ الختامي: %1"))
                                          .arg(accounting::money(scope_, text(statement.difference))),
                                      TvTone::warn);
    chip->setLabelKey(QStringLiteral("recon-balanced"));
    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(chip);
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    QWidget* trailing = nullptr;
    if (state_->canAct()) {
        shown_->autoMatch = new TvButton(actionStyle(TvButtonKind::secondary, 40, 14),
                                         ToveraLanguage::tr(QStringLiteral("Match the sure ones"), QStringLiteral("طابِق المؤكد")));
        shown_->autoMatch->setObjectName(QStringLiteral("recon-auto"));
        ReconState* state = state_;
        connect(shown_->autoMatch, &QPushButton::clicked, this, [state] {
            static_cast<void>(state->run([state]() -> QCoro::Task<std::optional<QString>> {
                // Read before the wait, so the text names the window that applied when the
                // matching was asked for. With a count of 8 and a window of 5 it speaks of 8 lines
                // within ±5 days.
                const std::int64_t window = state->data().matchingWindow();
                const CloudBanksApi api = banksApiOf(state->scope());
                QCoro::Task<std::int64_t> matching = api.autoMatch(state->data().statement().id);
                const std::int64_t count = co_await std::move(matching);
                co_return ToveraLanguage::tr(
                    QStringLiteral("%1 lines matched automatically: each had exactly one book line of the same amount expected within ±%2 days.")
                        .arg(count)
                        .arg(window),
                    QStringLiteral("طوبق %1 سطر تلقائيًا: لكل منها سطر واحد فقط في الدفاتر بنفس المبلغ ومتوقع خلال ±%2 أيام.").arg(count).arg(window));
            }));
        });
        trailing = shown_->autoMatch;
    }
    return new TitledPanel(
        {.title = ToveraLanguage::tr(QStringLiteral("Statement"), QStringLiteral("الكشف")),
         .subtitle = ToveraLanguage::tr(QStringLiteral("Opening must equal the last statement's closing; opening + lines must equal closing"),
                                        QStringLiteral("يجب أن يساوي الافتتاحي آخر رصيد ختامي؛ والافتتاحي + السطور يساوي الختامي")),
         .trailing = trailing,
         .child = content,
         .phone = phone_});
}

QWidget* ReconBody::figures() {
    const ReconData& data = state_->data();
    const Statement& statement = data.statement();
    const ReconReport& report = data.report();
    const QString last = accounting::shortDay(text(statement.endsOn));
    // This gap compares the closing balance with the books, while the difference in finishRow
    // compares it with the matched lines. With a closing of 1,300.00 and books of 1,250.00 the
    // tile shows 50.00; books above the closing give a negative amount. The subtraction is done in
    // whole units, so it picks up no floating-point rounding.
    const BigInteger gap = accounting::units(text(statement.closingBalance)) - accounting::units(text(report.bookBalance));
    const auto left = static_cast<qsizetype>(data.unmatched().size());
    std::vector<QWidget*> tiles{
        accounting::supplierKpi(ToveraLanguage::tr(QStringLiteral("Books on %1"), QStringLiteral("الدفاتر في %1")).arg(last),
                    accounting::money(scope_, text(report.bookBalance)), accounting::readableIsoDates(text(report.bookBalanceBasis)),
                    QStringLiteral("recon-books"), std::nullopt),
        accounting::supplierKpi(ToveraLanguage::tr(QStringLiteral("Statement closing on %1"), QStringLiteral("ختامي الكشف في %1")).arg(last),
                    accounting::money(scope_, text(statement.closingBalance)),
                    ToveraLanguage::tr(QStringLiteral("Typed from the paper"), QStringLiteral("مكتوب من الورق")), {}, std::nullopt),
        accounting::supplierKpi(ToveraLanguage::tr(QStringLiteral("Statement − books"), QStringLiteral("الكشف − الدفاتر")), unitsMoney(scope_, gap),
                    ToveraLanguage::tr(QStringLiteral("Explained by the open lines below and the books not on the statement"),
                                       QStringLiteral("تفسّره السطور المفتوحة أدناه وما في الدفاتر وليس في الكشف")),
                    {}, std::nullopt),
        accounting::supplierKpi(ToveraLanguage::tr(QStringLiteral("Left to match"), QStringLiteral("متبقٍ للمطابقة")), QString::number(left),
                    ToveraLanguage::tr(QStringLiteral("Lines of this statement not matched or kept open"),
                                       QStringLiteral("سطور هذا الكشف غير المطابقة أو المحتفظ بها")),
                    QStringLiteral("recon-left"), std::nullopt)};
    return new KpiRow(tiles, 4);
}

// The difference line is shown for any statement, the finish button only for one in progress. The
// button is added even when finishing is not possible yet, then without an action, and a note
// beside it gives the reason if one is found.
QWidget* ReconBody::finishRow() {
    const ReconData& data = state_->data();
    const Statement& statement = data.statement();
    const QString difference = unitsMoney(scope_, data.difference());
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // By the label, an opening of 1,000.00, matched lines of 250.00 and a closing of 1,300.00
    // leave 50.00. A difference other than zero, of either sign, is drawn in the error colour.
    auto* line = new TextView(ToveraLanguage::tr(QStringLiteral("Statement closing − (opening + matched lines) = %1"),
                                                 QStringLiteral("ختامي الكشف − (الافتتاحي + السطور المطابقة) = %1"))
                                  .arg(difference),
                              {.size = 15, .weight = QFont::DemiBold,
                               .color = data.difference() == 0 ? TvColor(&ToveraColors::text) : toneRoles(TvTone::error).foreground});
    line->setObjectName(QStringLiteral("recon-difference"));
    column->addWidget(line);
    if (!statement.inProgress()) return row;
    ReconState* state = state_;
    // The finish coroutine outlives this call, so it takes copies of the id and the report path
    // instead of the statement reference.
    const std::string statementId = statement.id;
    const QString report = QStringLiteral("/accounting/banks/statements/%1/report").arg(text(statementId));
    // Turns null when the body is deleted, which can happen while the finish request is under way.
    // After the wait it has to be tested before state is used, because the state is deleted with
    // the body.
    QPointer<ReconBody> self(this);
    // The lock comes from the state, which outlives a rebuild, so a button made anew by a layout
    // flip asks the same state for it. onUnconfirmed reads everything again, so the page then
    // shows where the statement stands instead of assuming an outcome.
    SubmitButton::Setup finish{
        .label = ToveraLanguage::tr(QStringLiteral("Finish up to %1"), QStringLiteral("إنهاء حتى %1")).arg(accounting::shortDay(text(statement.endsOn))),
        .list = bankStatementsWords(),
        .onUnconfirmed = [state] { state->reload(); },
        .kind = TvButtonKind::approve,
        .key = QStringLiteral("recon-finish"),
        .lock = state->finishLock()};
    if (data.canFinish() && scope_.workspace().can("post")) {
        finish.action = [self, state, statementId, report, navigate = links_.navigate]() -> QCoro::Task<void> {
            try {
                const CloudBanksApi api = banksApiOf(state->scope());
                QCoro::Task<void> finishing = api.finish(statementId);
                co_await std::move(finishing);
            } catch (const AccountingFailure& failure) {
                // A refusal stays on the page as text, with no navigation. Failures of another
                // kind are thrown on to whoever runs the action, so they must not be swallowed
                // here.
                if (failure.kind() != AccountingFailure::Kind::refused) throw;
                if (self) state->setRefusal(refusalWords(state->scope(), failure, QString()));
                co_return;
            }
            // There is no navigation once the body is gone, so a late answer does not pull the
            // user away from another page.
            if (self) navigate(report);
        };
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addWidget(new SubmitButton(std::move(finish)));
    // The first reason found wins. Unmatched lines count even when the difference is zero: lines
    // of 40.00 and −40.00 cancel out, yet both are still open. Only when the lines are settled is
    // the report's own difference between books and statement looked at.
    std::optional<QString> why;
    if (data.difference() != 0 || !data.unmatched().empty()) {
        why = ToveraLanguage::tr(QStringLiteral("Difference %1: match, add a bank-only line or keep it as an open item"),
                                 QStringLiteral("الفرق %1: طابِق، أو أضف قيدًا من البنك فقط، أو احتفظ به كبند مفتوح"))
                  .arg(difference);
    } else if (accounting::units(text(data.report().difference)) != 0) {
        const QString reportDifference = accounting::money(scope_, text(data.report().difference));
        why = ToveraLanguage::tr(QStringLiteral("The books and the statement differ by %1: %2")
                                     .arg(reportDifference, accounting::readableIsoDates(text(data.report().basis))),
                                 QStringLiteral("تختلف الدفاتر عن الكشف بمقدار %1").arg(reportDifference));
    }
    if (why) buttons->addWidget(noteText(*why, QStringLiteral("recon-finish-why")), 1);
    else buttons->addStretch(1);
    column->addLayout(buttons);
    return row;
}

void ReconBody::refresh() {
    const ReconState& state = *state_;
    if (shown_->autoMatch) shown_->autoMatch->setEnabled(!state.data().unmatched().empty() && !state.busy());
    shown_->message->setText(state.message().value_or(QString()));
    shown_->message->setVisible(state.message().has_value());
    shown_->refusal->setText(state.refusal().value_or(QString()));
    shown_->refusal->setVisible(state.refusal().has_value());
    // A change of busy or message with the same selection stops here, so the help panel is not
    // replaced and keeps what it holds.
    if (state.selectedId() == shown_->helpLine) return;
    // Stored before the panels are touched, so that a refresh set off from inside them ends at the
    // test above.
    shown_->helpLine = state.selectedId();
    shown_->lines->showSelection();
    // The line itself is tested, not just the id. Without a line, or without the right to act,
    // help is null, and replaceHeld is still called so that the help of the line chosen before
    // does not stay.
    const std::optional<StatementLine> line = state.selectedLine();
    QWidget* help = line && state.canAct() ? new ReconLineHelp(*state_, *line) : nullptr;
    replaceHeld(shown_->helpHolder, shown_->help, help);
}

}  // namespace tovera::banks
