/*
 * Builds the panel where an operator types a stock count line by line and sends it to Main. The
 * controller's snapshot is the source of truth: each changed signal runs refresh, which resets the
 * buttons and, once the lines are fetched, passes them through syncLines to the list model and the
 * block of the chosen line. What is typed, the entry ids and the lot allocations are held by the
 * panel, keyed by line id, so they outlast the block and the widgets that build makes again for a
 * new language or theme. Button actions pass through stepOf, which remembers the row pressed so
 * that placeNotices can show the notices there. Item names are read separately from local storage,
 * and their arrival runs refresh again.
 */
#include "features/main/count_editor_panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

#include "features/main/count_allocation_editor.h"
#include "features/main/count_entry_words.h"
#include "features/main/count_lines_list.h"
#include "features/main/count_numbers.h"
#include "features/main/main_auth_controller.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/joined_run.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/new_id.h"
#include "protocol/core/text.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr char kLogTag[] = "count_editor_panel";
// The lines list is as high as this many rows and scrolls past them.
constexpr int kLinesInView = 8;

// The language is chosen at the moment of the call and the result is a plain string, so a text
// already put in a widget does not follow a language change. That is why the constructor runs
// build again when the look changes.
QString words(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

// A missing member, a null and a number all give none, so callers need a single fallback. An empty
// string is still a value and comes back as one.
std::optional<std::string> textMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The first record of each id, keyed by the id in lower case (the ids are UUIDs).
std::unordered_map<std::string, Json> firstById(std::vector<Json> records) {
    std::unordered_map<std::string, Json> byId;
    for (Json& record : records) {
        if (const std::optional<std::string> id = textMember(record, "id")) {
            // try_emplace leaves an earlier record in place when the id comes twice, even if the
            // two differ in letter case. A record without a text id is dropped.
            byId.try_emplace(lowerAscii(*id), std::move(record));
        }
    }
    return byId;
}

// The pointer leads into the map and is good only while that map lives unchanged. The id is
// lowered here just as firstById lowers its keys, so "AB-1" finds a record stored under "ab-1".
const Json* foundById(const std::unordered_map<std::string, Json>& records, const std::string& id) {
    const auto found = records.find(lowerAscii(id));
    return found == records.end() ? nullptr : &found->second;
}

QLineEdit* decimalField(const QString& key) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Numbers keep their left-to-right order even when the rest of the page is laid out for
    // Arabic.
    field->setLayoutDirection(Qt::LeftToRight);
    return field;
}

// The pointer empties itself when the controller is destroyed, so a press that comes later does
// nothing instead of reaching a dead object.
BusyButton::Action guarded(QPointer<MainAuthController> controller,
                           std::function<QCoro::Task<void>(MainAuthController&)> step) {
    return [controller, step]() -> QCoro::Task<void> {
        if (controller) co_await step(*controller);
    };
}

// A place under a row of buttons for the page's notices of that row's step; empty, it is hidden and takes no room.
QWidget* noticePlace() {
    auto* place = new QWidget;
    // The layout installs itself on the widget given to it. placeNotices relies on each place
    // having a layout, since it adds the notices through target->layout().
    new QVBoxLayout(place);
    place->layout()->setContentsMargins(0, 0, 0, 0);
    place->hide();
    return place;
}

// Why the typed count does not read as a nonnegative number of at most six decimals and 20 digits; none when it reads.
std::exception_ptr countQuantityFailure(const QString& typed) {
    try {
        // A negative number can be read as a Quantity, so it is refused by a throw of its own. The
        // handler below catches it together with the unreadable texts, and callers get one kind of
        // failure that they can test or log.
        if (Quantity(typed.toStdString()).units() < 0) throw FormatException("Count quantity must be nonnegative");
        return nullptr;
    } catch (const FormatException&) {
        return std::current_exception();
    }
}

int uncountedLines(const StockCountReadback& count) {
    const std::vector<Json>& lines = count.lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const Json& line) {
        return memberIs(line, "line_status", "UNCOUNTED");
    }));
}

// Said before the count is sent: approving it leaves the lines not counted out, so their stock stays.
QString uncountedWords(int uncounted, int lines) {
    // One line needs its own sentence in both languages, and there %1 stands for the total.
    // Otherwise %1 is the uncounted number and %2 the total: 3 uncounted of 12 reads "3 of 12
    // lines are not counted yet".
    if (uncounted == 1) {
        return words(u"1 of %1 lines is not counted yet. A line not counted changes nothing: when the Count is "
                     u"applied, its stock stays as Main holds it. Count it first if its stock may differ.",
                     u"سطر واحد من %1 سطرًا لم يُجرد بعد. السطر غير المجرود لا يغيّر شيئًا: عند تطبيق الجرد يبقى "
                     u"مخزونه كما تحمله المحطة الرئيسية. اجرده أولًا إن كان مخزونه قد يختلف.")
            .arg(QString::number(lines));
    }
    return words(u"%1 of %2 lines are not counted yet. A line not counted changes nothing: when the Count is applied, "
                 u"its stock stays as Main holds it. Count those lines first if their stock may differ.",
                 u"%1 من %2 سطرًا لم تُجرد بعد. السطر غير المجرود لا يغيّر شيئًا: عند تطبيق الجرد يبقى مخزونه كما "
                 u"تحمله المحطة الرئيسية. اجرد هذه السطور أولًا إن كان مخزونها قد يختلف.")
        .arg(QString::number(uncounted), QString::number(lines));
}

}  // namespace

// The block of the chosen line: its title, fields, record button and warning.
// Made when the line is chosen and updated in place on every notification;
// what is typed goes back to the panel at once.
class CountEditorPanel::LineBlock final : public QWidget {
public:
    using Typed = std::function<void(const QString& quantity, const std::optional<QString>& price)>;

    // `price` is none for a count without prices.
    LineBlock(const std::string& lineId, const QString& quantity, const std::optional<QString>& price,
              CountAllocationState& allocations, Typed typed)
        : lineId_(lineId), typed_(std::move(typed)) {
        const QString id = QString::fromStdString(lineId);
        setObjectName(QStringLiteral("count-line-block-") + id);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(thinDivider(4));
        // The title stays empty until update is called. syncLines does that right after choose has
        // made the block.
        title_ = new TextView(QString(), TvTextStyle{15, QFont::Bold, &ToveraColors::text});
        layout->addWidget(title_);
        quantity_ = decimalField(QStringLiteral("count-quantity-") + id);
        quantity_->setText(quantity);
        layout->addWidget(labeledField(words(u"Counted quantity in base units (enter 0 if none)",
                                          u"الكمية المعدودة بالوحدة الأساسية (أدخل 0 إن لم يوجد)"),
                                       quantity_));
        check_ = new TextView(words(u"Enter a nonnegative quantity with up to six decimals",
                                    u"أدخل كمية غير سالبة بست خانات عشرية كحد أقصى"),
                              TvTextStyle{13, QFont::Normal, &ToveraColors::red});
        check_->setObjectName(QStringLiteral("count-quantity-check-") + id);
        // Its line is kept while it is hidden, so its showing never moves Record quantity under the pointer.
        keepRoomWhenHidden(check_);
        check_->hide();
        layout->addWidget(check_);
        // The presence of a price decides whether the field exists at all. An empty text still
        // makes the field, while none leaves price_ null for the life of the block.
        if (price) {
            price_ = decimalField(QStringLiteral("count-price-") + id);
            price_->setText(*price);
            layout->addWidget(labeledField(words(u"Box selling price", u"سعر بيع العلبة"), price_));
        }
        allocations_ = new CountAllocationEditor(allocations);
        layout->addWidget(allocations_);
        record_ = new BusyButton(words(u"Record quantity", u"تسجيل الكمية"), TvButtonKind::primary);
        record_->setButtonKey(QStringLiteral("count-record-") + id);
        // The refusal and the notices of the line's steps stand beside the button, so they are in view where the
        // press was.
        auto* recordRow = new QHBoxLayout;
        recordRow->setContentsMargins(0, 0, 0, 0);
        recordRow->setSpacing(12);
        recordRow->addWidget(record_, 0, Qt::AlignTop);
        auto* beside = new QWidget;
        auto* besideColumn = new QVBoxLayout(beside);
        besideColumn->setContentsMargins(0, 0, 0, 0);
        besideColumn->setSpacing(8);
        // The Main's words of a step come after any refusal of the typed entry: they stand first.
        notices_ = noticePlace();
        besideColumn->addWidget(notices_);
        refusal_ = new NoticeBanner(TvTone::error, QString());
        refusal_->setObjectName(QStringLiteral("count-entry-problem"));
        refusal_->hide();
        besideColumn->addWidget(refusal_);
        besideColumn->addStretch();
        recordRow->addWidget(beside, 1);
        layout->addLayout(recordRow);
        uncertain_ = noteText(words(u"This quantity is still saved. If the answer was lost, press Send again the "
                                 u"quantities not confirmed; if it was refused, start a corrected entry.",
                                 u"هذه الكمية ما زالت محفوظة. إذا فُقد الرد فاضغط «إعادة إرسال الكميات غير المؤكدة»؛ "
                                 u"وإذا رُفضت فابدأ إدخالًا مصححًا."),
                              QStringLiteral("count-uncertain-") + id);
        layout->addWidget(uncertain_);
        correct_ = new BusyButton(words(u"Start corrected entry", u"بدء إدخال مصحح"), TvButtonKind::secondary);
        correct_->setButtonKey(QStringLiteral("count-correct-") + id);
        TvButtonStyle outlined = tvButton(TvButtonKind::ghost);
        outlined.bordered = true;
        correct_->setButtonStyle(outlined);
        layout->addWidget(correct_, 0, Qt::AlignLeading);
        // Connected after the fields have received their kept texts, so filling them does not
        // report back to the panel as if someone had typed.
        connect(quantity_, &QLineEdit::textChanged, this, [this] { typedChanged(); });
        // Only typing shows the check: the quantity the count holds always reads.
        connect(quantity_, &QLineEdit::textEdited, this, [this] { checkQuantity(); });
        if (price_) connect(price_, &QLineEdit::textChanged, this, [this] { typedChanged(); });
    }

    // Tells the panel which line the block stands for. choose uses it to decide whether a new
    // block is needed, and record to ignore a press that belongs to another line.
    const std::string& lineId() const noexcept { return lineId_; }

    // `state` is the edit state of the line's entry, none when it has none.
    void update(const QString& title, bool editable, const std::optional<std::string>& state,
                BusyButton::Action record, BusyButton::Action correct) {
        title_->setText(title);
        quantity_->setReadOnly(!editable);
        quantity_->setEnabled(editable);
        if (price_) {
            price_->setReadOnly(!editable);
            price_->setEnabled(editable);
        }
        allocations_->setEditable(editable);
        // An entry without a state equals neither text, so it counts as not uncertain. While the
        // state is UNKNOWN or REJECTED, Record gets an empty action, because the entry id in use
        // already belongs to a quantity that was sent.
        const bool uncertain = state == "UNKNOWN" || state == "REJECTED";
        record_->setOnPressed(editable && !uncertain ? std::move(record) : BusyButton::Action{});
        uncertain_->setVisible(uncertain);
        // Starting again is offered for a refusal alone. For UNKNOWN the answer may merely be
        // lost, and the note above points to sending the same entry again.
        correct_->setVisible(state == "REJECTED");
        correct_->setOnPressed(editable ? std::move(correct) : BusyButton::Action{});
    }

    // Why the typed entry was refused before anything was sent; none takes the refusal away.
    void setRefused(const std::optional<QString>& why) {
        // The old words stay in the banner when the refusal is taken away. They are hidden with it
        // and replaced before it shows again.
        if (why) refusal_->setDetail(*why);
        refusal_->setVisible(why.has_value());
    }

    // Where the notices of the line's steps stand: beside Record quantity.
    QWidget* notices() const noexcept { return notices_; }

    QString quantity() const { return quantity_->text(); }
    std::optional<QString> price() const {
        // An empty field counts as no price here, so record sends the entry without one.
        // typedChanged keeps the difference, because the panel must still know that the line has a
        // price field.
        if (!price_ || price_->text().isEmpty()) return std::nullopt;
        return price_->text();
    }

private:
    void typedChanged() {
        // An existing but empty price field is reported as an empty text, not as none. If it were
        // none, the next block made for this line would come without its price field.
        typed_(quantity_->text(), price_ ? std::optional(price_->text()) : std::nullopt);
    }
    void checkQuantity() {
        const std::exception_ptr failure = countQuantityFailure(quantity_->text());
        // Written once each time the check appears, not at every key.
        if (failure && check_->isHidden()) logFailure(kLogTag, failure);
        check_->setVisible(failure != nullptr);
    }

    std::string lineId_;
    Typed typed_;
    TextView* title_;
    QLineEdit* quantity_;
    TextView* check_;
    // Null for a count without prices, so it is tested before each use.
    QLineEdit* price_ = nullptr;
    CountAllocationEditor* allocations_;
    BusyButton* record_;
    NoticeBanner* refusal_;
    TextView* uncertain_;
    BusyButton* correct_;
    QWidget* notices_;
};

CountEditorPanel::CountEditorPanel(MainAuthController& controller, std::string line, StepRow row, QWidget* parent)
    : ToveraPanel(nullptr, EdgeInsets::all(24), 12, parent),
      controller_(controller),
      linesModel_(new CountLinesModel(this)),
      chosen_(std::move(line)),
      stepRow_(row) {
    // The widgets must exist before the first refresh, which writes to them without checking. The
    // signal is connected in between, with the panel as context, so the connection ends with the
    // panel.
    build();
    connect(&controller_, &MainAuthController::changed, this, [this] { refresh(); });
    // A new language or theme builds the texts again; what was typed stays.
    onLookChanged(this, [this] {
        build();
        refresh();
    });
    refresh();
}

void CountEditorPanel::build() {
    // The block is made again for the chosen line with the words in force; the notices shown move to the new places.
    block_ = nullptr;
    // The notices are taken out of the old column before setChild replaces it. Changing the parent
    // also hides a widget, which is why placeNotices shows them again at the end of build.
    if (notices_) notices_->setParent(this);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new TextView(words(u"Count input and review", u"إدخال الجرد ومراجعته"),
                                   TvTextStyle{20, QFont::Bold, &ToveraColors::text}));
    layout->addWidget(noteText(words(u"Entries and imports prepare the Count. Stock does not change until the Count is "
                                  u"approved and applied on Main.",
                                  u"تجهز الإدخالات والاستيراد الجرد. لا يتغير المخزون حتى يُعتمد الجرد ويُطبق على المحطة "
                                  u"الرئيسية.")));
    read_ = new BusyButton(words(u"Show the items to count", u"عرض الأصناف المطلوب جردها"), TvButtonKind::secondary);
    read_->setButtonKey(QStringLiteral("count-detail-read"));
    recover_ = new BusyButton(words(u"Send again the quantities not confirmed", u"إعادة إرسال الكميات غير المؤكدة"),
                              TvButtonKind::secondary);
    recover_->setButtonKey(QStringLiteral("count-edit-recover"));
    auto* buttons = new QWidget;
    auto* row = new WrapLayout(buttons, 12);
    row->addWidget(read_);
    row->addWidget(recover_);
    layout->addWidget(buttons);
    linesNotices_ = noticePlace();
    layout->addWidget(linesNotices_);
    hint_ = noteText(words(u"Press Show the items to count, then type the quantity you count for each. Main does not "
                        u"show the expected stock or the difference while counting.",
                        u"اضغط «عرض الأصناف المطلوب جردها» ثم اكتب الكمية التي تعدها لكل صنف. لا تعرض المحطة "
                        u"الرئيسية المخزون المتوقع أو الفرق أثناء الجرد."),
                     QStringLiteral("count-lines-hint"));
    layout->addWidget(hint_);
    linesView_ = new QListView;
    linesView_->setObjectName(QStringLiteral("count-lines"));
    // The model is a child of the panel and not of the view, so its rows outlast a rebuild and
    // serve the new view.
    linesView_->setModel(linesModel_);
    // A view does not own its delegate. Making the view its parent ties the two lifetimes
    // together, so each rebuild brings a new pair.
    linesView_->setItemDelegate(new CountLineDelegate(linesView_));
    linesView_->setFrameShape(QFrame::NoFrame);
    linesView_->setSelectionMode(QAbstractItemView::SingleSelection);
    linesView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    linesView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    linesView_->setUniformItemSizes(true);
    linesView_->setAutoFillBackground(false);
    linesView_->viewport()->setAutoFillBackground(false);
    linesView_->hide();
    // A click or the arrow keys choose the line whose block shows below.
    connect(linesView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) choose(linesModel_->row(current.row()).lineId);
            });
    layout->addWidget(linesView_);
    auto* block = new QWidget;
    blockLayout_ = new QVBoxLayout(block);
    blockLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(block);
    layout->addWidget(noteText(words(u"Lot changes must add up to the counted difference. Recording and finishing do not "
                                  u"change stock; the Count still needs approval on the user account and applying on "
                                  u"Main.",
                                  u"يجب أن يساوي مجموع تغييرات الدفعات الفرق المعدود. التسجيل والإنهاء لا يغيّران "
                                  u"المخزون؛ ما زال الجرد يحتاج اعتمادًا على حساب المستخدم وتطبيقًا على المحطة "
                                  u"الرئيسية.")));
    sealHint_ = noteText(words(u"Finish counting opens once the items are shown. Press Show the items to count above.",
                            u"يتاح إنهاء الجرد بعد عرض الأصناف. اضغط «عرض الأصناف المطلوب جردها» بالأعلى."),
                         QStringLiteral("count-seal-hint"));
    layout->addWidget(sealHint_);
    uncounted_ = noteText(QString(), QStringLiteral("count-uncounted"));
    uncounted_->hide();
    layout->addWidget(uncounted_);
    seal_ = new BusyButton(words(u"Finish counting and send for approval", u"إنهاء الجرد وإرساله للاعتماد"),
                           TvButtonKind::primary);
    seal_->setButtonKey(QStringLiteral("count-seal"));
    layout->addWidget(seal_, 0, Qt::AlignLeading);
    sealNotices_ = noticePlace();
    layout->addWidget(sealNotices_);
    closing_ = noteText(words(u"Approval and applying the stock are separate steps.",
                           u"الاعتماد وتطبيق المخزون خطوتان منفصلتان."),
                        QStringLiteral("count-closing"));
    layout->addWidget(closing_);
    setChild(column);
    placeNotices();
}

// Together with scrollLinesTo this lets a caller carry the list's scroll position, in scroll bar
// units, from one panel to another.
int CountEditorPanel::linesScrolled() const { return linesView_->verticalScrollBar()->value(); }

void CountEditorPanel::scrollLinesTo(int scrolled) {
    QPointer<QListView> lines(linesView_);
    // A scroll bar clamps a value to its present range, and the range is not there until the list
    // has been laid out. Set at once on a new list, the position would fall back to 0, so it waits
    // for the next turn of the event loop.
    QTimer::singleShot(0, linesView_, [lines, scrolled] {
        if (lines) lines->verticalScrollBar()->setValue(scrolled);
    });
}

// The panel takes over the widget and disposes of the one it held. Null is accepted and clears the
// notices; placeNotices then hides their place.
void CountEditorPanel::holdNotices(QWidget* notices) {
    // Without this return, giving the same widget again would mark it for deletion while it is
    // still in use.
    if (notices == notices_) return;
    if (notices_) {
        notices_->hide();
        notices_->deleteLater();
    }
    notices_ = notices;
    placeNotices();
}

BusyButton::Action CountEditorPanel::stepOf(StepRow row, BusyButton::Action action) {
    // An empty action must stay empty. Wrapped, it would look like a real action, and a button
    // meant to have none would get one.
    if (!action) return {};
    QPointer<CountEditorPanel> self(this);
    return [self, row, action]() -> QCoro::Task<void> {
        // The row is stored and stepStarted is emitted before the action begins, so notices that
        // the step brings already find their row. The action runs even if the panel is gone by
        // then and has to guard itself.
        if (self) {
            self->stepRow_ = row;
            emit self->stepStarted();
        }
        QCoro::Task<void> running = action();
        co_await std::move(running);
    };
}

void CountEditorPanel::placeNotices() {
    QWidget* line = block_ ? block_->notices() : nullptr;
    // The target is null when the last step belonged to the line row and no block exists yet. In
    // that case the other places are hidden and the function returns; choose calls it again once
    // it has made a block.
    QWidget* target = stepRow_ == StepRow::lines ? linesNotices_ : stepRow_ == StepRow::seal ? sealNotices_ : line;
    for (QWidget* place : {linesNotices_, line, sealNotices_}) {
        if (place != nullptr && place != target) place->hide();
    }
    if (target == nullptr) return;
    // addWidget on the layout makes the place the parent of the notices and takes them out of
    // wherever they stood. A widget is hidden when its parent changes, hence the show that
    // follows.
    if (notices_ && notices_->parentWidget() != target) target->layout()->addWidget(notices_);
    if (notices_) notices_->show();
    target->setVisible(notices_ != nullptr);
}

// Typing, recording and sealing all depend on this: a free controller, an open runtime and a count
// still in DRAFT. It turns false while a step runs, so the fields lock during sending and open
// again with the next refresh.
bool CountEditorPanel::editable() const {
    const auto& snapshot = controller_.snapshot();
    return !controller_.busy() && controller_.runtime() && snapshot && snapshot->count &&
           snapshot->count->status() == "DRAFT";
}

void CountEditorPanel::refresh() {
    const auto& snapshot = controller_.snapshot();
    // Without a count the panel keeps showing what it last had. Nothing below can run without one.
    if (!snapshot || !snapshot->count) return;
    const StockCountReadback& count = *snapshot->count;
    // Reading and resending need just a free, running Main. Sealing below asks for more, a draft
    // whose lines have been fetched, so that a count cannot be closed from here before its items
    // were shown.
    const bool usable = controller_.runtime() && !controller_.busy();
    const bool draft = count.status() == "DRAFT";
    const bool fetched = count.hasLines();
    QPointer<MainAuthController> guard(&controller_);
    read_->setOnPressed(stepOf(StepRow::lines, usable ? guarded(guard, [](MainAuthController& c) { return c.readCount(); })
                                                      : BusyButton::Action{}));
    recover_->setOnPressed(stepOf(
        StepRow::lines,
        usable ? guarded(guard, [](MainAuthController& c) { return c.recoverCountEdits(); }) : BusyButton::Action{}));
    seal_->setOnPressed(stepOf(
        StepRow::seal,
        editable() && fetched ? guarded(guard, [](MainAuthController& c) { return c.sealCount(); }) : BusyButton::Action{}));
    hint_->setVisible(!fetched);
    sealHint_->setVisible(draft && !fetched);
    closing_->setVisible(!draft);
    // Zero also stands for "not known yet": before the lines are fetched there is nothing to
    // count, and after the draft stage the warning no longer applies.
    const int uncounted = draft && fetched ? uncountedLines(count) : 0;
    if (uncounted > 0) uncounted_->setText(uncountedWords(uncounted, static_cast<int>(count.lines().size())));
    uncounted_->setVisible(uncounted > 0);
    if (fetched) syncLines(count, editable());

    // The first display of a draft without its lines fetches them, once, after the frame.
    if (!firstReadAsked_ && draft && !fetched && usable) {
        // Set before the timer fires, so further changed signals do not queue a second read. It is
        // not set back here, so a failed read is not repeated by itself and the button remains the
        // way to ask again.
        firstReadAsked_ = true;
        QPointer<CountEditorPanel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->controller_.readCount();
        });
    }
}

std::pair<QString, std::optional<QString>>& CountEditorPanel::typed(const Json& line, bool initial) {
    const std::string lineId = textMember(line, "branch_batch_stock_id").value_or("");
    // The count's own figures fill the entry on first sight of the line alone. Later readbacks
    // find it kept and leave it, so a refresh does not overwrite what someone is typing.
    auto [kept, added] = typed_.try_emplace(lineId);
    if (added) {
        const auto member = [&line](const char* name) { return QString::fromStdString(textMember(line, name).value_or("")); };
        kept->second = {plainDecimal(member("counted_base_quantity")),
                        initial ? std::optional(moneyDecimal(member("initialization_box_selling_price"))) : std::nullopt};
    }
    return kept->second;
}

void CountEditorPanel::syncLines(const StockCountReadback& count, bool editable) {
    const std::vector<Json>& lines = count.lines();
    const bool initial = count.type() == "INITIAL";
    std::vector<CountLinesModel::Row> rows;
    rows.reserve(lines.size());
    std::string ids;
    int position = 0;
    for (const Json& line : lines) {
        ++position;
        std::string lineId = textMember(line, "branch_batch_stock_id").value_or("");
        if (!ids.empty()) ids += ",";
        // The joined ids serve as a fingerprint of the lines shown and as the argument for
        // loadLabels. Lines a and b give "a,b".
        ids += lineId;
        std::optional<std::string> state;
        // A state exists only for a line with an entry id that the controller knows. A line never
        // recorded here, or one whose correction was just started, has none.
        if (const auto entry = entryIds_.find(lineId); entry != entryIds_.end()) {
            const auto known = controller_.countEditStates().find(entry->second);
            if (known != controller_.countEditStates().end()) state = known->second;
        }
        const auto& [quantity, price] = typed(line, initial);
        rows.push_back({std::move(lineId), lineTitle(line, position), quantity, price, std::move(state)});
    }
    linesModel_->setRows(std::move(rows));
    linesView_->setVisible(!lines.empty());
    // Three lines make the list three rows high; twenty make it eight rows high and the rest is
    // reached by scrolling.
    const int shown = std::min(linesModel_->rowCount(), kLinesInView);
    linesView_->setFixedHeight(shown * CountLineDelegate::rowHeight());
    // Everything below needs at least one row: row(0) would have nothing to return.
    if (lines.empty()) return;
    // The chosen line may be unset or no longer among the lines, and then the first takes its
    // place. After this, rowOf is certain to find chosen_.
    if (!linesModel_->rowOf(chosen_)) chosen_ = linesModel_->row(0).lineId;
    choose(chosen_);
    // Looked up after choose and not before, because choose can run refresh, which sets the rows
    // again and would leave an earlier reference dangling.
    const int row = *linesModel_->rowOf(chosen_);
    const CountLinesModel::Row& chosen = linesModel_->row(row);
    QPointer<CountEditorPanel> self(this);
    // The actions carry a copy of the id, because chosen_ may name another line by the time a
    // button is pressed.
    const std::string lineId = chosen_;
    block_->update(chosen.title, editable, chosen.state, stepOf(StepRow::line, [self, lineId]() -> QCoro::Task<void> {
                       if (self) self->record(lineId);
                       co_return;
                   }),
                   stepOf(StepRow::line, [self, lineId]() -> QCoro::Task<void> {
                       if (!self) co_return;
                       // Dropping the id removes the line's state at the next refresh, so Record
                       // gets its action back. The next record then reserves a new id, while the
                       // typed quantity and price stay as they are.
                       self->entryIds_.erase(lineId);
                       self->refresh();
                   }));
    // loadLabels ends in refresh, which comes back here; without the comparison the two would call
    // each other endlessly. Without a runtime nothing is stored, so a later refresh tries again.
    if (!ids.empty() && ids != labelledIds_ && controller_.runtime()) {
        labelledIds_ = ids;
        QTimer::singleShot(0, this, [self, ids] {
            if (self) self->loadLabels(ids);
        });
    }
}

// Reached both from syncLines and from the list's own selection signal. For the line already shown
// it does no more than bring the selection into step, which is what stops the two from calling
// each other on and on.
void CountEditorPanel::choose(const std::string& lineId) {
    const std::optional<int> row = linesModel_->rowOf(lineId);
    if (!row) return;
    const bool another = block_ && block_->lineId() != lineId;
    if (!block_ || another) {
        if (block_) {
            // Later: the press that led here may still be running in the old block.
            block_->hide();
            block_->deleteLater();
        }
        chosen_ = lineId;
        const auto& snapshot = controller_.snapshot();
        const bool draft = snapshot && snapshot->count && snapshot->count->status() == "DRAFT";
        // syncLines has filled this entry through typed before the line could be chosen. The block
        // therefore opens with what was typed earlier, even after a visit to another line.
        const auto& [quantity, price] = typed_[lineId];
        QPointer<CountEditorPanel> self(this);
        block_ = new LineBlock(lineId, quantity, price, allocationState(lineId, draft, lotRead({lineId})),
                               [self, lineId](const QString& quantity, const std::optional<QString>& price) {
                                   if (!self) return;
                                   // The panel's copy is what a later block starts from, and the
                                   // model's copy is what the list row shows. Both change at once,
                                   // without a full refresh at every key.
                                   self->typed_[lineId] = {quantity, price};
                                   self->linesModel_->setTyped(lineId, quantity, price);
                               });
        blockLayout_->addWidget(block_);
        // Must follow the making of the new block: notices standing in the old block move out
        // here, before its delayed deletion would take them along.
        placeNotices();
    }
    // The view's own change comes back here for the line now shown.
    if (linesView_->currentIndex().row() != *row) linesView_->setCurrentIndex(linesModel_->index(*row));
    // A line chosen in the list gets its title, state and buttons now.
    if (another) refresh();
}

QString CountEditorPanel::lineTitle(const Json& line, int position) const {
    const QString batchWord = words(u"Batch", u"التشغيلة");
    const std::string lineId = textMember(line, "branch_batch_stock_id").value_or("");
    // Names are tried in order: the label from the local catalogue, then the product name carried
    // by the line, then the position. A label with batch B12 ends in "· Batch B12"; the third line
    // without any name becomes "Item 3".
    if (const auto label = labels_.find(lineId); label != labels_.end()) {
        // A product without an Arabic name is shown under its English one, which loadLabels
        // guarantees is not blank.
        const bool arabic = ToveraLanguage::isArabic() && !label->second.arabic.empty();
        QString title = QString::fromStdString(arabic ? label->second.arabic : label->second.english);
        if (label->second.batch) title += QStringLiteral(" · ") + batchWord + u' ' + QString::fromStdString(*label->second.batch);
        return title;
    }
    if (const std::optional<std::string> name = textMember(line, "product_name")) {
        QString title = QString::fromStdString(*name);
        if (const std::optional<std::string> batch = textMember(line, "batch_number")) {
            title += QStringLiteral(" · ") + batchWord + u' ' + QString::fromStdString(*batch);
        }
        return title;
    }
    return ToveraLanguage::tr(QStringLiteral("Item %1").arg(position), QStringLiteral("الصنف %1").arg(position));
}

void CountEditorPanel::record(const std::string& lineId) {
    const auto& snapshot = controller_.snapshot();
    // A press may arrive after the count or the shown line has changed. The quantity is read from
    // the block, so a block for another line would record the wrong figure.
    if (!snapshot || !snapshot->count || !block_ || block_->lineId() != lineId) return;
    const StockCountReadback& count = *snapshot->count;
    // The id is made at the first attempt and used again by later ones, so a repeated attempt goes
    // under the same entry. It changes only after a corrected entry is started.
    auto [entry, added] = entryIds_.try_emplace(lineId);
    if (added) entry->second = newId();
    const std::optional<QString> price = count.type() == "INITIAL" ? block_->price() : std::nullopt;
    // at is sure to find the state, because choose creates it before it makes the block that the
    // check above has confirmed.
    const CountAllocationState& lots = *allocations_.at(lineId);
    std::optional<CountEntryRequest> request;
    // Both the allocations and the request refuse values that do not read by throwing
    // FormatException, so the typed figures are checked while the request is built. The entry
    // carries the row version of the readback now shown.
    try {
        std::vector<Json> allocations;
        for (const CountAllocationRequest& allocation : lots.requests()) allocations.push_back(allocation.toJson());
        request.emplace(allocations, entry->second, count.rowVersion().toWire(), price.has_value(),
                        price ? std::optional(price->toStdString()) : std::nullopt,
                        block_->quantity().toStdString(), lineId);
    } catch (const FormatException&) {
        // Nothing is sent; the entry id stays reserved for the next try.
        block_->setRefused(ToveraLanguage::tr(entryFaultWords(block_->quantity(), price, lots)));
        return;
    }
    if (const std::optional<CountLotChangesOff> off = lotChangesOff(count, *request)) {
        block_->setRefused(ToveraLanguage::tr(countLotChangesWords(*off)));
        return;
    }
    // A refusal from an earlier try is removed only when this one has passed both checks and is
    // about to be sent.
    block_->setRefused(std::nullopt);
    controller_.recordCountLine(std::move(*request));
}

// The exception does not tell which field was at fault, so the fields are tried again in the order
// quantity, price, lots, and the first fault is named. If none is found, the quantity words serve
// as the answer.
Words CountEditorPanel::entryFaultWords(const QString& quantity, const std::optional<QString>& price,
                                          const CountAllocationState& lots) {
    if (countQuantityFailure(quantity)) return countQuantityFaultWords();
    if (price) {
        try {
            if (Money(price->toStdString()).units() < 0) return countPriceFaultWords();
        } catch (const FormatException&) {
            return countPriceFaultWords();
        }
    }
    if (const std::optional<CountAllocationFault> fault = lots.firstFault()) return countAllocationFaultWords(*fault);
    return countQuantityFaultWords();
}

std::optional<CountLotChangesOff> CountEditorPanel::lotChangesOff(const StockCountReadback& count,
                                                                  const CountEntryRequest& request) {
    // A first count's lots are made by the count itself; the others apply each line against what Main holds.
    if (count.type() == "INITIAL" || !count.hasLines()) return std::nullopt;
    // The comparison uses the entry in the form it will be sent, not the typed text. The changes
    // collected below point into this object, so it has to stay alive until they have been used.
    const Json entry = request.toJson();
    for (const Json& line : count.lines()) {
        if (!memberIs(line, "branch_batch_stock_id", stringField(entry, "branch_batch_stock_id"))) continue;
        const std::optional<std::string> expected = textMember(line, "expected_base_quantity_snapshot");
        // Without the expected stock on the line there is nothing to compare with, so the entry
        // goes on to Main without this check.
        if (!expected) return std::nullopt;
        std::vector<const Json*> changes;
        for (const Json& allocation : entry.at("allocations")) changes.push_back(&allocation);
        // With 10 expected and 7 counted, the lot changes are held against a difference of 3
        // downwards.
        return countLotChangesOff(Quantity(*expected).units(),
                                  Quantity(stringField(entry, "counted_base_quantity")).units(), changes);
    }
    return std::nullopt;
}

CountAllocationState& CountEditorPanel::allocationState(const std::string& lineId, bool draft, const LotRead& lots) {
    // A reference to the map's slot, so the assignment further down stores the new state. The
    // state is made once for each line and is a child of the panel, so lots already entered
    // survive the line's block.
    CountAllocationState*& state = allocations_[lineId];
    if (state) return *state;
    CountAllocationState::LotLoader loader;
    // The Main offers lots only while the Count is in entry; a sealed one is refused.
    if (controller_.runtime() && draft) {
        // This lambda is a coroutine and reads lineId from its own closure after the wait, so the
        // loader must stay alive until the read has ended.
        loader = [lots, lineId]() -> QCoro::Task<std::vector<CountLotOption>> {
            QCoro::Task<std::shared_ptr<const CountLotBatch>> reading = lots();
            const std::shared_ptr<const CountLotBatch> batch = co_await std::move(reading);
            co_return batch->of(lineId);
        };
    }
    state = new CountAllocationState(std::move(loader), this);
    return *state;
}

// Nothing is read until the returned function is called. Its copies share one run, so loaders
// holding the same LotRead join in the same place.
CountEditorPanel::LotRead CountEditorPanel::lotRead(std::vector<std::string> lineIds) {
    auto run = std::make_shared<JoinedRun<std::shared_ptr<const CountLotBatch>>>();
    QPointer<MainAuthController> guard(&controller_);
    // Shared, not copied: every loader's join copies the start.
    auto ids = std::make_shared<const std::vector<std::string>>(std::move(lineIds));
    auto start = [guard, ids]() -> QCoro::Task<std::shared_ptr<const CountLotBatch>> {
        // The runtime is looked up when the read starts, which can be long after the loader was
        // made. A closed Main ends in an error for whoever awaits the lots, not in an empty list.
        MainRuntime* runtime = guard ? guard->runtime() : nullptr;
        if (!runtime) throw StateError("The Main closed before the lots were read");
        QCoro::Task<CountLotBatch> reading = runtime->countLotOptions(*ids);
        CountLotBatch batch = co_await std::move(reading);
        co_return std::make_shared<const CountLotBatch>(std::move(batch));
    };
    return [run, start]() { return run->join(start); };
}

void CountEditorPanel::loadLabels(const std::string& lineIds) {
    // Called from a timer, so the runtime that syncLines saw may have closed in the meantime.
    MainRuntime* runtime = controller_.runtime();
    if (!runtime) return;
    std::vector<std::string> ids;
    // Undoes the joining done in syncLines. The ids are UUIDs and hold no comma, so each piece is
    // a whole id again.
    for (const QString& id : QString::fromStdString(lineIds).split(u',')) ids.push_back(id.toStdString());
    QPointer<CountEditorPanel> self(this);
    MainStorage& storage = runtime->services().storage();
    // Everything is passed as a parameter and nothing is captured: the lambda object is gone once
    // this statement ends, while the coroutine keeps its parameters until it finishes.
    [](QPointer<CountEditorPanel> self, MainStorage& storage, std::vector<std::string> ids) -> QCoro::Task<void> {
        std::map<std::string, Label> gathered;
        try {
            QCoro::Task<std::map<std::string, Label>> reading =
                storage.read([&storage, ids](StorageTransaction& transaction) {
                    std::map<std::string, Label> found;
                    // Stocks, batches and names all come from one snapshot inside one transaction,
                    // so they belong to the same state of the catalogue.
                    const SaleCatalogueSnapshot catalogue =
                        LocalSaleCatalogue(storage).snapshotInTransaction(transaction);
                    // Only the lines' stocks and their batches are read, each found by its id.
                    const std::unordered_map<std::string, Json> stocks =
                        firstById(catalogue.recordsById("inventory.branch_batch_stocks", ids));
                    std::vector<std::string> batchIds;
                    for (const auto& [id, stock] : stocks) {
                        if (std::optional<std::string> batchId = textMember(stock, "manufacturing_batch_id")) {
                            batchIds.push_back(std::move(*batchId));
                        }
                    }
                    const std::unordered_map<std::string, Json> batches =
                        firstById(catalogue.recordsById("catalog.manufacturing_batches", batchIds));
                    for (const std::string& lineId : ids) {
                        const Json* stock = foundById(stocks, lineId);
                        if (stock == nullptr) continue;
                        const std::optional<std::string> batchId = textMember(*stock, "manufacturing_batch_id");
                        const Json* batch = batchId ? foundById(batches, *batchId) : nullptr;
                        if (batch == nullptr) continue;
                        const std::optional<std::string> own = textMember(*batch, "pharmacy_product_id");
                        // The central product id is looked at only when the batch has no pharmacy
                        // product id, so at most one of the two is passed on to the name lookup.
                        const std::optional<std::string> central = own ? std::nullopt : textMember(*batch, "product_id");
                        const std::optional<std::string> english = catalogue.productNames().englishOf(central, own);
                        // A line without a usable name gets no label at all, and lineTitle then
                        // falls back to the line's own name or its position.
                        if (!english || isBlank(*english)) continue;
                        const bool numbered = !memberIsTrue(*batch, "no_batch_number");
                        // Stored under the id as the count spells it, not in the lower case used
                        // for the lookups, because lineTitle searches with the count's spelling.
                        found[lineId] = Label{
                            .batch = numbered ? textMember(*batch, "batch_number") : std::nullopt,
                            .english = std::string(trimWhiteSpace(*english)),
                            .arabic = std::string(trimWhiteSpace(catalogue.productNames().arabicOf(central, own).value_or(""))),
                        };
                    }
                    return found;
                });
            gathered = co_await std::move(reading);
        } catch (...) {
            logFailure(kLogTag, std::current_exception());
        }
        // The panel may have been closed during the read, so it is checked before any member is
        // touched.
        if (!self) co_return;
        // The labels are replaced as a whole, so none remain from lines shown before. After a
        // failed read the set is empty and the titles use their fallbacks.
        self->labels_ = std::move(gathered);
        self->refresh();
    }(self, storage, std::move(ids));
}

}  // namespace tovera
