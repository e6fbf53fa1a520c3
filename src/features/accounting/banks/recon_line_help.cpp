/*
 * Builds the panel that offers the ways to settle one bank line and sends the chosen one. The
 * constructor shows a spinner and starts read(), which fetches the suggestions and then either
 * shows the failure or lets showAnswer() build the controls. Ticks and account picks change
 * ticked_ and picked_, and the refresh methods bring the total, the match button and the account
 * note in line with them. The buttons read this state when their action asks for a request, so
 * they send what is chosen at that moment. suggestions_ must be set before the controls are built
 * or refreshed.
 */
#include "features/accounting/banks/recon_line_help.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/recon_data.h"
#include "features/accounting/banks/recon_state.h"
#include "features/accounting/banks/recon_words.h"
#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/submit_button.h"
#include "protocol/accounting/withholding.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

struct BankOnlyAccount {
    const char* code;
    Words name;
};

// Built once, on first use. The order here is the order of the choices in the account picker.
const std::vector<BankOnlyAccount>& bankOnlyAccounts() {
    static const std::vector<BankOnlyAccount> accounts{
        {"6150", {QStringLiteral("Bank charges"), QStringLiteral("مصروفات بنكية")}},
        {"6140", {QStringLiteral("Card and wallet fees"), QStringLiteral("رسوم البطاقات والمحافظ")}},
        {"4205", {QStringLiteral("Bank interest received"), QStringLiteral("فوائد بنكية دائنة")}},
    };
    return accounts;
}

// The fixed Arabic reason of a suggested account, by its code.
QString suggestedArabic(const std::string& code) {
    // Only these two codes are tested; 4205 gets its wording from the last return.
    if (code == "6140") return QStringLiteral("أموال خارجة من البنك يذكر بيانها بطاقة: رسوم بطاقة");
    if (code == "6150") return QStringLiteral("أموال خارجة من البنك بلا سطر في الدفاتر: مصروفات بنكية");
    return QStringLiteral("أموال داخلة للبنك بلا سطر في الدفاتر: فوائد بنكية");
}

QWidget* heading(const QString& words) {
    auto* shown = new TextView(words, {.size = 14, .weight = QFont::DemiBold});
    return shown;
}

}  // namespace

// carried_ is worked out from line_, not from the parameter, which has been moved from by then.
// This relies on line_ being declared before carried_ in the class, since members are initialised
// in that order.
ReconLineHelp::ReconLineHelp(ReconState& state, StatementLine line, QWidget* parent)
    : QWidget(parent), state_(state), line_(std::move(line)), carried_(state.carried(line_.id)), body_(new QVBoxLayout) {
    setObjectName(QStringLiteral("help-") + text(line_.id));
    const QString description = ltrIsolate(text(line_.description));
    const QString amount = accounting::money(state_.scope(), text(line_.amount));
    const QString day = accounting::shortDay(text(line_.postedOn));
    auto* content = new QWidget;
    content->setLayout(body_);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(10);
    // Stands in until the answer or the failure arrives; read() clears it away in both cases.
    body_->addWidget(new TvSpinner, 0, Qt::AlignHCenter);
    // The subtitle passes both values to one arg() call, which fills the places in a single pass,
    // so nothing inside the first value can be taken for the second place.
    auto* panel = new TitledPanel(
        {.title = ToveraLanguage::tr(QStringLiteral("Suggested for %1").arg(description), QStringLiteral("مقترح لـ%1").arg(description)),
         .subtitle = ToveraLanguage::tr(
             QStringLiteral("%1 · %2 · same amount first, then the closest expected date").arg(day, amount),
             QStringLiteral("%1 · %2 · نفس المبلغ أولًا ثم أقرب تاريخ متوقع").arg(day, amount)),
         .child = content});
    panel->setObjectName(QStringLiteral("recon-help"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // The coroutine starts running inside this call, so body_ has to be installed and filled
    // before it. The task is dropped on purpose: nobody awaits it, and read() itself checks
    // whether the widget is still there.
    static_cast<void>(read());
}

// An explicit pick wins over the hint, even when both name the same account. Before the answer has
// come, or after it failed, there is no hint and the code is empty.
std::string ReconLineHelp::accountCode() const {
    if (picked_) return *picked_;
    return suggestions_ ? suggestions_->bankOnly.accountCode : std::string();
}

QCoro::Task<void> ReconLineHelp::read() {
    // The widget can be destroyed while the answer is awaited. The pointer turns null then, and
    // both the normal and the failing path test it before they touch a member.
    QPointer<ReconLineHelp> self(this);
    std::optional<QString> failed;
    try {
        const CloudBanksApi api = banksApiOf(state_.scope());
        QCoro::Task<Suggestions> reading = api.suggestions(state_.data().statement().id, line_.id);
        Suggestions answer = co_await std::move(reading);
        if (!self) co_return;
        suggestions_ = std::move(answer);
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        // Only the words are kept here, so that success and failure share the clearing of the
        // spinner below.
        failed = refusalWords(state_.scope(), failure, QString());
    }
    clearLayout(body_);
    // After a failure suggestions_ stays empty and none of the controls are built, so the refresh
    // methods, which read through it, have nothing to call them.
    if (failed) {
        body_->addWidget(new TextView(*failed, {.size = 14}));
        co_return;
    }
    showAnswer();
}

// Builds the controls from top to bottom: candidates with their total and match button, then the
// two other ways. Needs suggestions_ to be set.
void ReconLineHelp::showAnswer() {
    const AccountingScope& scope = state_.scope();
    if (suggestions_->candidates.empty()) {
        body_->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("No book line of the same side within the window."),
                                                     QStringLiteral("لا يوجد سطر في الدفاتر بنفس الاتجاه داخل النافذة."))));
    }
    for (const Suggestion& candidate : suggestions_->candidates) {
        QString subtitle = accounting::dotted({bookReference(candidate), accounting::shortDay(text(candidate.entryDate)),
                                               candidate.basis ? accounting::readableIsoDates(text(*candidate.basis)) : QString()});
        // The tile's callback outlives this loop, so it captures its own copy of the id.
        const std::string id = candidate.journalLineId;
        body_->addWidget(tickTile(QStringLiteral("suggest-") + text(id), [this, id](bool on) { tick(id, on); },
                                  bookTitle(candidate) + QStringLiteral("  ") + accounting::money(scope, text(candidate.amount)), false,
                                  subtitle));
    }
    // Without candidates totalHolder_ and match_ stay null. refreshTotal() uses both unchecked,
    // which holds because it is called only from here and from the ticks of candidate tiles.
    if (!suggestions_->candidates.empty()) {
        totalHolder_ = new QVBoxLayout;
        totalHolder_->setContentsMargins(0, 0, 0, 0);
        body_->addLayout(totalHolder_);
        match_ = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Match"), QStringLiteral("طابِق")),
                                   .action = state_.action([this]() -> ReconState::Request {
                                       // The match is sent to the statement reconciled, for a carried line too.
                                       return [lineId = line_.id, books = ticked_](const CloudBanksApi& api, const std::string& statementId) -> QCoro::Task<void> {
                                           // This lambda is a coroutine, and its captures live in
                                           // the Request object rather than in the coroutine's
                                           // frame, so the Request has to stay alive until the
                                           // match has been answered. Awaiting here also drops the
                                           // returned Match, as a Request yields nothing.
                                           QCoro::Task<Match> matching = api.match(statementId, {lineId}, books);
                                           co_await std::move(matching);
                                       };
                                   }),
                                   .list = thisStatementWords(),
                                   .key = QStringLiteral("suggest-match")});
        body_->addWidget(match_);
        // Shows a zero total and disables the button before the first tick.
        refreshTotal();
    }
    // A carried line ends here, so accountNote_ and note_ stay null for it.
    if (carried_) return;
    body_->addWidget(bankOnlyPart());
    body_->addWidget(keepOpenPart());
}

// Lists the fixed accounts, with the hint's account picked at first, and a note below that says
// whether the pick is still the suggestion.
QWidget* ReconLineHelp::bankOnlyPart() {
    const BankOnlyHint& hint = suggestions_->bankOnly;
    PickField<std::string>::Choices choices;
    for (const BankOnlyAccount& account : bankOnlyAccounts()) {
        QString name = ToveraLanguage::tr(account.name);
        // For the hinted account the service's name replaces the fixed one. In Arabic a hint
        // without an Arabic name keeps the fixed Arabic name instead of showing the English one.
        if (account.code == hint.accountCode && hint.name) {
            name = ToveraLanguage::isArabic() ? (hint.nameAr ? text(*hint.nameAr) : account.name.ar) : text(*hint.name);
        }
        choices.emplace_back(account.code, QString::fromLatin1(account.code) + u' ' + name);
    }
    auto* pick = new PickField<std::string>(accountCode(), std::move(choices),
                                            [this](const std::string& code) {
                                                picked_ = code;
                                                refreshAccountNote();
                                            },
                                            QStringLiteral("bank-only-account"));
    // The note has to exist before the first refresh, which writes straight into it; the picker's
    // callback writes into the same label later.
    accountNote_ = noteText({}, QStringLiteral("bank-only-basis"));
    refreshAccountNote();
    auto* add = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Add as bank-only entry"), QStringLiteral("أضفه كقيد من البنك فقط")),
                                  .action = state_.action([this]() -> ReconState::Request {
                                      // The code is taken when the request is made, so the latest
                                      // pick is sent, or the hint's code when nothing was picked.
                                      return [lineId = line_.id, code = accountCode()](const CloudBanksApi& api, const std::string& statementId) {
                                          return api.bankOnly(statementId, lineId, code);
                                      };
                                  }),
                                  .list = thisStatementWords(),
                                  .kind = TvButtonKind::secondary,
                                  .key = QStringLiteral("bank-only-add")});
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(thinDivider(4));
    column->addWidget(heading(ToveraLanguage::tr(QStringLiteral("Bank only: add as an entry"), QStringLiteral("من البنك فقط: أضفه كقيد"))));
    column->addWidget(pick);
    column->addWidget(accountNote_);
    column->addWidget(add);
    return part;
}

QWidget* ReconLineHelp::keepOpenPart() {
    note_ = new QLineEdit;
    note_->setObjectName(QStringLiteral("keep-note"));
    note_->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("Note (optional)"), QStringLiteral("ملاحظة (اختيارية)")));
    note_->setMaxLength(500);
    note_->setMinimumHeight(44);
    wordsDirection(note_);
    auto* keep = new SubmitButton({.label = ToveraLanguage::tr(QStringLiteral("Keep as open item"), QStringLiteral("احتفظ به كبند مفتوح")),
                                   .action = state_.action([this]() -> ReconState::Request {
                                       // A note of blanks only is trimmed to nothing and sent as
                                       // no note, not as an empty text.
                                       const QString typed = trimmedText(note_->text());
                                       std::optional<std::string> note;
                                       if (!typed.isEmpty()) note = typed.toStdString();
                                       return [lineId = line_.id, note](const CloudBanksApi& api, const std::string& statementId) {
                                           return api.keepOpen(statementId, lineId, note);
                                       };
                                   }),
                                   .list = thisStatementWords(),
                                   .kind = TvButtonKind::secondary,
                                   .key = QStringLiteral("keep-open")});
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(thinDivider(4));
    column->addWidget(heading(ToveraLanguage::tr(QStringLiteral("Keep as open item"), QStringLiteral("احتفظ به كبند مفتوح"))));
    column->addWidget(noteText(ToveraLanguage::tr(
        QStringLiteral("For a line you will match later (a deposit the books have not caught up with): it moves to Open items, is carried to the next statement and shows in Needs attention."),
        QStringLiteral("لسطر ستطابقه لاحقًا: ينتقل إلى البنود المفتوحة ويُرحّل للكشف التالي ويظهر في يحتاج انتباهك."))));
    column->addWidget(note_);
    column->addWidget(keep);
    return part;
}

// Erasing first keeps an id from being listed twice if the same state is reported again. It also
// sets the order: with a and b ticked, unticking and reticking a leaves b, a.
void ReconLineHelp::tick(const std::string& journalLineId, bool on) {
    std::erase(ticked_, journalLineId);
    if (on) ticked_.push_back(journalLineId);
    refreshTotal();
}

// Adds up the ticked candidates in exact units, shows the sum and decides whether the match may be
// sent. For a line of 150.00, ticks of 100.00 and 50.00 give 1,000,000 + 500,000 = 1,500,000 units
// and enable the button; 100.00 alone does not.
void ReconLineHelp::refreshTotal() {
    BigInteger total = 0;
    for (const Suggestion& candidate : suggestions_->candidates) {
        if (std::ranges::find(ticked_, candidate.journalLineId) != ticked_.end()) total += amountUnits(candidate.amount);
    }
    const AccountingScope& scope = state_.scope();
    const QString lineAmount = accounting::money(scope, text(line_.amount));
    QWidget* next = amountLine(ToveraLanguage::tr(QStringLiteral("Ticked book lines"), QStringLiteral("سطور الدفاتر المحددة")),
                               accounting::money(scope, text(moneyText(total))), false,
                               ToveraLanguage::tr(
                                   QStringLiteral("Several book lines can match one bank line when their total equals it (%1)").arg(lineAmount),
                                   QStringLiteral("يمكن مطابقة عدة سطور من الدفاتر بسطر بنك واحد إذا تساوى مجموعها معه (%1)").arg(lineAmount)),
                               QStringLiteral("suggest-total"));
    // The total line is rebuilt on each refresh and put in place of the one held in total_.
    replaceHeld(totalHolder_, total_, next);
    // The test for ticks is not covered by the equality: for a line of amount zero, an empty
    // selection would also add up to the line.
    match_->button()->setEnabled(!ticked_.empty() && total == amountUnits(line_.amount));
}

// Compares codes, not whether a pick was made. With hint 6150, picking 6140 shows the note about
// the own choice, and going back to 6150 shows the suggestion again. English quotes the basis the
// service gave, while Arabic uses the fixed sentence for the code.
void ReconLineHelp::refreshAccountNote() {
    const BankOnlyHint& hint = suggestions_->bankOnly;
    const std::string code = accountCode();
    const QString hintCode = text(hint.accountCode);
    accountNote_->setText(code == hint.accountCode
                              ? ToveraLanguage::tr(QStringLiteral("Suggested: ") + text(hint.basis),
                                                   QStringLiteral("مقترح: ") + suggestedArabic(code))
                              : ToveraLanguage::tr(QStringLiteral("Chosen by you; the suggestion was %1").arg(hintCode),
                                                   QStringLiteral("اخترته أنت؛ كان المقترح %1").arg(hintCode)));
}

}  // namespace tovera::banks
