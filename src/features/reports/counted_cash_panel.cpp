/*
 * Builds the drawer-count panel and redraws it from a few state fields: the shift, the last status
 * read, the saved count, the last save result and the saving flag. load() and save() are
 * coroutines that change those fields, then call render(), which derives texts, chips and the
 * button's action from them. Typing and a change of look go through render() as well, so a new
 * visible state belongs there rather than in the handlers. Both coroutines can outlive the panel,
 * so after each wait for the data they check that it still exists before touching it.
 */
#include "features/reports/counted_cash_panel.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>

#include <variant>

#include "protocol/core/failure_log.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// In pixels. At a width of 560 the field and its chip stand side by side; at 559 they are stacked.
constexpr int kMaxWidth = 760;
constexpr int kWideFrom = 560;
const QString kMinus = QStringLiteral("\u2212");
// This text is also a key in reasonText(), which finds its Arabic words by the exact English
// string.
constexpr const char* kSaveFailed = "The count could not be saved. Try again.";

QString q(const std::string& text) { return QString::fromStdString(text); }

QString amountText(ReportAmount amount) { return q(amount.show()); }

// The chip starts hidden and without a parent; the layout it is added to gives it one. The
// explicit hide() keeps it from appearing with its parent until showChip() is called.
StatusChip* chip(const QString& key) {
    auto* made = new StatusChip(QString(), TvTone::warn, true);
    made->setObjectName(key);
    made->hide();
    return made;
}

// Label and tone are set before show(), so a chip does not appear with the words of its last use.
void showChip(StatusChip* shown, const QString& label, TvTone tone) {
    shown->setLabel(label);
    shown->setTone(tone);
    shown->show();
}

// The reason that keeps the shift from being counted now, looked at only online.
std::optional<std::string> countingReason(const ClosingShift& shift, const CountedCashStatus& status) {
    // An empty answer offline does not mean that counting is allowed: render() tests online as
    // well before it opens the field. Below, the first reason that holds wins, so a shift blocked
    // by its own figures shows that reason even if the server counts are unread too.
    if (!status.online) return std::nullopt;
    if (const std::optional<CountSaveResult::NotAllowed> blocked = countBlock(shift)) return blocked->reason;
    if (!status.serverRead) return std::string(kServerCountsUnread);
    if (status.notStarted) return std::string(kShiftNotStarted);
    return std::nullopt;
}

}  // namespace

// Widgets are created without their words, which render() fills in, so that a change of language
// needs no rebuild. The signals are connected after the widgets exist, because render() and
// arrange() use nearly all of them.
CountedCashPanel::CountedCashPanel(ClosingShift shift, std::shared_ptr<CountedCashData> data, OnSaved onSaved,
                                   QWidget* parent)
    : ToveraPanel(nullptr, EdgeInsets::all(24), 12, parent), shift_(std::move(shift)), data_(data),
      onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("counted-cash-panel"));
    setMaximumWidth(kMaxWidth);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    title_ = new TextView(QString(), {17, QFont::DemiBold, &ToveraColors::text});
    title_->setObjectName(QStringLiteral("count-title"));
    heading_ = new TextView(QString(), {14, QFont::Normal, &ToveraColors::mutedText});
    heading_->setObjectName(QStringLiteral("count-expected"));
    auto* track = new QWidget;
    track->setFixedHeight(4);
    auto* bar = new BusyBar(track, true);
    bar->setBarKey(QStringLiteral("count-loading"));
    loading_ = bar;
    pastSaved_ = chip(QStringLiteral("count-past-saved"));
    pastReason_ = new TextView(QString(), {14, QFont::Normal, &ToveraColors::text});
    pastNote_ = new TextView(QString(), {14, QFont::Normal, &ToveraColors::mutedText});
    column->addWidget(title_);
    column->addWidget(heading_);
    column->addSpacing(8);
    column->addWidget(loading_);
    column->addWidget(pastSaved_, 0, Qt::AlignLeading);
    column->addWidget(pastReason_);
    column->addWidget(pastNote_);

    counting_ = new QWidget;
    auto* counting = new QVBoxLayout(counting_);
    counting->setContentsMargins(0, 0, 0, 0);
    counting->setSpacing(16);
    cash_ = new QLineEdit;
    cash_->setObjectName(QStringLiteral("count-field"));
    // Keeps the digits, comma and point of an amount in reading order when the interface is Arabic
    // and runs right to left.
    cash_->setLayoutDirection(Qt::LeftToRight);
    cash_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    cashLabel_ = new TextView(QString(), fieldLabelStyle());
    auto* field = new QWidget;
    auto* fieldColumn = new QVBoxLayout(field);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(6);
    fieldColumn->addWidget(cashLabel_);
    fieldColumn->addWidget(cash_);
    chip_ = chip(QStringLiteral("count-chip"));
    auto* row = new QWidget;
    fieldRow_ = new QBoxLayout(QBoxLayout::LeftToRight, row);
    fieldRow_->setContentsMargins(0, 0, 0, 0);
    // The field has to stay the first item of this row: arrange() finds it by index 0.
    fieldRow_->addWidget(field);
    fieldRow_->addWidget(chip_, 0, Qt::AlignLeading | Qt::AlignBottom);
    fieldRow_->addStretch(1);
    reason_ = chip(QStringLiteral("count-reason"));
    overlap_ = chip(QStringLiteral("count-overlap"));
    state_ = chip(QStringLiteral("count-state"));
    footnote_ = new TextView(QString(), {13, QFont::Normal, &ToveraColors::mutedText});
    saveButton_ = new BusyButton(QString(), TvButtonKind::primary);
    saveButton_->setButtonKey(QStringLiteral("count-save"));
    counting->addWidget(row);
    counting->addWidget(reason_, 0, Qt::AlignLeading);
    counting->addWidget(overlap_, 0, Qt::AlignLeading);
    counting->addWidget(footnote_);
    counting->addSpacing(8);
    printNote_ = new TextView(QString(), {13, QFont::Normal, &ToveraColors::text});
    printNote_->setObjectName(QStringLiteral("count-print-note"));
    printNote_->hide();
    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(12);
    saveRow->addWidget(saveButton_, 0, Qt::AlignTop | Qt::AlignLeading);
    saveRow->addWidget(printNote_, 1, Qt::AlignVCenter);
    counting->addLayout(saveRow);
    // What came of the save stands under its button, so the button stays where it was pressed.
    counting->addWidget(state_, 0, Qt::AlignLeading);
    column->addWidget(counting_);
    // In a panel taller than its lines, the lines keep to its top.
    column->addStretch(1);
    setChild(content);

    connect(cash_, &QLineEdit::textChanged, this, [this] { render(); });
    // A routine-sync signal during a save is skipped, so a status read halfway through cannot
    // replace what the save is about to report.
    connect(data_.get(), &CountedCashData::changes, this, [this] {
        if (!saving_) static_cast<void>(load());
    });
    onLookChanged(this, [this] { render(); });
    // The first render() runs before any status exists and shows the title, heading and loading
    // bar. load() then runs on after its task is dropped here, and handles a failed read itself.
    render();
    arrange();
    static_cast<void>(load());
}

// Drops what belonged to the old shift before reading for the new one. The state is reset before
// the field is cleared, because clearing a filled field fires textChanged and so render(), which
// must not combine the new shift with the old status. The field also has to be empty for load() to
// fill in the new shift's saved count.
void CountedCashPanel::setShift(ClosingShift shift) {
    shift_ = std::move(shift);
    ++shiftGeneration_;
    status_.reset();
    saved_.reset();
    result_.reset();
    printNote_->hide();
    cash_->clear();
    render();
    static_cast<void>(load());
}

// render() does not touch this note, so it stays through later status reads until another shift is
// set.
void CountedCashPanel::showPrintNote(const QString& note) {
    printNote_->setText(note);
    printNote_->show();
}

// Reads the status of the current shift and redraws. Several reads can be under way at once, for
// example after two quick sync signals; each one applies its answer if the shift is still the same
// when it arrives.
QCoro::Task<void> CountedCashPanel::load() {
    QPointer<CountedCashPanel> self(this);
    const int generation = shiftGeneration_;
    // Kept while the read runs, even if the panel goes.
    const std::shared_ptr<CountedCashData> data = data_;
    CountedCashStatus status;
    try {
        QCoro::Task<CountedCashStatus> reading = data->status(shift_);
        status = co_await std::move(reading);
    } catch (...) {
        // The panel stays as it was; the next routine-sync signal reads again.
        logFailure("counted_cash_panel", std::current_exception());
        // After a failed first read status_ is still empty, so the loading bar stays; after a
        // later one the previous status remains in view.
        co_return;
    }
    // The pointer is tested first, since the generation lives in the panel. A read begun at
    // generation 3 that ends after setShift() has moved it to 4 is dropped here.
    if (!self || self->shiftGeneration_ != generation) co_return;
    self->status_ = status;
    self->saved_ = status.saved;
    // Text already in the field is left alone, so a routine re-read does not overwrite an amount
    // being typed. setText() fires render() at once, which is why status_ and saved_ are set
    // before it.
    if (self->cash_->text().isEmpty() && status.saved && status.today == self->shift_.businessDay()) {
        self->cash_->setText(amountText(status.saved->counted));
    }
    self->render();
}

// Sends the field's text as typed, turns each outcome, a thrown error included, into a result to
// show, and then waits for the printing callback if there is a count to print. The button gets
// this task from render().
QCoro::Task<void> CountedCashPanel::save() {
    QPointer<CountedCashPanel> self(this);
    const std::shared_ptr<CountedCashData> data = data_;
    // Set before render(), which then locks the field and turns the button busy, and before the
    // wait, during which the sync signal is ignored.
    saving_ = true;
    result_.reset();
    render();
    std::optional<CountSaveResult> answer;
    try {
        QCoro::Task<CountSaveResult> saving = data->save(shift_, cash_->text().toStdString());
        answer = co_await std::move(saving);
    } catch (...) {
        logFailure("counted_cash_panel", std::current_exception());
        // An exception becomes a refusal with its own words, so it reaches the state chip by the
        // same path as a refusal from the data.
        answer = CountSaveResult{CountSaveResult::NotAllowed{kSaveFailed}};
    }
    const CountSaveResult& result = *answer;
    if (!self) co_return;
    self->saving_ = false;
    self->result_ = result;
    // Saved and Unconfirmed both carry a count, and both replace the shown one and go on to
    // printing. After Offline or NotAllowed this stays empty: the earlier saved count is kept and
    // nothing is printed.
    std::optional<SavedShiftCount> kept;
    if (const auto* saved = std::get_if<CountSaveResult::Saved>(&result.value)) kept = saved->count;
    if (const auto* unconfirmed = std::get_if<CountSaveResult::Unconfirmed>(&result.value)) kept = unconfirmed->count;
    if (kept) self->saved_ = kept;
    // The outcome is drawn before printing begins, so a slow printer does not hold back the news
    // of the save.
    self->render();
    if (kept && self->onSaved_) {
        // The copy lives in this coroutine's frame, so the callback and what it captured stay
        // valid while it runs, even if the panel is destroyed meanwhile.
        const OnSaved onSaved = self->onSaved_;
        QCoro::Task<void> printing = onSaved(*kept);
        co_await std::move(printing);
    }
}

// Empty when the text is no amount. render() uses that both to choose the chip beside the field
// and to hold back the save.
std::optional<ReportAmount> CountedCashPanel::counted() const {
    return parseCountedCash(cash_->text().toStdString());
}

QString CountedCashPanel::heading() const {
    const bool arabic = L::isArabic();
    const ReportAmount zero = ReportAmount::zero();
    QString line = arabic ? QStringLiteral("النقدية المتوقعة ") + amountText(shift_.expectedCash()) +
                                QStringLiteral(" ج.م = المحصل ") + amountText(shift_.cashTaken())
                          : QStringLiteral("Expected cash EGP ") + amountText(shift_.expectedCash()) +
                                QStringLiteral(" = taken ") + amountText(shift_.cashTaken());
    // Customer payments are already part of the cash taken, so they stand in brackets after it and
    // not as a further term of the sum.
    if (shift_.cashCustomerPayments() != zero) {
        line += (arabic ? QStringLiteral(" (منها دفعات العملاء ") : QStringLiteral(" (with customer payments ")) +
                amountText(shift_.cashCustomerPayments()) + u')';
    }
    line += u' ' + kMinus + (arabic ? QStringLiteral(" المصروف ") : QStringLiteral(" payouts ")) +
            amountText(shift_.payoutTotal());
    // Decides two things: whether the sum has a supplier term, and which wording the second line
    // uses.
    const bool suppliers = shift_.supplierCashTotal() != zero;
    if (suppliers) {
        line += u' ' + kMinus + (arabic ? QStringLiteral(" المدفوع للموردين ") : QStringLiteral(" paid to suppliers ")) +
                amountText(shift_.supplierCashTotal());
    }
    // The second line appears when payouts went beyond the cash taken. With 100.00 taken and
    // 130.00 paid out, the 30.00 came from the opening cash and the expected cash is 0.00.
    if (shift_.fromOpeningCash() == zero) return line;
    const QString amount = amountText(shift_.fromOpeningCash());
    QString second;
    if (arabic) {
        second = (suppliers ? QStringLiteral("المصروف والمدفوع للموردين أكبر من النقدية المحصلة بمبلغ ")
                            : QStringLiteral("المصروف أكبر من النقدية المحصلة بمبلغ ")) +
                 amount + QStringLiteral(" ج.م: خرج هذا الجزء من نقدية بداية الدرج، لذا النقدية المتوقعة 0.00");
    } else {
        second = (suppliers ? QStringLiteral("Payouts and cash paid to suppliers are ") : QStringLiteral("Payouts are ")) +
                 amount +
                 QStringLiteral(" more than the cash taken: that part came out of the drawer's opening cash, so the "
                                "expected cash is 0.00");
    }
    return line + u'\n' + second;
}

// Safe to call at any time after construction, as it reads state and does not change the field's
// text, which would call it again through textChanged. It has three views: loading, a past day,
// and the counting form; the first two return early.
void CountedCashPanel::render() {
    const QString countTitle = L::tr(QStringLiteral("Count the cash in the drawer"), QStringLiteral("عُدّ النقدية في الدرج"));
    heading_->setText(heading());
    // The days are compared for being different, not for order, so any shift outside the Main's
    // current business day takes the read-only view.
    const bool past = status_ && status_->today != shift_.businessDay();
    loading_->setVisible(!status_);
    pastSaved_->setVisible(false);
    pastReason_->setVisible(past);
    pastNote_->setVisible(past);
    counting_->setVisible(status_ && !past);
    if (!status_) {
        title_->setText(countTitle);
        return;
    }
    if (past) {
        title_->setText(L::tr(QStringLiteral("Counted cash"), QStringLiteral("النقدية المعدودة")));
        // Without a saved count the past view has just its reason and note.
        if (saved_) {
            showChip(pastSaved_, countWords(*saved_, true),
                     saved_->shortOrOver() == ReportAmount::zero() ? TvTone::ok : TvTone::warn);
        }
        pastReason_->setText(reasonText(QString::fromUtf8(kPastBusinessDay)));
        pastNote_->setText(L::tr(QStringLiteral("The count of a past business day is read only."),
                                 QStringLiteral("عدّ يوم عمل سابق للقراءة فقط.")));
        return;
    }

    title_->setText(countTitle);
    const CountedCashStatus& status = *status_;
    // The field opens when the status was read online and no reason stands against counting. The
    // chips, the placeholder and the button below all follow from this and from the typed amount.
    const std::optional<std::string> reason = countingReason(shift_, status);
    const bool open = status.online && !reason;
    const std::optional<ReportAmount> typed = counted();

    cashLabel_->setText(L::tr(QStringLiteral("Counted cash (EGP)"), QStringLiteral("النقدية المعدودة (ج.م)")));
    // Locked during a save, so the text on screen remains the text that was sent.
    cash_->setEnabled(open && !saving_);
    const QString typeCounted = L::tr(QStringLiteral("Type the counted cash, like 15,870.00"),
                                      QStringLiteral("اكتب النقدية المعدودة، مثل 15,870.00"));
    cash_->setPlaceholderText(open ? typeCounted : QString());

    // Hidden first, then shown for one case at most. An empty field or a blocked shift leaves it
    // hidden. With 380.00 expected and 360.00 typed the gap is −20.00, and the chip reads "Short
    // EGP 20.00" in the warning tone.
    chip_->hide();
    if (!status.online) {
        showChip(chip_, L::tr(QStringLiteral("Offline · counted cash needs the internet"),
                              QStringLiteral("غير متصل · العدّ النقدي يحتاج إلى الإنترنت")),
                 TvTone::warn);
    } else if (open && typed) {
        const ReportAmount gap = *typed - shift_.expectedCash();
        showChip(chip_, difference(gap), gap == ReportAmount::zero() ? TvTone::ok : TvTone::warn);
    } else if (open && !isBlankText(cash_->text())) {
        // Save stays off for a text that is no amount: the words say why, beside the field.
        showChip(chip_, typeCounted, TvTone::error);
    }

    reason_->hide();
    if (reason) {
        showChip(reason_, reasonText(q(*reason)), *reason == kRefundsAboveCash ? TvTone::error : TvTone::warn);
    }
    overlap_->hide();
    // An overlap is a warning beside an open field; it does not hold back the save.
    if (open && status.overlaps) {
        showChip(overlap_,
                 L::tr(QStringLiteral("These times overlap a count already saved today; a short or over may be counted twice"),
                       QStringLiteral("هذه الأوقات تتداخل مع عدّ محفوظ اليوم؛ قد يُحسب العجز أو الزيادة مرتين")),
                 TvTone::warn);
    }

    state_->hide();
    // A failed last save comes before the saved count and stays until the next save or another
    // shift, even when a sync re-reads the status. Saved and Unconfirmed results fall through to
    // the count's own state, which a later read can move from waiting to synced.
    if (result_ && std::holds_alternative<CountSaveResult::Offline>(result_->value)) {
        showChip(state_, L::tr(QStringLiteral("Offline · counted cash needs the internet. Nothing was saved."),
                               QStringLiteral("غير متصل · العدّ النقدي يحتاج إلى الإنترنت. لم يُحفظ شيء.")),
                 TvTone::warn);
    } else if (const auto* refused = result_ ? std::get_if<CountSaveResult::NotAllowed>(&result_->value) : nullptr) {
        showChip(state_, reasonText(q(refused->reason)), TvTone::error);
    } else if (saved_) {
        switch (saved_->state) {
        case CountState::refused:
            showChip(state_, reasonText(QString::fromUtf8(kCountRejected)), TvTone::error);
            break;
        case CountState::waiting:
            showChip(state_, L::tr(QStringLiteral("Saved but not synced yet · it is sent at the next sync"),
                                   QStringLiteral("حُفظ ولم تتم مزامنته بعد · يُرسل في المزامنة التالية")),
                     TvTone::warn);
            break;
        case CountState::synced:
            showChip(state_, L::tr(QStringLiteral("Saved · "), QStringLiteral("حُفظ · ")) + countWords(*saved_),
                     TvTone::ok);
            break;
        }
    }

    footnote_->setText(L::tr(
        QStringLiteral("The difference goes to the books as cash short or over. Closing a shift needs the internet."),
        QStringLiteral("الفرق يُقيَّد في الدفاتر عجزًا أو زيادة. تقفيل الوردية يحتاج إلى الإنترنت.")));
    saveButton_->setLabel(saving_ ? QString() : L::tr(QStringLiteral("Save and print"), QStringLiteral("احفظ واطبع")));
    saveButton_->setBusy(saving_);
    // An empty action is set whenever one condition fails, so a press cannot start a second save
    // or send a text that is no amount.
    if (open && !saving_ && typed) {
        saveButton_->setOnPressed([this] { return save(); });
    } else {
        saveButton_->setOnPressed({});
    }
}

void CountedCashPanel::resizeEvent(QResizeEvent* event) {
    ToveraPanel::resizeEvent(event);
    arrange();
}

void CountedCashPanel::arrange() {
    const bool wide = width() >= kWideFrom;
    // Relies on the order in which the constructor filled this row.
    QWidget* field = fieldRow_->itemAt(0)->widget();
    fieldRow_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    fieldRow_->setSpacing(wide ? 20 : 12);
    if (wide) {
        field->setFixedWidth(300);
        saveButton_->setFixedWidth(220);
    } else {
        // setFixedWidth() sets both the minimum and the maximum, so both have to be released when
        // the panel becomes narrow again.
        field->setMinimumWidth(0);
        field->setMaximumWidth(QWIDGETSIZE_MAX);
        saveButton_->setMinimumWidth(0);
        saveButton_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    auto* counting = static_cast<QVBoxLayout*>(counting_->layout());
    counting->setAlignment(saveButton_, wide ? Qt::AlignLeading : Qt::Alignment{});
}

// Takes counted minus expected. A negative gap is subtracted from zero, so −20.00 is written as
// "Short EGP 20.00" without a sign.
QString CountedCashPanel::difference(ReportAmount difference) {
    const ReportAmount zero = ReportAmount::zero();
    if (difference == zero) return L::tr(QStringLiteral("Exact"), QStringLiteral("مضبوط"));
    if (difference < zero) {
        const QString amount = amountText(zero - difference);
        return L::tr(QStringLiteral("Short EGP ") + amount, QStringLiteral("عجز ") + amount + QStringLiteral(" ج.م"));
    }
    const QString amount = amountText(difference);
    return L::tr(QStringLiteral("Over EGP ") + amount, QStringLiteral("زيادة ") + amount + QStringLiteral(" ج.م"));
}

QString CountedCashPanel::countWords(const SavedShiftCount& count, bool capital) {
    const ReportAmount zero = ReportAmount::zero();
    // The difference comes from the saved count itself, not from the shift's present expected
    // cash.
    const ReportAmount d = count.shortOrOver();
    QString word;
    if (d == zero) {
        word = L::tr(QStringLiteral("exact"), QStringLiteral("مضبوط"));
    } else if (d < zero) {
        word = L::tr(QStringLiteral("short "), QStringLiteral("عجز ")) + amountText(zero - d);
    } else {
        word = L::tr(QStringLiteral("over "), QStringLiteral("زيادة ")) + amountText(d);
    }
    // The capital letter matters in English alone; the Arabic word is the same either way.
    const QString counted = L::tr(capital ? QStringLiteral("Counted") : QStringLiteral("counted"), QStringLiteral("المعدود"));
    return counted + u' ' + amountText(count.counted) + QStringLiteral(" · ") + word;
}

QString CountedCashPanel::reasonText(const QString& english) {
    if (!L::isArabic()) return english;
    // Built at the first call in Arabic and kept. The match is on the whole English text, so
    // changing a reason's wording means using the same constant here.
    static const std::vector<std::pair<QString, QString>> words = {
        {QString::fromUtf8(kPastBusinessDay), QStringLiteral("يوم عمل سابق: تُكتب النقدية المعدودة في يومها")},
        {QString::fromUtf8(kCountRejected),
         QStringLiteral("لم يقبل الخادم هذا العدّ. يبقى على المحطة الرئيسية؛ اسأل دعم توفيرا.")},
        {QString::fromUtf8(kRefundsAboveCash), QStringLiteral("المردود النقدي أكبر من النقدية المحصلة")},
        {QString::fromUtf8(kShiftNotStarted), QStringLiteral("لم تبدأ هذه الوردية بعد. عُدّ الدرج عند انتهائها.")},
        {QString::fromUtf8(kServerCountsUnread),
         QStringLiteral("تعذر على المحطة الرئيسية قراءة العدّ المحفوظ على الخادم. تُحفظ النقدية المعدودة متصلًا فقط؛ "
                        "حاول مرة أخرى.")},
        {QString::fromUtf8(kSaveFailed), QStringLiteral("تعذر حفظ العدّ. حاول مرة أخرى.")},
    };
    for (const auto& [en, ar] : words) {
        if (en == english) return ar;
    }
    // Any English text without a row above gets these words, so a new reason needs its own row to
    // be shown correctly in Arabic.
    return QStringLiteral("تعذر حفظ العدّ: اكتب النقدية المعدودة، مثل 15,870.00");
}

}  // namespace tovera
