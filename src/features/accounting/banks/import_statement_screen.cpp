/*
 * Takes a draft bank statement from a chosen file to the start of matching. The screen reads the
 * statement, its saved columns and its bank account with readImport and builds an ImportBody on
 * them. The body holds the state; pick(), send() and clear() change it and then call refresh(),
 * which brings the shown parts in line, while start() leaves for the matching page. A file must be
 * picked before send(), and the statement must have lines and balance before start(). The three
 * submit buttons share one SubmitLock, owned by the screen so that it outlives a reload.
 */
#include "features/accounting/banks/import_statement_screen.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

#include "features/accounting/banks/banks_parts.h"
#include "features/accounting/banks/banks_words.h"
#include "features/accounting/banks/cloud_banks_api.h"
#include "features/accounting/banks/statement_headers.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/loaded.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/common/submit_lock.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/held_slot.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "ui/widget_stacks.h"

namespace tovera::banks {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

QString text(const std::string& value) { return QString::fromStdString(value); }

QString statementWords() { return say(u"this statement", u"هذا الكشف"); }

// The last label is for "balance", but a role not listed above would get it too, so a new role
// needs its own line here.
QString columnLabel(const std::string& role) {
    if (role == "date") return say(u"Transaction date", u"تاريخ العملية");
    if (role == "valueDate") return say(u"Value date (optional)", u"تاريخ القيمة (اختياري)");
    if (role == "description") return say(u"Narrative", u"البيان");
    if (role == "reference") return say(u"Reference (optional)", u"المرجع (اختياري)");
    if (role == "debit") return say(u"Debit (money out)", u"مدين (أموال خارجة)");
    if (role == "credit") return say(u"Credit (money in)", u"دائن (أموال داخلة)");
    if (role == "amount") return say(u"Amount (+ in, − out)", u"المبلغ (+ داخل، − خارج)");
    return say(u"Balance (optional)", u"الرصيد (اختياري)");
}

// A field of the column form: its own width, or the page's on a phone.
QWidget* sized(QWidget* field, bool phone) {
    if (!phone) field->setMinimumWidth(200);
    return field;
}

QWidget* flowing(const std::vector<QWidget*>& fields, bool phone) {
    if (phone) return column(fields, 12);
    // Four fields a row, as wide as each allows.
    std::vector<QWidget*> rows;
    // Seven fields, as with debit and credit, make rows of 4 and 3; the signed layout's six make 4
    // and 2. The min keeps the last slice inside the vector: at 4 of 7 it ends at 7, not 8.
    for (std::size_t at = 0; at < fields.size(); at += 4) {
        std::vector<QWidget*> line(fields.begin() + static_cast<std::ptrdiff_t>(at),
                                   fields.begin() + static_cast<std::ptrdiff_t>(std::min(at + 4, fields.size())));
        QWidget* holder = row(line, 16, Qt::AlignTop);
        // The stretch takes the spare width, so the fields of a short row are not spread across
        // the page. The unchecked cast relies on row() giving its widget a box layout.
        static_cast<QBoxLayout*>(holder->layout())->addStretch(1);
        rows.push_back(holder);
    }
    return column(rows, 12);
}

QWidget* resultTile(const QString& label, std::int64_t value, const QString& basis, const QString& key, std::optional<TvTone> tone) {
    auto* tile = new KpiTile(QString::number(value), label, tone);
    tile->setValueKey(key);
    return column({tile, subLine(basis)}, 4);
}

}  // namespace

// Runs the three reads one after the other; a failure in one of them leaves the coroutine, so the
// caller never gets a half-filled ImportRead. The parameters are taken by value because they must
// last across the waits.
QCoro::Task<ImportRead> readImport(CloudBanksApi api, std::string statementId) {
    ImportRead read;
    QCoro::Task<Statement> reading = api.statement(statementId);
    read.statement = co_await std::move(reading);
    // The account is known only from the statement, so this read cannot go before the first.
    QCoro::Task<std::optional<ColumnMap>> mapping = api.columnMap(read.statement.accountId);
    read.map = co_await std::move(mapping);
    QCoro::Task<std::vector<MoneyPlace>> accounts = api.moneyAccounts();
    const std::vector<MoneyPlace> places = co_await std::move(accounts);
    const auto found = std::ranges::find(places, read.statement.accountId, &MoneyPlace::id);
    // An account missing from the list is no failure: bank stays empty and accountName() falls
    // back on the names in the statement.
    if (found != places.end()) read.bank = *found;
    co_return read;
}

// editMap_ and form_ are worked out from saved_, so saved_ has to be declared before them in the
// class: members are initialised in the order of declaration, not of this list. Without a saved
// map the body opens with the column form, otherwise with the one-line summary. The lock is only
// passed on to the buttons and is not owned here.
ImportBody::ImportBody(const AccountingScope& scope, AccountingLinks links, ImportRead read, SubmitLock* lock,
                       std::function<void()> reload, Retitle retitle, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), reload_(std::move(reload)), retitle_(std::move(retitle)),
      bank_(std::move(read.bank)), statement_(std::move(read.statement)), saved_(std::move(read.map)), editMap_(!saved_),
      form_(ImportForm::of(saved_)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("import-body"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(24);
    startedNote_ = noteLine(say(u"Matching has started: lines are no longer imported into this statement.",
                                u"بدأت المطابقة: لم تعد السطور تُستورد في هذا الكشف."),
                            QStringLiteral("import-started"));
    // Turns null when the body is destroyed, which a reload can bring about while a callback or a
    // wait is still pending.
    QPointer<ImportBody> self(this);
    pickButton_ = new TvButton(actionStyle(TvButtonKind::secondary), QString());
    pickButton_->setObjectName(QStringLiteral("import-pick"));
    connect(pickButton_, &QPushButton::clicked, this, [self] {
        if (self) static_cast<void>(self->pick());
    });
    // When the outcome of a change is not known, statement_ may no longer match what the service
    // holds. So the statement is read again through reload_ instead of redrawn from the old copy,
    // and the screen's builder then makes a new body.
    const auto unconfirmed = [self] {
        if (self) self->reload_();
    };
    // Clear, import and start are given the same lock, because all three change the same
    // statement.
    clearButton_ = new SubmitButton({.label = say(u"Clear the lines and import again", u"امسح السطور واستورد مجددًا"),
                                     .action = [this] { return clear(); },
                                     .list = statementWords(),
                                     .onUnconfirmed = unconfirmed,
                                     .kind = TvButtonKind::secondary,
                                     .key = QStringLiteral("import-clear"),
                                     .lock = lock});
    QWidget* files = row({pickButton_, clearButton_}, 12, Qt::AlignTop);
    static_cast<QBoxLayout*>(files->layout())->addStretch(1);
    // The slots hold the parts that are replaced while the body lives; the other widgets are made
    // once and only updated by refresh().
    columnSlot_ = new HeldSlot;
    resultSlot_ = new HeldSlot;
    balanceSlot_ = new HeldSlot;
    sendButton_ = new SubmitButton({.label = say(u"Import the file", u"استيراد الملف"),
                                    .action = [this] { return send(); },
                                    .list = statementWords(),
                                    .onUnconfirmed = unconfirmed,
                                    .key = QStringLiteral("import-send"),
                                    .lock = lock});
    startButton_ = new SubmitButton({.label = say(u"Start matching", u"ابدأ المطابقة"),
                                     .action = [this] { return start(); },
                                     .list = statementWords(),
                                     .onUnconfirmed = unconfirmed,
                                     .kind = TvButtonKind::approve,
                                     .key = QStringLiteral("import-start"),
                                     .lock = lock});
    openButton_ = new TvButton(actionStyle(TvButtonKind::primary), say(u"Open matching", u"افتح المطابقة"));
    openButton_->setObjectName(QStringLiteral("import-open"));
    connect(openButton_, &QPushButton::clicked, this, [self] {
        if (self) self->links_.navigate(QStringLiteral("/accounting/banks/statements/") + text(self->statement_.id));
    });
    startWhy_ = noteLine(QString(), QStringLiteral("import-start-why"));
    refusalLine_ = errorLine(QString(), QStringLiteral("import-refusal"));
    QWidget* actions = row({sendButton_, startButton_, openButton_}, 12, Qt::AlignTop);
    static_cast<QBoxLayout*>(actions->layout())->addStretch(1);
    // The order of this list is the order down the page. The casts give the elements one common
    // type, without which the braced list would not compile.
    for (QWidget* part : {static_cast<QWidget*>(startedNote_), files, static_cast<QWidget*>(columnSlot_), static_cast<QWidget*>(resultSlot_),
                          static_cast<QWidget*>(balanceSlot_), actions, static_cast<QWidget*>(startWhy_), static_cast<QWidget*>(refusalLine_)}) {
        layout_->addWidget(part);
    }
    // redrawColumns() goes first: it sets the pointers to the column inputs and the hint that
    // refresh() then updates.
    redrawColumns();
    refresh();
}

// Gates choosing, sending and clearing. The permission is asked for on each call, not remembered.
bool ImportBody::possible() const { return statement_.draft() && scope_.workspace().can("post"); }

QString ImportBody::accountName() const {
    if (bank_) return placeName(*bank_);
    const bool arabic = ToveraLanguage::isArabic();
    return text(arabic ? statement_.accountNameAr : statement_.accountName);
}

// An empty list means that no names can be offered, either because no file is chosen or because it
// is a spreadsheet; columnInputs() then shows text fields in place of pickers. For a CSV the names
// depend on the rows typed above the data.
QStringList ImportBody::headerNames() const {
    if (!file_ || file_->spreadsheet()) return {};
    return csvHeaders(file_->bytes, form_.rowsForNames());
}

void ImportBody::redrawColumns() {
    // Both point into the panel about to be replaced. They are cleared first because columnPanel()
    // sets them only for the open form; with the saved line shown they must stay null, which is
    // how refresh() knows to skip them.
    inputsSlot_ = nullptr;
    mapProblem_ = nullptr;
    columnSlot_->hold(columnPanel());
}

QWidget* ImportBody::columnPanel() {
    const QString name = accountName();
    const QString subtitle = saved_ ? say(u"Saved for %1", u"محفوظ لـ%1").arg(name)
                                    : say(u"First import of %1: saved for next time", u"أول استيراد لـ%1: يُحفظ للمرة القادمة").arg(name);
    const bool phone = phoneLayout(this);
    std::vector<QWidget*> parts;
    // The summary needs both a saved map and no wish to change it. "Change" only flips editMap_,
    // and from then on send() passes the form's map along.
    if (saved_ && !editMap_) {
        auto* change = new TvButton(actionStyle(TvButtonKind::secondary), say(u"Change", u"تغيير"));
        change->setObjectName(QStringLiteral("map-change"));
        connect(change, &QPushButton::clicked, this, [this] {
            editMap_ = true;
            redrawColumns();
            refresh();
        });
        parts.push_back(noteLine(savedMapLine(*saved_), QStringLiteral("map-saved")));
        parts.push_back(change);
    } else {
        std::vector<QWidget*> chips;
        for (const bool choice : {false, true}) {
            chips.push_back(toggleButton(form_.signedAmount == choice, QStringLiteral("map-signed-") + (choice ? "true" : "false"),
                                         choice ? say(u"One signed amount column", u"عمود مبلغ واحد بإشارة")
                                                : say(u"Debit and credit columns", u"عمودا مدين ودائن"),
                                         [this, choice] {
                                             // The two layouts ask for different columns, so the
                                             // whole panel is built again. Names typed for the
                                             // layout left behind stay in form_ and come back on
                                             // switching again.
                                             form_.signedAmount = choice;
                                             redrawColumns();
                                             refresh();
                                         },
                                         200));
        }
        QWidget* chipRow = row(chips, 12, Qt::AlignTop);
        static_cast<QBoxLayout*>(chipRow->layout())->addStretch(1);
        parts.push_back(chipRow);
        inputsSlot_ = new HeldSlot;
        // Has to be set before columnInputs(), which reads it to choose between pickers and text
        // fields; refresh() later compares against it.
        shownNames_ = headerNames();
        inputsSlot_->hold(columnInputs());
        parts.push_back(inputsSlot_);
        PickField<QString>::Choices formats;
        for (const QString& format : dateFormats()) formats.emplace_back(format, format);
        auto* format = new PickField<QString>(form_.dateFormat, std::move(formats),
                                              [this](const QString& picked) { form_.dateFormat = picked; refresh(); },
                                              QStringLiteral("map-date-format"));
        auto* decimal = new PickField<QString>(form_.decimal,
                                               {{QStringLiteral("."), say(u"Point (1,240.50)", u"نقطة (1,240.50)")},
                                                {QStringLiteral(","), say(u"Comma (1.240,50)", u"فاصلة (1.240,50)")}},
                                               [this](const QString& picked) { form_.decimal = picked; refresh(); },
                                               QStringLiteral("map-decimal"));
        decimal->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        QLineEdit* rows = textField(QStringLiteral("map-header-rows"), form_.headerRows, {}, 3);
        // This is only a hint for on-screen keyboards; other characters can still arrive and are
        // turned down by ImportForm.
        rows->setInputMethodHints(Qt::ImhDigitsOnly);
        // Another row count can give other header names, and refresh() then swaps the column
        // inputs. This field lies outside inputsSlot_, so it is not replaced while being typed in.
        connect(rows, &QLineEdit::textChanged, this, [this](const QString& typed) {
            form_.headerRows = typed;
            refresh();
        });
        parts.push_back(flowing({sized(labeledField(say(u"Date format", u"صيغة التاريخ"), format), phone),
                                 sized(labeledField(say(u"Decimal mark", u"العلامة العشرية"), decimal), phone),
                                 sized(labeledField(say(u"Rows above the data", u"الصفوف فوق البيانات"), rows), phone)},
                                phone));
        // No refresh() here, since nothing on the page depends on the tick; send() reads save_
        // when it runs.
        parts.push_back(tickTile(QStringLiteral("map-save"), [this](bool ticked) { save_ = ticked; },
                                 say(u"Save these columns for %1", u"احفظ هذه الأعمدة لـ%1").arg(name), save_));
        mapProblem_ = noteLine(form_.problem(), QStringLiteral("map-problem"));
        parts.push_back(mapProblem_);
        if (bank_ && bank_->bankDayCutoff) {
            // Keeps the hours and minutes: "14:30:00" becomes "14:30".
            const QString cutoff = text(bank_->bankDayCutoff->substr(0, 5));
            parts.push_back(noteLine(say(u"Deposits after %1 count the next day (the bank account's setting).",
                                         u"الإيداعات بعد %1 تُحسب في اليوم التالي (إعداد الحساب البنكي).")
                                         .arg(cutoff),
                                     QStringLiteral("map-cutoff")));
        }
    }
    return new TitledPanel({.title = say(u"Match the file's columns", u"طابِق أعمدة الملف"), .subtitle = subtitle,
                            .child = column(parts, 12), .phone = phone});
}

QWidget* ImportBody::columnInputs() {
    const bool phone = phoneLayout(this);
    // The order here is the order on the page. Roles of the layout not chosen get no field, though
    // their texts stay in form_.
    std::vector<std::string> roles{"date", "valueDate", "description", "reference"};
    if (form_.signedAmount) roles.push_back("amount");
    else roles.insert(roles.end(), {"debit", "credit"});
    roles.push_back("balance");
    std::vector<QWidget*> fields;
    for (const std::string& role : roles) {
        const QString key = QStringLiteral("map-") + text(role);
        // The callbacks below write through this reference after the method has returned. That
        // holds because form_ is a member of the body and its texts sit in a fixed array; in a
        // container that can grow, the reference could be left dangling.
        QString& value = form_.col(role.c_str());
        QWidget* input = nullptr;
        if (!shownNames_.isEmpty()) {
            // The empty value stands first so that a column can be given up again. map() reads it
            // as not given: fine for the value date, but for the date it leaves no map and the
            // import button is disabled.
            PickField<QString>::Choices choices{{QString(), say(u"Not in the file", u"غير موجود في الملف")}};
            for (const QString& header : shownNames_) choices.emplace_back(header, header);
            input = new PickField<QString>(value, std::move(choices), [this, &value](const QString& picked) {
                value = picked;
                refresh();
            }, key);
        } else {
            QLineEdit* typed = textField(key, value, say(u"Column name or letter", u"اسم العمود أو حرفه"), 100);
            // Typing here does not change the header names, so the refresh() it calls leaves this
            // field in place and the cursor with it.
            connect(typed, &QLineEdit::textChanged, this, [this, &value](const QString& now) {
                value = now;
                refresh();
            });
            input = typed;
        }
        fields.push_back(sized(labeledField(columnLabel(role), input), phone));
    }
    return flowing(fields, phone);
}

QWidget* ImportBody::resultPart() const {
    // Until an import has succeeded, and again after another file is picked or the lines are
    // cleared, there is no result to show.
    if (!result_) return nullptr;
    const bool phone = phoneLayout(this);
    // The counts are the service's own and are not added up here. Only the problem tile changes
    // tone, and only from one bad row on, so a clean import shows no error colour.
    std::vector<QWidget*> tiles{
        resultTile(say(u"Rows imported", u"صفوف مستوردة"), result_->inserted,
                   say(u"of %1 rows read from the file", u"من %1 صفًا قُرئت من الملف").arg(result_->fileRows), QStringLiteral("import-inserted"),
                   std::nullopt),
        resultTile(say(u"Rows with a problem", u"صفوف بها مشكلة"), result_->badRowCount,
                   say(u"left out; the good rows are not held back", u"مستبعدة؛ الصفوف السليمة لا تتأخر"), QStringLiteral("import-bad"),
                   result_->badRowCount >= 1 ? std::optional(TvTone::error) : std::nullopt),
        resultTile(say(u"Already imported, skipped", u"مستوردة من قبل، تُركت"), result_->duplicates,
                   say(u"same date, amount, reference and balance", u"نفس التاريخ والمبلغ والمرجع والرصيد"), QStringLiteral("import-repeats"),
                   std::nullopt)};
    std::vector<QWidget*> parts;
    if (phone) {
        parts.push_back(column(tiles, 12));
    } else {
        QWidget* line = row(tiles, 20, Qt::AlignTop);
        // The 3 is the number of tiles above; equal stretch gives them equal widths whatever their
        // texts. Another tile needs a higher bound.
        for (int at = 0; at < 3; ++at) static_cast<QBoxLayout*>(line->layout())->setStretch(at, 1);
        parts.push_back(line);
    }
    // The list follows badRows, while the tile above follows badRowCount; the two are separate
    // values of the result.
    if (!result_->badRows.empty()) {
        std::vector<QWidget*> cards;
        std::vector<TvTableRow> rows;
        for (const BadRow& bad : result_->badRows) {
            QStringList raw;
            for (const std::string& cell : bad.raw) raw << text(cell);
            // The row number names the entry in both layouts, so a bad row can be found by the
            // same key on a phone and in the table.
            const QString key = QStringLiteral("bad-row-") + QString::number(bad.rowNo);
            if (phone) {
                QWidget* card = twoLines(say(u"Row %1: %2", u"الصف %1: %2").arg(QString::number(bad.rowNo), text(bad.reason)),
                                         raw.join(QStringLiteral(" · ")));
                card->setObjectName(key);
                cards.push_back(card);
            } else {
                auto* cells = new TextView(raw.join(QStringLiteral(" · ")), {.size = 14});
                // The raw cells of a bad row can be long; the limit keeps one of them from pushing
                // the rest of the table down.
                cells->setMaxLines(2);
                rows.push_back({.key = key, .cells = {new TextView(QString::number(bad.rowNo), {.size = 14}), cells,
                                                      new TextView(text(bad.reason), {.size = 14})}});
            }
        }
        // The loop above filled only one of the two vectors, the one for this layout.
        QWidget* list = phone ? column(cards, 12)
                              : new TvTable({{say(u"Row", u"الصف"), 60}, {say(u"What the file has", u"ما في الملف"), 520},
                                             {say(u"Problem", u"المشكلة"), 420}},
                                            std::move(rows));
        parts.push_back(new TitledPanel({.title = say(u"Rows with a problem", u"صفوف بها مشكلة"),
                                         .subtitle = say(u"Fix them in the file and import again, or leave them out; the good rows are kept",
                                                         u"صحّحها في الملف واستورد مجددًا، أو اتركها؛ الصفوف السليمة محفوظة"),
                                         .child = list, .phone = phone}));
    }
    return column(parts, 20);
}

QWidget* ImportBody::balancePanel() const {
    auto* chip = new StatusChip(balanceText(scope_, statement_), statement_.balanced ? TvTone::ok : TvTone::warn, true);
    chip->setLabelKey(QStringLiteral("import-balance"));
    std::vector<QWidget*> parts{chip};
    // Without lines the note is left out: nothing can be missing from a file that was not imported
    // yet, and startWhy_ already asks for the import.
    if (!statement_.balanced && statement_.lineCount > 0) {
        parts.push_back(noteLine(say(u"A line may be missing from the file, or a balance typed wrong: check the paper, change the balances on Banks and cash, or clear and import again.",
                                     u"قد يكون سطر ناقصًا من الملف أو رصيد مكتوبًا خطأً: راجع الورق، أو امسح واستورد مجددًا."),
                                 QStringLiteral("import-balance-note")));
    }
    QWidget* chipLine = row({parts.front()}, 0, Qt::AlignTop);
    static_cast<QBoxLayout*>(chipLine->layout())->addStretch(1);
    // The chip now sits in a row of its own with a stretch beside it. That row has to take its
    // place in the list, or the column below would lay out the bare chip again.
    parts.front() = chipLine;
    return new TitledPanel({.title = say(u"Balance check", u"فحص الرصيد"),
                            .subtitle = say(u"Opening + lines must equal closing before matching starts",
                                            u"يجب أن يساوي الافتتاحي + السطور الختامي قبل بدء المطابقة"),
                            .child = column(parts, 12), .phone = phoneLayout(this)});
}

// Brings the page in line with the state, and is to be called after every change to it. The result
// and balance panels are rebuilt each time, but the column inputs only when the header names
// differ: this runs on each keystroke, and replacing a field then would take it away from under
// the typing.
void ImportBody::refresh() {
    const bool open = possible();
    const bool draft = statement_.draft();
    startedNote_->setVisible(!draft);
    pickButton_->setText(file_ ? say(u"Choose another file", u"اختر ملفًا آخر")
                               : say(u"Choose the statement file (CSV or Excel)", u"اختر ملف الكشف (CSV أو Excel)"));
    pickButton_->setEnabled(open);
    clearButton_->setVisible(open && statement_.lineCount > 0);
    if (inputsSlot_ != nullptr) {
        // Choosing a CSV with the headers Date and Amount turns empty names into two, so the text
        // fields give way to pickers; choosing a spreadsheet afterwards brings the text fields
        // back. What was typed is kept in form_ either way.
        if (const QStringList names = headerNames(); names != shownNames_) {
            shownNames_ = names;
            inputsSlot_->hold(columnInputs());
        }
    }
    const std::optional<ColumnMap> map = form_.map();
    if (mapProblem_ != nullptr) {
        mapProblem_->setText(form_.problem());
        mapProblem_->setVisible(!map);
    }
    sendButton_->setVisible(open);
    // With the saved columns in use the form is not checked, because send() then passes no map;
    // once the form is open it has to yield a complete one.
    sendButton_->button()->setEnabled(file_.has_value() && (!editMap_ || map.has_value()));
    startButton_->setVisible(draft);
    // The button is visible on a draft even without the permission, so "post" is asked for again
    // here. The line count matters on its own: a statement with equal opening and closing can
    // balance with no lines at all.
    startButton_->button()->setEnabled(statement_.balanced && statement_.lineCount > 0 && scope_.workspace().can("post"));
    openButton_->setVisible(!draft);
    // The opposite of the two statement conditions for starting, so the reason is shown while one
    // of them fails. A missing permission is not explained by this line.
    const bool waiting = draft && (!statement_.balanced || statement_.lineCount == 0);
    startWhy_->setText(statement_.lineCount > 0 ? say(u"Matching starts once opening + lines = closing.", u"تبدأ المطابقة عندما يساوي الافتتاحي + السطور الختامي.")
                                                : say(u"Import the file first.", u"استورد الملف أولًا."));
    startWhy_->setVisible(waiting);
    refusalLine_->setText(refusal_.value_or(QString()));
    refusalLine_->setVisible(refusal_.has_value());
    resultSlot_->hold(resultPart());
    balanceSlot_->hold(balancePanel());
    QStringList subtitle;
    if (file_) subtitle << file_->name;
    subtitle << say(u"Statement %1", u"كشف %1").arg(dayRange(text(statement_.startsOn), text(statement_.endsOn)));
    if (statement_.gapFrom) {
        // A gap without an end counts as a single day, with the start used for both ends of the
        // range.
        const QString gapTo = text(statement_.gapTo.value_or(*statement_.gapFrom));
        subtitle << say(u"no statement covers %1", u"لا يغطي أي كشف %1").arg(dayRange(text(*statement_.gapFrom), gapTo));
    }
    // The callback may be empty, and calling an empty std::function throws.
    if (retitle_) {
        retitle_(say(u"Import %1 statement", u"استيراد كشف %1").arg(accountName()), subtitle.join(QStringLiteral(" · ")));
    }
}

// File and form are left as they are, so the user can correct a column and send again without
// picking the file anew.
void ImportBody::refused(const AccountingFailure& failure) {
    refusal_ = refusalWords(scope_, failure, QString());
    refresh();
}

QCoro::Task<void> ImportBody::pick() {
    QPointer<ImportBody> self(this);
    QCoro::Task<PickedStatement> picking = pickStatementFile(scope_.workspace().device().files);
    PickedStatement picked = co_await std::move(picking);
    // Neither a file nor a refusal means that the user picked nothing: the earlier file, result
    // and refusal then stay as they were.
    if (!self || (!picked.file && !picked.refusal)) co_return;
    // The old counts belong to the file before this one and would be read as the new one's.
    result_.reset();
    refusal_ = std::move(picked.refusal);
    // A refused file leaves none chosen, never the one before it.
    file_ = std::move(picked.file);
    refresh();
}

QCoro::Task<void> ImportBody::send() {
    if (!file_) co_return;
    QPointer<ImportBody> self(this);
    // Passed only while the form is open. With the saved columns in use no map is sent, and the
    // call relies on the one the service gave for this account.
    const std::optional<ColumnMap> map = editMap_ ? form_.map() : std::nullopt;
    // Copied before the wait, as the tick can be changed while the file is on its way; the code
    // after the answer must go by what was sent.
    const bool save = save_;
    const CloudBanksApi api = banksApiOf(scope_);
    try {
        QCoro::Task<ImportResult> sending =
            api.import(statement_.id, file_->bytes.toStdString(), file_->name.toStdString(), map, save);
        ImportResult done = co_await std::move(sending);
        if (!self) co_return;
        // The statement is copied out before done is moved into result_; in the reverse order it
        // would be taken from a moved-from object.
        statement_ = done.statement;
        result_ = std::move(done);
        refusal_.reset();
        // Both are needed: a tick without a map has nothing new to keep, and an unsaved map leaves
        // the form open for the next file. The panel is redrawn before refresh() because it now
        // shows the summary, without inputs or hint.
        if (save && map) {
            saved_ = map;
            editMap_ = false;
            redrawColumns();
        }
        refresh();
    } catch (const AccountingFailure& failure) {
        // Only a refusal is shown in the body. Other kinds go on to the submit button that runs
        // this action, which has onUnconfirmed for an outcome nobody knows.
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
        if (self) refused(failure);
    }
}

// Has no catch of its own, so a failure goes to the submit button as it is. The chosen file is
// kept, which allows it to be sent again right after.
QCoro::Task<void> ImportBody::clear() {
    QPointer<ImportBody> self(this);
    // The lines go for good: the user says so first.
    QCoro::Task<bool> asking = showTvConfirm(
        this, {.title = say(u"Clear the lines and import again", u"امسح السطور واستورد مجددًا"),
               .message = say(u"Every line imported into this statement is deleted. The file can then be imported again.",
                              u"تُحذف كل السطور المستوردة في هذا الكشف. يمكن بعدها استيراد الملف مجددًا."),
               .confirmLabel = say(u"Clear the lines", u"امسح السطور"),
               .confirmKey = QStringLiteral("import-clear-confirm"),
               .cancelKey = QStringLiteral("import-clear-cancel"),
               .confirmStyle = actionStyle(TvButtonKind::delete_),
               .key = QStringLiteral("import-clear-dialog")});
    const bool confirmed = co_await std::move(asking);
    // The body can be gone by the time the question is answered, so self is tested before scope_
    // and statement_ are touched.
    if (!confirmed || !self) co_return;
    const CloudBanksApi api = banksApiOf(scope_);
    QCoro::Task<Statement> clearing = api.clearLines(statement_.id);
    Statement cleared = co_await std::move(clearing);
    if (!self) co_return;
    // The answer replaces the statement as a whole, so line count and balance change together, and
    // the old import's counts go with the lines they described.
    statement_ = std::move(cleared);
    result_.reset();
    refresh();
}

// On success the body is not refreshed: the statement in the answer is dropped, and the matching
// page is opened in its place. A refusal keeps the user here with the reason shown.
QCoro::Task<void> ImportBody::start() {
    QPointer<ImportBody> self(this);
    const CloudBanksApi api = banksApiOf(scope_);
    try {
        QCoro::Task<Statement> starting = api.start(statement_.id);
        co_await std::move(starting);
        if (self) links_.navigate(QStringLiteral("/accounting/banks/statements/") + text(statement_.id));
    } catch (const AccountingFailure& failure) {
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
        if (self) refused(failure);
    }
}

namespace {

// Only a read that starts after a change was lost can tell what the service made of it.
QCoro::Task<ImportRead> readSettling(CloudBanksApi api, std::string statementId, QPointer<SubmitLock> lock) {
    // Noted before the read begins. A change lost while the read is under way finds this false, so
    // the lock stays lost until a later read.
    const bool settles = lock && lock->lost();
    QCoro::Task<ImportRead> reading = readImport(std::move(api), std::move(statementId));
    ImportRead read = co_await std::move(reading);
    // Reached only when the read succeeded: a failed one throws above and settles nothing. The
    // lock is tested again because the screen that owns it may have been closed during the wait.
    if (settles && lock) lock->settle();
    co_return read;
}

}  // namespace

ImportStatementScreen::ImportStatementScreen(const AccountingScope& scope, AccountingLinks links, std::string statementId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("import-statement-screen"));
    // The title names the bank account once it is read.
    auto shown = std::make_shared<QPointer<AccountingPage>>();
    // The api, the id and the lock are copied into the callbacks, since a reload runs them long
    // after this constructor has returned.
    const CloudBanksApi api = banksApiOf(scope);
    // A child of the screen, not of the body: each reload makes a new ImportBody, and a lost
    // change must still be known to the read that follows it.
    const QPointer<SubmitLock> lock(new SubmitLock(this));
    auto* body = accounting::loaded<ImportRead>(
        [api, statementId, lock] { return readSettling(api, statementId, lock); },
        [scope, links, shown, lock](const ImportRead& read, accounting::LoadedBody::Reload reload) -> QWidget* {
            // Every load builds a new body from what was read, so a file, form or result held by
            // the one before is not carried over.
            return new ImportBody(scope, links, read, lock, [reload] { static_cast<void>(reload()); },
                                  [shown](const QString& title, const QString& subtitle) {
                                      // The body is set up before the page that holds it, so the
                                      // page reaches this callback through a shared pointer filled
                                      // in afterwards. A title that arrives before that, or after
                                      // the page is gone, is dropped.
                                      if (!*shown) return;
                                      (*shown)->setTitle(title);
                                      (*shown)->setSubtitle(subtitle);
                                  });
        });
    auto* page = new AccountingPage(scope, {.title = say(u"Import statement", u"استيراد كشف"),
                                            .permissions = {"post"},
                                            .titleKey = QStringLiteral("import-title"),
                                            .children = {body}});
    *shown = page;
    holdPage(this, page);
}

}  // namespace tovera::banks
