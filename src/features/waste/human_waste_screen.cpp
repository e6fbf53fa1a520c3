/*
 * Draws the Waste page and turns presses, typed text and scans into calls on the controller. The
 * controller's changed signal leads to render(), which reads the controller's state and the
 * screen's own choices and puts new widgets into holders that stay; rebuildPage() and content()
 * make those holders anew. The input fields are made once and move from build to build, so they
 * must be parked under the screen before the widgets around them are deleted. An action notes its
 * part of the page in failurePart_ before it starts, and a failure is then shown in that part.
 * Coroutines that touch the screen after a wait check a QPointer to it first.
 */
#include "features/waste/human_waste_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "features/auth/user_account_parts.h"
#include "features/scanning/scanned_code.h"
#include "features/scanning/scanner_listener.h"
#include "features/waste/human_waste_controller.h"
#include "features/waste/waste_words.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tick_words.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_place.h"
#include "ui/page_body.h"
#include "ui/unit_words.h"
#include "ui/widget_stacks.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// Given to PageBody as its wide width; the outcome comes back to content() as size.wide and is
// kept in wide_ for later renders.
constexpr int kWideFrom = 960;

QString q(const std::string& text) { return QString::fromStdString(text); }
QString say(const Words& words) { return L::tr(words); }

// An absent id equals nothing, not even another absent one, so a list that belongs to no branch
// never counts as the chosen branch's list. Case is ignored: "ab-1" and "AB-1" are the same id.
bool sameId(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && QString::compare(q(*a), q(*b), Qt::CaseInsensitive) == 0;
}

// A thin progress line, running while something loads.
QWidget* progressLine(const QString& key, bool loading = true) {
    auto* line = new QWidget;
    line->setFixedHeight(4);
    auto* bar = new BusyBar(line, loading);
    bar->setBarKey(key);
    // The bar is what the caller lays out, not the 4-pixel widget that was handed to it.
    return bar;
}

// A surface box with a line-colour border and corner radius 10: its content
// fills it and an optional control stands at its end.
class ChoiceRow : public QWidget {
public:
    // The content gets all the spare width through its stretch of 1, and the control keeps its own
    // size. Both become children of the row and are deleted with it. A null control is allowed, as
    // for the cards of savedAction().
    ChoiceRow(QWidget* content, QWidget* control, const QString& key) {
        setObjectName(key);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 10, 10, 10);
        layout->setSpacing(12);
        layout->addWidget(content, 1);
        if (control != nullptr) layout->addWidget(control, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the middle of the 1-pixel border on pixel centres. In a row
        // 100 wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 100; without the
        // inset its outer half would be cut off at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, colours.surface);
        painter.setPen(QPen(colours.line, 1));
        painter.drawPath(shape);
    }
};

ChoiceRow* choiceRow(const QString& text, QWidget* control, const QString& key = {}) {
    return new ChoiceRow(new TextView(text, TvTextStyle{14, QFont::Normal, &ToveraColors::text}), control, key);
}

TvButton* plainButton(TvButtonKind kind, const QString& label, const QString& key, bool enabled,
                      std::function<void()> onPressed) {
    auto* button = new TvButton(tvButton(kind), label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    // The button is also the connection's context, so the handler goes when the button goes.
    // onPressed must hold a function, as it is called without a check.
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    return button;
}

BusyButton* busyButton(TvButtonKind kind, const QString& label, const QString& key, bool enabled,
                       BusyButton::Action action) {
    // Whether the button can act is told by its action alone: when enabled is false it gets an
    // empty Action. updateCreateSection() and edited() use the same form to switch the create
    // button off later.
    auto* button = new BusyButton(label, kind, enabled ? std::move(action) : BusyButton::Action());
    button->setButtonKey(key);
    return button;
}

// Starts the controller's work; its failures end up in the controller's own state.
template <class T>
void start(QCoro::Task<T> task) {
    // A QCoro task runs at once up to its first wait and goes on after the Task object is gone, so
    // dropping it here does not stop the work. Nobody awaits it, so an exception that leaves the
    // task is not seen by the caller.
    Q_UNUSED(task);
}

// Puts `parts` in the holder in place of what it held; the old parts go after the current event, as
// the press that changed the page may come from inside them.
void replaceContent(QWidget* holder, const std::vector<QWidget*>& parts) {
    // The holder must already have a layout. Deleting an old part deletes its children too, so a
    // kept input field that still sits in one must be parked first; render() does that with
    // parkFields() before its first call here.
    QLayout* layout = holder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // deleteLater() frees the part only once control is back in the event loop, and until
            // then it is still a child of the holder. Hiding it keeps it from being painted beside
            // the new parts.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, so it is deleted here; the widget is
        // not deleted along with it.
        delete item;
    }
    for (QWidget* part : parts) {
        // Null parts are skipped so that callers can list a notice or a section that may not
        // exist, such as the result of failureIn(), without a check of their own.
        if (part == nullptr) continue;
        layout->addWidget(part);
        // Shown at once, so the field that had the focus takes it back.
        if (holder->isVisible()) part->show();
    }
}

QWidget* holderColumn(int spacing = 0) { return column({}, spacing); }

std::string typed(const QString& text) { return text.toStdString(); }
std::string trimmed(const QString& text) { return trimmedText(text).toStdString(); }

// settleCandidates() compares amounts in this form as well, so a change of how amounts are shown
// also changes which drafts match a creation.
QString decimal(const std::string& text) { return displayDecimal(q(text), 0); }

// Names and batch numbers keep their own direction inside a line of the other language.
QString isolatedName(const QString& name) { return firstStrongIsolate(name); }
QString isolatedBatch(const std::optional<std::string>& batch) {
    return batch ? ltrIsolate(q(*batch)) : say(wasteBatch(std::nullopt));
}

}  // namespace

// makeField() sets exactly one of line and lines: line for a one-line field, lines for a taller
// one. On a Field that did not come from makeField() both may be null, and text() would then
// dereference a null pointer.
QWidget* HumanWasteScreen::Field::input() const {
    return line != nullptr ? static_cast<QWidget*>(line) : static_cast<QWidget*>(lines);
}

QString HumanWasteScreen::Field::text() const { return line != nullptr ? line->text() : lines->toPlainText(); }

// Makes the fields, picks the first branch for both pickers, starts the loads, and only then
// listens to the controller and builds the page. A change signalled while the loads start needs no
// handler, because rebuildPage() at the end reads the state as it then is.
HumanWasteScreen::HumanWasteScreen(HumanWasteController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // The last three arguments are the height in lines, whether the field may stay blank, and
    // whether it belongs to the new draft. Typing in a draft field takes back the create tick. The
    // lot search is not one of them, as a lot counts only once it is chosen, and choosing it
    // clears the tick itself.
    fields_[lotSearch] = makeField(QStringLiteral("waste-lot-search"),
                                   {"Search stock lots by medicine name", "ابحث في دفعات المخزون باسم الدواء"}, 1, true,
                                   false);
    fields_[reason] = makeField(QStringLiteral("waste-reason"), {"Reason", "السبب"}, 1, false, true);
    fields_[notes] = makeField(QStringLiteral("waste-notes"), {"Notes (optional)", "ملاحظات (اختياري)"}, 3, true, true);
    fields_[quantity] = makeField(QStringLiteral("waste-quantity"),
                                  {"Quantity in base units", "الكمية بالوحدة الأساسية"}, 1, false, true);
    fields_[readBranch] = makeField(QStringLiteral("waste-read-branch"),
                                    {"Branch (copied from Main)", "الفرع (منسوخ من المحطة الرئيسية)"}, 1, false, false);
    fields_[readWaste] = makeField(QStringLiteral("waste-read-id"),
                                   {"Waste (copied from Main)", "الهالك (منسوخ من المحطة الرئيسية)"}, 1, false, false);
    // Marked optional, as are the retry fields below, so validate() would never ask for them. The
    // cancellation reason goes to the controller as typed, and retry() does its own checks on its
    // four values.
    fields_[cancelReason] =
        makeField(QStringLiteral("waste-cancel-reason"), {"Cancellation reason", "سبب الإلغاء"}, 2, true, false);
    fields_[retryTask] = makeField(QStringLiteral("waste-retry-command"),
                                   {"Failed task (from Main)", "المهمة الفاشلة (من المحطة الرئيسية)"}, 1, true, false);
    fields_[retryVersion] =
        makeField(QStringLiteral("waste-retry-version"), {"Version (1 or 2)", "الإصدار (1 أو 2)"}, 1, true, false);
    fields_[retryAttempt] = makeField(QStringLiteral("waste-retry-attempt"),
                                      {"Failed attempt number", "رقم المحاولة الفاشلة"}, 1, true, false);
    fields_[retryHash] = makeField(QStringLiteral("waste-retry-hash"),
                                   {"Check code (from Main)", "رمز التحقق (من المحطة الرئيسية)"}, 1, true, false);
    // The hints only suggest a keyboard to an input method and do not limit what can be typed or
    // pasted, so retry() still has to parse its numbers.
    fields_[quantity].line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fields_[retryVersion].line->setInputMethodHints(Qt::ImhDigitsOnly);
    fields_[retryAttempt].line->setInputMethodHints(Qt::ImhDigitsOnly);
    // Return has a job of its own in this field and in the Waste id field, so makeField() leaves
    // its move to the next field out for these two.
    connect(fields_[lotSearch].line, &QLineEdit::returnPressed, this, [this] { searchLots(); });
    connect(fields_[readWaste].line, &QLineEdit::returnPressed, this, [this] {
        // This path does not go through in(), so the part is set by hand; otherwise a failed read
        // would be shown wherever the last action stood.
        failurePart_ = Part::read;
        start(read());
    });

    // With no branches both ids stay empty: createSection() then shows a notice in place of the
    // picker, and readSection() asks for a typed branch.
    const std::vector<OwnerBranch> branches = controller_.branches();
    if (!branches.empty()) {
        createBranchId_ = branches.front().id();
        readBranchId_ = branches.front().id();
    }
    // The controller may already hold this branch's lots, as when a screen is made on a controller
    // that has loaded before. They are loaded only when the list is another branch's or its load
    // failed. The recent Waste below follows the same rule.
    if (createBranchId_ && !(sameId(controller_.lotsBranchId(), createBranchId_) && !controller_.lotsFailed())) {
        start(controller_.loadLots(*createBranchId_));
    }
    if (readBranchId_ && !(sameId(controller_.recentBranchId(), readBranchId_) && !controller_.recentFailed())) {
        start(controller_.loadRecent(*readBranchId_));
    }
    connect(&controller_, &HumanWasteController::changed, this, &HumanWasteScreen::render);
    // The title, the headings and the words of the create section are set while the page is built,
    // and render() does not set them again, so a new look needs the whole page rebuilt.
    onLookChanged(this, [this] { rebuildPage(); });
    rebuildPage();
}

HumanWasteScreen::~HumanWasteScreen() = default;

HumanWasteScreen::Field HumanWasteScreen::makeField(const QString& key, Words words, int lines, bool optional,
                                                    bool createField) {
    Field field;
    field.words = std::move(words);
    field.optional = optional;
    // The box belongs to the screen and starts hidden, so the field and its text exist apart from
    // any one build of the page. The label and the required mark get their words in
    // refreshFields(), as these change with the language.
    field.box = new QWidget(this);
    field.box->hide();
    auto* layout = new QVBoxLayout(field.box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    field.label = new TextView(QString(), fieldLabelStyle());
    layout->addWidget(field.label);
    if (lines == 1) {
        field.line = new QLineEdit;
        field.line->setLayoutDirection(Qt::LeftToRight);
        field.line->setMinimumHeight(44);
        // In the other one-line fields Return moves on like Tab. The two keys excluded here must
        // match the fields that get a Return handler in the constructor, or one press would do
        // both.
        if (key != QStringLiteral("waste-lot-search") && key != QStringLiteral("waste-read-id")) {
            QLineEdit* edit = field.line;
            connect(edit, &QLineEdit::returnPressed, edit, [edit] {
                QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                // sendEvent() delivers the event before it returns, so the event can live on the
                // stack.
                QApplication::sendEvent(edit, &next);
            });
        }
        // textEdited comes only from the user's own input, so filling or clearing the field in
        // code does not take back the tick. QPlainTextEdit has no such signal, so the taller
        // fields below use textChanged, which code triggers too.
        if (createField) connect(field.line, &QLineEdit::textEdited, this, [this] { edited(); });
    } else {
        field.lines = new QPlainTextEdit;
        // Without this, Tab would put a tab character into the text and not move to the next
        // field.
        field.lines->setTabChangesFocus(true);
        // Two lines give a height of 64 and three give 86.
        field.lines->setFixedHeight(20 + 22 * lines);
        if (createField) connect(field.lines, &QPlainTextEdit::textChanged, this, [this] { edited(); });
    }
    field.input()->setObjectName(key);
    layout->addWidget(field.input());
    field.required = new TextView(QString(), TvTextStyle{13, QFont::Medium, &ToveraColors::red});
    field.required->setObjectName(key + QStringLiteral("-required"));
    field.required->hide();
    layout->addWidget(field.required);
    return field;
}

// Moves the kept fields back under the screen, hidden, so that deleting the widgets around them
// leaves them alive. With createToo false the fields of the create section stay where they are,
// since render() updates that section in place. A field added to createSection() must also be
// named in the condition below, or the next render takes it off the page.
void HumanWasteScreen::parkFields(bool createToo) {
    for (std::size_t name = 0; name < fields_.size(); ++name) {
        Field& field = fields_[name];
        if (!createToo && (name == lotSearch || name == quantity || name == reason || name == notes)) continue;
        if (field.box->parentWidget() != this) {
            field.box->hide();
            field.box->setParent(this);
        }
    }
}

// Runs on every render, so the words follow the current language and the inputs are locked while
// the controller is busy.
void HumanWasteScreen::refreshFields() {
    const bool busy = controller_.busy();
    for (Field& field : fields_) {
        field.label->setText(say(field.words));
        field.required->setText(L::tr(QStringLiteral("Required"), QStringLiteral("مطلوب")));
        field.input()->setEnabled(!busy);
        field.input()->setAccessibleName(say(field.words));
    }
    // The search field shows its words as a placeholder in place of a label; its accessible name,
    // set in the loop, still carries them.
    fields_[lotSearch].label->hide();
    fields_[lotSearch].line->setPlaceholderText(say(fields_[lotSearch].words));
}

void HumanWasteScreen::rebuildPage() {
    // Taken before the kept fields leave the old build, which takes the keyboard from them.
    const PagePlace place(this);
    // The fields sit inside the body that listener_ holds. They must be taken out before the
    // delete on the next line, or they would be destroyed with it and fields_ would point at freed
    // widgets.
    parkFields(true);
    delete listener_;
    body_ = new PageBody(PageBodySetup{
        .title = L::tr(QStringLiteral("Waste"), QStringLiteral("الهالك")),
        .subtitle = L::tr(QStringLiteral("Draft a Waste, confirm it, and follow Main's decision. Ordinary Waste does not "
                                         "pause sales on Main."),
                          QStringLiteral("أنشئ مسودة هالك وأكدها وتابع قرار المحطة الرئيسية. الهالك العادي لا يوقف البيع "
                                         "على المحطة الرئيسية.")),
        .titleKey = QStringLiteral("waste-title"),
        .wideWidth = kWideFrom,
        .busy = controller_.busy(),
        .content = [this](PageContentSize size) { return content(size.wide); },
    });
    // A scan may arrive when the screen is already going, so the handler holds a QPointer and does
    // nothing once it is null.
    QPointer<HumanWasteScreen> self(this);
    listener_ = new ScannerListener(
        body_,
        [self](const QString& code) {
            if (self) start(self->onScan(code));
        },
        true);
    layout_->addWidget(listener_);
    place.restore(listener_);
}

// Builds the page's parts for one width and fills them. The fields are parked first, as an earlier
// content may still hold them, and then each holder is made empty. The create section is built
// here in full, while the other holders get their parts from render().
QWidget* HumanWasteScreen::content(bool wide) {
    parkFields(true);
    wide_ = wide;
    // Drops the pointers into the old create section. Those that createSection() does not set
    // again, as the picker and the lot list when there are no branches, stay null, and
    // updateCreateSection() skips them.
    create_ = {};
    errorHolder_ = holderColumn();
    decisionHolder_ = holderColumn(16);
    readHolder_ = holderColumn();
    savedHolder_ = holderColumn();
    savedList_ = holderColumn(12);
    savedMore_ = holderColumn();
    // The new list holds no cards. If the old look were kept, renderSavedCards() would find the
    // same actions in the same states, skip the drawing and leave the list empty.
    savedLook_.clear();
    auto* document = new ToveraPanel(column({new PanelHeading(L::tr(QStringLiteral("Create draft"), QStringLiteral("إنشاء مسودة"))),
                                             createSection(wide), decisionHolder_.data(), thinDivider(4), readHolder_.data()},
                                            16));
    document->setObjectName(QStringLiteral("waste-create-panel"));
    auto* saved = new ToveraPanel(column({savedHolder_.data(), savedList_.data(), savedMore_.data()}, 14));
    saved->setObjectName(QStringLiteral("waste-saved-panel"));
    holder_ = column({errorHolder_.data(), panelColumns({{760, document}, {448, saved}}, wide, 0)}, 20);
    // The stretch takes the height left over, so the panels stay at the top. The cast is unchecked
    // and relies on column() giving its widget a QVBoxLayout, as do the other casts of this kind
    // in the file.
    static_cast<QVBoxLayout*>(holder_->layout())->addStretch(1);
    // holder_ must be set before this call, because render() returns at once without it.
    render();
    return holder_;
}

// Brings the page in line with the controller and the screen's own state; it runs on every changed
// signal and after each local choice. The order matters: note the place, park the fields, replace
// the parts, show the fields that were placed again, and restore the place last. The create
// section is only updated, so text being typed there keeps its widget.
void HumanWasteScreen::render() {
    if (!holder_) return;
    const PagePlace place(this);
    parkFields(false);
    refreshFields();
    body_->setBusy(controller_.busy());
    NoticeBanner* notice = failureIn(Part::page);
    errorHolder_->setVisible(notice != nullptr);
    replaceContent(errorHolder_, {notice});
    updateCreateSection();
    // A decision that failed leaves its notice where it stood, whether the Waste still shows or not.
    NoticeBanner* decided = failureIn(Part::decision);
    // The holder also shows for a failed decision without a target, so the notice has a place even
    // when the Waste itself has gone.
    decisionHolder_->setVisible(controller_.target().has_value() || decided != nullptr);
    // isVisibleTo() tells whether the holder would show once the page does. isVisible() would be
    // false while the page is still being built, and the divider would be left out of the first
    // draw. The notice stands above the Waste, and null entries are skipped.
    replaceContent(decisionHolder_, {decisionHolder_->isVisibleTo(holder_) ? thinDivider(4) : nullptr, decided,
                                     controller_.target() ? decision(wide_) : nullptr});
    replaceContent(readHolder_, {failureIn(Part::read), readSection(wide_)});
    replaceContent(savedHolder_, {failureIn(Part::saved), savedPanel()});
    renderSavedCards();
    // parkFields() hid every box it moved. A box whose parent is no longer the screen was placed
    // in a section by this render, so it is shown; the rest, such as the retry fields while their
    // part is closed, stay parked and hidden.
    for (Field& field : fields_) {
        if (field.box->parentWidget() != this) field.box->show();
    }
    place.restore(this);
}

// Wraps an action so that the press itself records which part of the page it came from. Pressing
// Open on a saved card sets Part::saved, and if that read fails the next render puts the notice
// above the saved requests. If the screen has gone the mark is skipped but the action still runs,
// so the action must guard its own use of the screen.
BusyButton::Action HumanWasteScreen::in(Part part, BusyButton::Action action) {
    QPointer<HumanWasteScreen> self(this);
    return [self, part, action = std::move(action)] {
        if (self) self->failurePart_ = part;
        return action();
    };
}

// Gives a new notice when the controller has a failure and the last action came from this part,
// else null. failurePart_ holds one part at a time, so a render shows the failure in one place
// only. The caller must lay the notice out, as it has no parent yet.
NoticeBanner* HumanWasteScreen::failureIn(Part part) const {
    const std::optional<std::string>& failure = controller_.failure();
    if (!failure || failurePart_ != part) return nullptr;
    auto* notice = new NoticeBanner(TvTone::error, say(wasteFailure(*failure)));
    notice->setObjectName(QStringLiteral("waste-error"));
    announceAlert(notice, say(wasteFailure(*failure)));
    return notice;
}

// Built once per content(); what changes afterwards is set by updateCreateSection() through the
// pointers kept in create_. Without branches the picker, the lot search and the lot list are left
// out, but the reason, notes and quantity fields are still placed.
QWidget* HumanWasteScreen::createSection(bool wide) {
    const std::vector<OwnerBranch> branches = controller_.branches();
    std::vector<QWidget*> parts;
    Field& reasonField = fields_[reason];
    if (!branches.empty()) {
        QWidget* picker = branchPicker(QStringLiteral("waste-create-branch"), {"Retail branch", "فرع البيع"},
                                       createBranchId_, createChecked_, &HumanWasteScreen::createBranchChosen);
        // Found by the object names that branchPicker() gives its box and its required mark. If
        // the naming there changes, these come back null.
        create_.branch = picker->findChild<QComboBox*>(QStringLiteral("waste-create-branch"));
        create_.branchRequired = picker->findChild<TextView*>(QStringLiteral("waste-create-branch-required"));
        parts.push_back(new UserFieldPair(picker, reasonField.box, 340, 348));
    } else {
        auto* notice = new NoticeBanner(
            TvTone::info,
            L::tr(QStringLiteral("This account cannot list its retail branches, so a new Waste cannot be drafted here. "
                                 "You can still open a Waste from your saved requests and decide on it."),
                  QStringLiteral("لا يستطيع هذا الحساب عرض فروع البيع، لذا لا يمكن إنشاء مسودة هالك هنا. يمكنك فتح هالك "
                                 "من طلباتك المحفوظة واتخاذ قرار بشأنه.")));
        notice->setObjectName(QStringLiteral("waste-no-branch"));
        parts.push_back(notice);
        parts.push_back(reasonField.box);
    }
    parts.push_back(fields_[notes].box);
    parts.push_back(subheading(L::tr(QStringLiteral("Stock movement"), QStringLiteral("حركة المخزون"))));
    parts.push_back(noteText(L::tr(QStringLiteral("Creating a draft does not take anything off stock. Choose the stock "
                                                  "lot from the branch; search by medicine name."),
                                   QStringLiteral("إنشاء المسودة لا يخصم شيئًا من المخزون. اختر دفعة المخزون من الفرع؛ "
                                                  "ابحث باسم الدواء."))));
    if (!branches.empty()) {
        create_.lotSearchButton = plainButton(TvButtonKind::secondary, L::tr(QStringLiteral("Search"), QStringLiteral("بحث")),
                                              QStringLiteral("waste-lot-search-submit"), true, [this] { searchLots(); });
        create_.lotSearch = new UserFieldPair(fields_[lotSearch].box, create_.lotSearchButton, 460, 228);
        create_.lots = holderColumn();
        parts.push_back(column({create_.lotSearch.data(), create_.lots.data()}, 10));
    }
    create_.scanNote = noteText({}, QStringLiteral("waste-scan-note"));
    create_.scanNote->hide();
    parts.push_back(create_.scanNote);
    parts.push_back(fields_[quantity].box);

    auto* review = new QCheckBox;
    review->setObjectName(QStringLiteral("waste-create-review"));
    // The tick changes whether the button has an action, so the page is rendered.
    // updateCreateSection() sets the same box under a signal blocker, which keeps this handler
    // from running inside that render.
    connect(review, &QCheckBox::toggled, this, [this](bool on) {
        createReviewed_ = on;
        render();
    });
    create_.review = review;
    parts.push_back(tickRow(review, L::tr(QStringLiteral("I reviewed the branch, original lot, quantity and reason."),
                                          QStringLiteral("راجعت الفرع ودفعة المخزون الأصلية والكمية والسبب."))));

    // Starts without an action. updateCreateSection() gives it one when the controller allows a
    // creation, the tick is set and a lot is chosen.
    create_.create = busyButton(TvButtonKind::primary, L::tr(QStringLiteral("Create draft"), QStringLiteral("إنشاء مسودة")),
                                QStringLiteral("waste-create"), false, {});
    if (wide) {
        create_.create->setFixedWidth(220);
        parts.push_back(column({create_.create.data()}, 0));
        static_cast<QVBoxLayout*>(parts.back()->layout())->setAlignment(create_.create, Qt::AlignLeading);
    } else {
        parts.push_back(create_.create);
    }
    create_.failure = holderColumn();
    parts.push_back(create_.failure);
    auto* unknown = new NoticeBanner(
        TvTone::warn,
        L::tr(QStringLiteral("An earlier draft may or may not have been created. Recover it from Saved requests "
                             "before drafting a new Waste."),
              QStringLiteral("قد تكون مسودة سابقة أُنشئت أو لا. استردها من الطلبات المحفوظة قبل إنشاء هالك جديد.")));
    unknown->setObjectName(QStringLiteral("waste-create-unknown"));
    unknown->hide();
    create_.unknown = unknown;
    parts.push_back(unknown);
    return column(parts, 14);
}

// Sets the visible state of the create section without making its widgets anew, apart from the lot
// rows and the failure notice.
void HumanWasteScreen::updateCreateSection() {
    const bool busy = controller_.busy();
    for (FieldName name : {reason, quantity}) {
        Field& field = fields_[name];
        // The marks appear only after a first press of the create button set createChecked_. From
        // then on each render works them out afresh, so a mark goes once its field holds text.
        field.required->setVisible(createChecked_ && isBlankText(field.text()));
    }
    if (create_.branch) {
        const QSignalBlocker quiet(create_.branch);
        // MatchFixedString compares without regard to case, as sameId() does. An id that is not in
        // the list gives -1, and the box then shows no choice.
        create_.branch->setCurrentIndex(
            createBranchId_ ? create_.branch->findData(q(*createBranchId_), Qt::UserRole, Qt::MatchFixedString) : -1);
        create_.branch->setEnabled(!busy);
        create_.branchRequired->setVisible(createChecked_ && !createBranchId_);
    }
    if (create_.lotSearch) {
        // The search hides while a lot is chosen. The Change button in lotRows() clears the choice
        // and brings it back with its text kept.
        create_.lotSearch->setVisible(!chosenLot_);
        create_.lotSearchButton->setEnabled(!busy && !controller_.lotsLoading());
        replaceContent(create_.lots, {lotRows()});
    }
    const QString note = scanNote_ ? say(*scanNote_) : QString();
    // Announced only when the note was hidden or its words changed. render() runs on every change
    // of the controller, and without this check a screen reader could hear the same note over and
    // over. isHidden() looks at the label's own flag, so it works while the page is not yet shown.
    if (scanNote_ && (create_.scanNote->isHidden() || create_.scanNote->text() != note)) {
        create_.scanNote->setText(note);
        announceAlert(create_.scanNote, note);
    }
    create_.scanNote->setVisible(scanNote_.has_value());
    {
        // The box's toggled handler calls render(), which comes back here. Without the blocker,
        // clearing the tick in code would start a second render in the middle of this one.
        const QSignalBlocker quiet(create_.review);
        create_.review->setChecked(createReviewed_);
    }
    create_.review->setEnabled(!busy);
    QPointer<HumanWasteScreen> self(this);
    // All three conditions are needed for the button to act. The action is given anew on each
    // render, so it follows the controller's state as well as the tick and the lot.
    create_.create->setOnPressed(controller_.canCreate() && createReviewed_ && chosenLot_
                                     ? in(Part::create, [self]() -> QCoro::Task<void> {
                                           if (self) co_await self->createDraft();
                                       })
                                     : BusyButton::Action());
    NoticeBanner* failure = failureIn(Part::create);
    create_.failure->setVisible(failure != nullptr);
    replaceContent(create_.failure, {failure});
    create_.unknown->setVisible(controller_.unknownCreate());
}

// Chooses one of five things to show, and the order counts. A chosen lot comes first and hides the
// state of the list, then a list that is loading or belongs to another branch, then a failed one,
// then an empty one, and last the rows to choose from. The result may be null, which leaves the
// holder empty.
QWidget* HumanWasteScreen::lotRows() {
    const bool busy = controller_.busy();
    if (chosenLot_) {
        TvButton* change = plainButton(TvButtonKind::ghost, L::tr(QStringLiteral("Change"), QStringLiteral("تغيير")),
                                       QStringLiteral("waste-lot-change"), !busy, [this] {
                                           // The tick stood for the old lot, so it goes with it.
                                           chosenLot_.reset();
                                           createReviewed_ = false;
                                           render();
                                       });
        return choiceRow(lotSummary(*chosenLot_), change, QStringLiteral("waste-lot-chosen"));
    }
    // Until the controller's list is for the chosen branch it is treated as loading, so lots of
    // the branch chosen before can never be offered for this one.
    if (!sameId(controller_.lotsBranchId(), createBranchId_) || controller_.lotsLoading()) {
        return progressLine(QStringLiteral("waste-lots-loading"));
    }
    if (controller_.lotsFailed()) {
        return noteText(L::tr(QStringLiteral("Stock lots could not be loaded. Check the connection and search again."),
                              QStringLiteral("تعذر تحميل دفعات المخزون. تحقق من الاتصال وابحث مجددًا.")),
                        QStringLiteral("waste-lots-failed"));
    }
    const std::vector<WasteLotChoice>& lots = controller_.lots();
    if (lots.empty()) {
        // After a scan the note already tells that nothing was found, so a second message is not
        // added.
        if (scanNote_) return nullptr;
        return noteText(L::tr(QStringLiteral("No stock lot with stock in this branch matches."),
                              QStringLiteral("لا توجد دفعة مخزون متاحة في هذا الفرع بهذا الاسم.")),
                        QStringLiteral("waste-lots-none"));
    }
    // With 20 lots and lotsShown_ at 8, eight rows and the button for more are shown. One press
    // gives 16, the next raises lotsShown_ to 24, which is cut to 20, and the button goes.
    const int shown = std::min<int>(lotsShown_, static_cast<int>(lots.size()));
    std::vector<QWidget*> rows;
    for (int i = 0; i < shown; ++i) {
        const WasteLotChoice& lot = lots[static_cast<std::size_t>(i)];
        // The handler holds a copy of the lot, because a new search may replace the controller's
        // list before the press. render() replaces the rows while this handler runs, which works
        // because replaceContent() deletes the old ones only later.
        TvButton* choose = plainButton(TvButtonKind::ghost, L::tr(QStringLiteral("Choose"), QStringLiteral("اختيار")),
                                       QStringLiteral("waste-lot-") + q(lot.lotId()), !busy, [this, lot] {
                                           chosenLot_ = lot;
                                           createReviewed_ = false;
                                           render();
                                       });
        rows.push_back(choiceRow(lotSummary(lot), choose));
    }
    if (static_cast<int>(lots.size()) > shown) {
        rows.push_back(plainButton(TvButtonKind::ghost,
                                   L::tr(QStringLiteral("Show more stock lots"), QStringLiteral("عرض المزيد من دفعات المخزون")),
                                   QStringLiteral("waste-lots-more"), true, [this] {
                                       lotsShown_ += 8;
                                       render();
                                   }));
    }
    return column(rows, 8);
}

// One line of name, batch, expiry and available amount. Parts that may be absent get words of
// their own, so the line has four parts for every lot; only the unit name is left out when the lot
// has none.
QString HumanWasteScreen::lotSummary(const WasteLotChoice& lot) const {
    const bool arabic = L::isArabic();
    QStringList parts{isolatedName(q(lot.productName())), isolatedBatch(lot.batchNumber())};
    parts << (lot.expiryDate()
                  ? L::tr(QStringLiteral("expires "), QStringLiteral("ينتهي ")) + formatBusinessDate(q(*lot.expiryDate()), arabic)
                  : L::tr(QStringLiteral("no expiry"), QStringLiteral("لا ينتهي")));
    parts << availableCount(decimal(lot.availableQuantity()), arabic,
                            lot.baseUnitName() ? std::optional<QString>(q(*lot.baseUnitName())) : std::nullopt);
    return parts.join(QStringLiteral(" · "));
}

// Shared by the create and read sections, which differ in key, label and the method called on a
// choice. Each entry shows code and name and carries the branch id as its data, and that id is
// what the choose method receives.
QWidget* HumanWasteScreen::branchPicker(const QString& key, Words label, const std::optional<std::string>& chosen,
                                        bool showRequired,
                                        void (HumanWasteScreen::*choose)(std::optional<std::string>)) {
    auto* box = new QComboBox;
    box->setObjectName(key);
    box->setMinimumHeight(44);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    for (const OwnerBranch& branch : controller_.branches()) {
        box->addItem(ltrIsolate(q(branch.code())) + QStringLiteral(" · ") + isolatedName(q(branch.name())), q(branch.id()));
    }
    box->setCurrentIndex(chosen ? box->findData(q(*chosen), Qt::UserRole, Qt::MatchFixedString) : -1);
    box->setEnabled(!controller_.busy());
    // activated comes only from a choice made by the user, so setting the index in code does not
    // count as choosing a branch. It also comes when the same entry is picked again, which then
    // starts a new load.
    connect(box, &QComboBox::activated, this, [this, box, choose](int index) {
        const QString id = box->itemData(index).toString();
        (this->*choose)(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
    });
    QWidget* field = labeledField(say(label), box);
    auto* required = new TextView(L::tr(QStringLiteral("Required"), QStringLiteral("مطلوب")),
                                  TvTextStyle{13, QFont::Medium, &ToveraColors::red});
    required->setObjectName(key + QStringLiteral("-required"));
    required->setVisible(showRequired && !chosen);
    return column({field, required}, 6);
}

// Looks in allBranches() and not in branches(), as a saved action or an opened Waste may belong to
// a branch that the pickers do not offer. An unknown id gives the plain word for a branch.
QString HumanWasteScreen::branchName(const std::string& id) const {
    for (const OwnerBranch& branch : controller_.allBranches()) {
        if (sameId(branch.id(), id)) return q(branch.name());
    }
    return L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع"));
}

// Lot, tick, note, row count and search text all belonged to the old branch and are dropped
// together. Keeping the lot would allow a draft that names a lot of one branch and the id of
// another. The page is drawn at once and does not wait for the load.
void HumanWasteScreen::createBranchChosen(std::optional<std::string> branchId) {
    createBranchId_ = std::move(branchId);
    createReviewed_ = false;
    chosenLot_.reset();
    scanNote_.reset();
    lotsShown_ = 8;
    fields_[lotSearch].line->clear();
    if (createBranchId_) start(controller_.loadLots(*createBranchId_));
    render();
}

// The count goes back to 10 for the new list. Rows of the old branch are not shown meanwhile, as
// readSection() compares the list's branch with this one.
void HumanWasteScreen::readBranchChosen(std::optional<std::string> branchId) {
    readBranchId_ = std::move(branchId);
    recentShown_ = 10;
    if (readBranchId_) start(controller_.loadRecent(*readBranchId_));
    render();
}

// Called for typing in a field of the draft: the tick vouched for the old values, so it must be
// set again. When it is already off there is nothing to do, as the create button has no action
// without it.
void HumanWasteScreen::edited() {
    if (!createReviewed_) return;
    createReviewed_ = false;
    // Only the tick and the button follow a keystroke, so the field keeps its focus.
    if (create_.review) {
        const QSignalBlocker quiet(create_.review);
        create_.review->setChecked(false);
    }
    // Set directly because no render follows; otherwise the button would stay usable with the tick
    // off until the next one.
    if (create_.create) create_.create->setOnPressed({});
}

// Reached by the Search button and by Return in the field. The scan note is cleared, as it spoke
// of an earlier search and would also hold back the message that no lot matches.
void HumanWasteScreen::searchLots() {
    if (!createBranchId_ || controller_.busy()) return;
    lotsShown_ = 8;
    scanNote_.reset();
    start(controller_.loadLots(*createBranchId_, typed(fields_[lotSearch].text())));
    render();
}

void HumanWasteScreen::reloadRecent() {
    if (!readBranchId_) return;
    recentShown_ = 10;
    start(controller_.loadRecent(*readBranchId_));
    render();
}

// Marks each required field that is blank and tells whether none was. The loop does not stop at
// the first one, so all the marks show after one press. Text of spaces alone counts as blank, and
// optional fields never fail. Fields not in the form keep their marks as they are.
bool HumanWasteScreen::validate(std::initializer_list<FieldName> form) {
    bool valid = true;
    for (FieldName name : form) {
        Field& field = fields_[name];
        const bool missing = !field.optional && isBlankText(field.text());
        field.required->setVisible(missing);
        valid = valid && !missing;
    }
    return valid;
}

// Looks up the scanned box among the lots of the chosen branch. One match is chosen at once,
// several are left as rows for the user, and none gives a note. The text is taken by value because
// the coroutine may outlive the caller's string.
QCoro::Task<void> HumanWasteScreen::onScan(QString text) {
    if (!createBranchId_ || controller_.branches().empty()) {
        scanNote_ = Words{"Choose the branch, then scan.", "اختر الفرع، ثم امسح."};
        render();
        co_return;
    }
    // A scan during another action is dropped without a note, and the lot chosen so far stays.
    if (controller_.busy()) co_return;
    const ScannedCode code = ScannedCode::parse(text.toStdString());
    // The old lot goes before the search starts. If the search fails or finds nothing, no earlier
    // lot is left standing as though it were the scanned one.
    chosenLot_.reset();
    createReviewed_ = false;
    lotsShown_ = 8;
    scanNote_.reset();
    fields_[lotSearch].line->clear();
    const std::string branch = *createBranchId_;
    // A code with a GTIN is searched by that number, any other by its whole text. The batch
    // narrows the search only when the parser is sure of it; an unsure batch is left out, and all
    // the lots found for the code are offered.
    const std::string searched = code.gtin() ? *code.gtin() : code.text();
    const std::optional<std::string> batch = code.batchSure() ? code.batch() : std::nullopt;
    QPointer<HumanWasteScreen> self(this);
    // The load is started first, the page is drawn while it runs, and only then is it awaited.
    QCoro::Task<std::optional<std::vector<WasteLotChoice>>> loading =
        controller_.loadLots(branch, {}, searched, batch);
    render();
    const std::optional<std::vector<WasteLotChoice>> found = co_await std::move(loading);
    // The screen is checked first, since createBranchId_ is its member. No result means that the
    // load failed or a newer search took over, and a changed branch means that these lots belong
    // to the one left behind. In each case the page is already drawn by other means.
    if (!self || !found || createBranchId_ != branch) co_return;
    // With two or more lots nothing is chosen here, and lotRows() lists them.
    if (found->size() == 1) {
        chosenLot_ = found->front();
    } else if (found->empty()) {
        scanNote_ = Words{"No stock of this box in this branch.", "لا يوجد مخزون من هذه العبوة في هذا الفرع."};
    }
    render();
}

// Checks the form, sends the creation and takes the tick back.
QCoro::Task<void> HumanWasteScreen::createDraft() {
    createChecked_ = true;
    // Called before the branch and the lot are tested, so the field marks are set even when one of
    // those is what stops the creation.
    const bool filled = validate({reason, quantity});
    if (!filled || !createBranchId_ || !chosenLot_) {
        render();
        co_return;
    }
    QPointer<HumanWasteScreen> self(this);
    // The quantity is trimmed, while notes and reason go as typed. All the values are read here,
    // before the wait.
    QCoro::Task<void> creating = controller_.create(*createBranchId_, chosenLot_->lotId(), typed(fields_[notes].text()),
                                                    trimmed(fields_[quantity].text()), typed(fields_[reason].text()));
    co_await std::move(creating);
    if (!self) co_return;
    // The tick goes whether the creation succeeded or failed, so each attempt needs a new one. The
    // fields and the lot keep their values.
    createReviewed_ = false;
    render();
}

// Draws the opened Waste with its confirm, cancel and retry controls. The target must be set, as
// it is dereferenced at once; render() calls this only then. Each button needs both the
// controller's leave and the tick, and the handlers hold copies or pointers and not the reference
// to the target, which may be replaced before a press.
QWidget* HumanWasteScreen::decision(bool wide) {
    const WasteOperation& waste = *controller_.target();
    const bool busy = controller_.busy();
    const Json body = waste.toJson();
    const std::string& status = waste.status();
    std::vector<QWidget*> parts;

    auto* chip = new StatusChip(say(wasteChip(status)), wasteTone(status));
    announceAlert(chip, say(wasteChip(status)));
    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(12);
    headingRow->addWidget(subheading(L::tr(QStringLiteral("This Waste"), QStringLiteral("هذا الهالك"))));
    headingRow->addWidget(chip);
    headingRow->addStretch(1);
    parts.push_back(heading);
    // When the long and short words for the status are the same, the chip takes the detail key and
    // no note is added, so the text appears once and the key is there in both cases.
    if (say(wasteStatus(status)) == say(wasteChip(status))) {
        chip->setLabelKey(QStringLiteral("waste-detail-status"));
    } else {
        parts.push_back(noteText(say(wasteStatus(status)), QStringLiteral("waste-detail-status")));
    }

    std::vector<KeyValueRows::Row> rows;
    rows.push_back({L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")),
                    new TextView(branchName(stringField(body, "branch_id")), {})});
    rows.push_back({L::tr(QStringLiteral("Base-unit quantity"), QStringLiteral("الكمية بالوحدة الأساسية")),
                    new TextView(decimal(waste.quantity().toWire()), {})});
    const std::optional<std::string> reasonCode = textOrNone(body, "reason_code");
    rows.push_back({L::tr(QStringLiteral("Reason"), QStringLiteral("السبب")),
                    new TextView(say(wasteReason(reasonCode.value_or(""))), {})});
    if (const std::optional<std::string> notesText = textOrNone(body, "notes")) {
        rows.push_back({L::tr(QStringLiteral("Notes"), QStringLiteral("ملاحظات")), new TextView(q(*notesText), {})});
    }
    // Whether stock was taken off is read from the movement id and not from the status.
    auto* stock = new TextView(waste.movementId() ? L::tr(QStringLiteral("Taken off stock"), QStringLiteral("خُصم من المخزون"))
                                                  : L::tr(QStringLiteral("Not taken off yet"), QStringLiteral("لم يُخصم بعد")),
                               {});
    stock->setObjectName(QStringLiteral("waste-detail-stock"));
    rows.push_back({L::tr(QStringLiteral("Stock"), QStringLiteral("المخزون")), stock});
    for (KeyValueRows::Row& row : rows) {
        if (auto* text = qobject_cast<TextView*>(row.value)) text->setTextStyle({14, QFont::DemiBold, &ToveraColors::text});
    }
    parts.push_back(new KeyValueRows(std::move(rows), 180, 420));

    if (status == "PENDING") {
        auto* notice = new NoticeBanner(
            TvTone::warn, L::tr(QStringLiteral("Sent. Main takes it off stock at the next sync; it shows as confirmed after "
                                               "that."),
                                QStringLiteral("تم الإرسال. تخصمه المحطة الرئيسية من المخزون في المزامنة التالية؛ ويظهر "
                                               "مؤكدًا بعد ذلك.")));
        notice->setObjectName(QStringLiteral("waste-pending"));
        parts.push_back(notice);
    }

    // The tick is kept as the text of the Waste that was ticked, not as a flag. If the target is
    // read again and its text differs, or another Waste is opened, the comparison fails and the
    // box is empty without any code to clear it. A reload that gives the same text keeps the tick.
    const bool ticked = reviewedWaste_ == waste.storedText();
    auto* review = new QCheckBox;
    review->setObjectName(QStringLiteral("waste-decision-review"));
    review->setChecked(ticked);
    review->setEnabled(!busy);
    // Connected after setChecked() above, so setting the first state does not call render() from
    // inside a render.
    connect(review, &QCheckBox::toggled, this, [this, text = waste.storedText()](bool on) {
        reviewedWaste_ = on ? std::optional<std::string>(text) : std::nullopt;
        render();
    });
    parts.push_back(tickRow(review, L::tr(QStringLiteral("I reviewed this Waste and its quantity."),
                                          QStringLiteral("راجعت هذا الهالك وكميته."))));

    QPointer<HumanWasteScreen> self(this);
    HumanWasteController* controller = &controller_;
    BusyButton* confirm = busyButton(
        TvButtonKind::primary,
        L::tr(QStringLiteral("Confirm and send to Main"), QStringLiteral("تأكيد وإرسال للمحطة الرئيسية")),
        QStringLiteral("waste-confirm"), controller_.canConfirm() && ticked,
        in(Part::decision, [controller] { return controller->confirm(); }));
    if (wide) confirm->setMinimumWidth(220);
    parts.push_back(wide ? column({confirm}, 0) : confirm);
    if (wide) static_cast<QVBoxLayout*>(parts.back()->layout())->setAlignment(confirm, Qt::AlignLeading);
    parts.push_back(noteText(L::tr(QStringLiteral("Confirming sends the request. Main executes it at the next sync and "
                                                  "uploads the result."),
                                   QStringLiteral("التأكيد يرسل الطلب. تنفذه المحطة الرئيسية في المزامنة التالية وترفع "
                                                  "النتيجة."))));
    parts.push_back(thinDivider(4));

    // Needs the same tick as confirming. The reason is read from its field at the press, so what
    // was typed after this render is included. The screen is needed only for that and is not
    // touched after the wait.
    BusyButton* cancel = busyButton(
        TvButtonKind::delete_, L::tr(QStringLiteral("Cancel request"), QStringLiteral("إلغاء الطلب")),
        QStringLiteral("waste-cancel"), controller_.canCancel() && ticked, in(Part::decision, [self, controller]() -> QCoro::Task<void> {
            if (!self) co_return;
            QCoro::Task<void> cancelling = controller->cancel(typed(self->fields_[cancelReason].text()));
            co_await std::move(cancelling);
        }));
    if (wide) cancel->setMinimumWidth(160);
    parts.push_back(new UserFieldPair(fields_[cancelReason].box, cancel, 460, 228, true));

    TvButton* toggle = plainButton(TvButtonKind::ghost,
                                   L::tr(QStringLiteral("Send a failed Waste to Main again"),
                                         QStringLiteral("إرسال هالك فشل للمحطة الرئيسية مجددًا")),
                                   QStringLiteral("waste-retry-open"), true, [this] {
                                       // The open state belongs to the screen and not to one
                                       // Waste, so the retry part stays as it was when another
                                       // Waste is opened.
                                       retryOpen_ = !retryOpen_;
                                       render();
                                   });
    TvButtonStyle toggleLook = toggle->buttonStyle();
    toggleLook.paddingStart = 0;
    toggleLook.fontSize = 15;
    toggle->setButtonStyle(toggleLook);
    auto* retryHeader = new QWidget;
    auto* headerRow = new QHBoxLayout(retryHeader);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(toggle);
    headerRow->addWidget(new IconGlyph(retryOpen_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                                       &ToveraColors::text));
    headerRow->addStretch(1);
    parts.push_back(retryHeader);
    // While closed, the retry fields are not placed and stay parked, so their text is still there
    // when the part is opened again.
    if (retryOpen_) {
        std::vector<QWidget*> retryParts;
        retryParts.push_back(noteText(L::tr(QStringLiteral("Copy the four values Main shows for the failed Waste."),
                                            QStringLiteral("انسخ القيم الأربع التي تعرضها المحطة الرئيسية للهالك الذي فشل."))));
        retryParts.push_back(fields_[retryTask].box);
        retryParts.push_back(new UserFieldPair(fields_[retryVersion].box, fields_[retryAttempt].box, 1, 1));
        retryParts.push_back(fields_[retryHash].box);
        BusyButton* retrying = busyButton(
            TvButtonKind::secondary,
            L::tr(QStringLiteral("Send to Main again"), QStringLiteral("إرسال للمحطة الرئيسية مجددًا")),
            QStringLiteral("waste-retry"), controller_.canRetry() && ticked, in(Part::decision, [self]() -> QCoro::Task<void> {
                if (self) co_await self->retry();
            }));
        retryParts.push_back(wide ? column({retrying}, 0) : retrying);
        if (wide) static_cast<QVBoxLayout*>(retryParts.back()->layout())->setAlignment(retrying, Qt::AlignLeading);
        // Holds what retry() found wrong in the typed values before anything was sent. A failure
        // of the sent request comes from the controller and is shown by failureIn(Part::decision)
        // above the Waste.
        if (retryProblem_) {
            auto* problem = new NoticeBanner(TvTone::error, say(*retryProblem_));
            problem->setObjectName(QStringLiteral("waste-retry-problem"));
            announceAlert(problem, say(*retryProblem_));
            retryParts.push_back(problem);
        }
        parts.push_back(column(retryParts, 12));
    }
    return column(parts, 12);
}

// Turns the four copied values into a request and sends it only when all can be read. The old
// problem is cleared first, so each press is judged afresh.
QCoro::Task<void> HumanWasteScreen::retry() {
    retryProblem_.reset();
    bool versionRead = false;
    bool attemptRead = false;
    // The whole trimmed text must be a number: " 2 " gives 2, while "2a" and an empty field leave
    // the flag false and stop here with a message.
    const qlonglong version = trimmedText(fields_[retryVersion].text()).toLongLong(&versionRead);
    const qlonglong attempt = trimmedText(fields_[retryAttempt].text()).toLongLong(&attemptRead);
    if (!versionRead || !attemptRead) {
        retryProblem_ = Words{"Enter the version and the failed attempt number.", "أدخل الإصدار ورقم المحاولة الفاشلة."};
        render();
        co_return;
    }
    // Held in an optional so that the request can be built inside the try and used after it. The
    // order of the arguments is task, version, hash, attempt, which is not the order of the fields
    // on the page.
    std::optional<WasteRetryRequest> request;
    try {
        request.emplace(trimmed(fields_[retryTask].text()), version, trimmed(fields_[retryHash].text()), attempt);
    } catch (const std::exception&) {
        retryProblem_ = Words{"Check the values copied from Main.", "تحقق من القيم المنسوخة من المحطة الرئيسية."};
        render();
        co_return;
    }
    // Takes the old problem off the page before the request goes out.
    render();
    QCoro::Task<void> retrying = controller_.retry(*request);
    co_await std::move(retrying);
}

// Gives only the heading, the reload button and the message for an unloaded or empty history. The
// cards have a holder of their own, so they can stay in place while this part is made anew on each
// render.
QWidget* HumanWasteScreen::savedPanel() {
    const bool busy = controller_.busy();
    std::vector<QWidget*> parts;
    parts.push_back(new PanelHeading(L::tr(QStringLiteral("Saved requests"), QStringLiteral("الطلبات المحفوظة"))));
    parts.push_back(noteText(L::tr(QStringLiteral("A verified response is separate from the current Waste stock status."),
                                   QStringLiteral("التحقق من الاستجابة منفصل عن الحالة الحالية لمخزون الهالك."))));
    HumanWasteController* controller = &controller_;
    BusyButton* reload = busyButton(
        TvButtonKind::secondary,
        L::tr(QStringLiteral("Reload saved actions"), QStringLiteral("إعادة تحميل الإجراءات المحفوظة")),
        QStringLiteral("waste-history-reload"), !busy,
        in(Part::saved, [controller] { return controller->loadHistory(); }));
    parts.push_back(column({reload}, 0));
    static_cast<QVBoxLayout*>(parts.back()->layout())->setAlignment(reload, Qt::AlignLeading);
    const std::vector<StoredWasteAction>& actions = controller_.actions();
    // An empty list before the history has loaded says nothing about what is saved, so this case
    // comes before the one for an empty history.
    if (!controller_.historyLoaded()) {
        auto* notice = new NoticeBanner(
            TvTone::warn, L::tr(QStringLiteral("Saved actions must load before decisions."),
                                QStringLiteral("يجب تحميل الإجراءات المحفوظة قبل اتخاذ القرارات.")));
        notice->setObjectName(QStringLiteral("waste-history-missing"));
        parts.push_back(notice);
    } else if (actions.empty()) {
        parts.push_back(noteText(L::tr(QStringLiteral("No saved Waste actions on this device."),
                                       QStringLiteral("لا توجد إجراءات هالك محفوظة على هذا الجهاز.")),
                                 QStringLiteral("waste-saved-none")));
    }
    return column(parts, 14);
}

// Shows the cards from the end of the controller's list backwards and rebuilds them only when
// needed.
void HumanWasteScreen::renderSavedCards() {
    const std::vector<StoredWasteAction>& actions = controller_.actions();
    const int shown = std::min<int>(savedShown_, static_cast<int>(actions.size()));
    // Closed cards show only their action's kind, state and request: the same actions in the same
    // states keep their cards. An open card follows the controller's every change, so it is drawn anew.
    std::vector<std::pair<std::string, std::string>> look;
    bool anyOpen = false;
    for (int i = 0; i < shown; ++i) {
        // With 5 actions and 3 shown, the indexes are 4, 3 and 2. The same formula builds the
        // cards below, so both loops must change together.
        const StoredWasteAction& action = actions[actions.size() - 1 - static_cast<std::size_t>(i)];
        look.emplace_back(action.id(), action.state());
        anyOpen = anyOpen || openCards_.count(action.id()) > 0;
    }
    if (anyOpen || look != savedLook_) {
        std::vector<QWidget*> cards;
        for (int i = 0; i < shown; ++i) cards.push_back(savedAction(actions[actions.size() - 1 - static_cast<std::size_t>(i)]));
        replaceContent(savedList_, cards);
        // The look is forgotten while a card is open. When the last one is closed the comparison
        // is then against an empty list, which differs, so the cards are drawn once more without
        // the open part. Had the look been kept, it would match and the card would stay open on
        // the page.
        savedLook_ = anyOpen ? decltype(look)() : std::move(look);
    }
    savedList_->setVisible(shown > 0);
    TvButton* more = nullptr;
    if (static_cast<int>(actions.size()) > shown) {
        more = plainButton(TvButtonKind::ghost,
                           L::tr(QStringLiteral("Show more saved actions"), QStringLiteral("عرض المزيد من الإجراءات المحفوظة")),
                           QStringLiteral("waste-saved-more"), true, [this] {
                               savedShown_ += 50;
                               render();
                           });
    }
    // An empty holder is hidden so that it takes no spacing in the panel.
    savedMore_->setVisible(more != nullptr);
    replaceContent(savedMore_, {more});
}

QWidget* HumanWasteScreen::savedAction(const StoredWasteAction& action) {
    // Copied because the handlers below outlive this call, while the action sits in the
    // controller's list, which may be replaced before a press.
    const std::string id = action.id();
    const std::string state = action.state();
    const bool open = openCards_.count(id) > 0;
    std::vector<QWidget*> parts;

    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    auto* kind = new TextView(say(wasteActionKind(action.kind())), {15, QFont::DemiBold, &ToveraColors::text});
    kind->setMaxLines(2);
    titleRow->addWidget(kind, 1);
    auto* chip = new StatusChip(say(wasteChip(state)), wasteTone(state));
    chip->setLabelKey(QStringLiteral("waste-saved-state-") + q(id));
    TvButton* toggle = plainButton(TvButtonKind::ghost, {}, QStringLiteral("waste-saved-toggle-") + q(id), true,
                                   [this, id] {
                                       // erase() gives the number of ids removed. It is 1 for an
                                       // open card, which is thereby closed, and 0 for a closed
                                       // one, which is then added.
                                       if (!openCards_.erase(id)) openCards_.insert(id);
                                       render();
                                   });
    TvButtonStyle toggleLook = toggle->buttonStyle();
    toggleLook.paddingStart = 8;
    toggleLook.paddingEnd = 8;
    toggle->setButtonStyle(toggleLook);
    toggle->setLeading(new IconGlyph(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                                     &ToveraColors::text));
    // The toggle shows only an arrow, so the words for the action's kind are what a screen reader
    // can say for it.
    toggle->setAccessibleName(say(wasteActionKind(action.kind())));
    titleRow->addWidget(toggle, 0, Qt::AlignTop);
    parts.push_back(title);
    // The chip under the kind words, so a narrow panel leaves the words their width.
    auto* chipRow = new QWidget;
    auto* chipLine = new QHBoxLayout(chipRow);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->addWidget(chip);
    chipLine->addStretch(1);
    parts.push_back(chipRow);
    if (say(wasteStatus(state)) != say(wasteChip(state))) parts.push_back(noteText(say(wasteStatus(state))));
    parts.push_back(new TextView(savedSummary(action), {13, QFont::Normal, &ToveraColors::mutedText}));

    if (open) {
        const bool busy = controller_.busy();
        auto* buttons = new QWidget;
        auto* wrap = new WrapLayout(buttons, 12);
        HumanWasteController* controller = &controller_;
        // The button to open the Waste is left out when no id is known. The recover button is
        // always there on an open card but has no action unless the controller allows it.
        if (const std::optional<std::string> waste = savedWaste(action)) {
            wrap->addWidget(busyButton(TvButtonKind::secondary,
                                       L::tr(QStringLiteral("Open this Waste"), QStringLiteral("فتح هذا الهالك")),
                                       QStringLiteral("waste-open-") + q(id), !busy,
                                       in(Part::saved, [controller, branch = action.branchId(), waste = *waste] {
                                           return controller->read(branch, waste);
                                       })));
        }
        wrap->addWidget(busyButton(TvButtonKind::secondary,
                                   L::tr(QStringLiteral("Recover original action"), QStringLiteral("استرداد الإجراء الأصلي")),
                                   QStringLiteral("waste-recover-") + q(id), controller_.canRecover(action),
                                   in(Part::saved, [controller, id] { return controller->recover(id); })));
        parts.push_back(buttons);
        if (controller_.canSettleCreation(action)) parts.push_back(settlement(action));
    }
    return new ChoiceRow(column(parts, 8), nullptr, QStringLiteral("waste-saved-") + q(id));
}

// A creation whose answer was lost: a draft of its branch that matches it is
// taken as its Waste, or, after a fresh read finds none, it is stated that none was made.
QWidget* HumanWasteScreen::settlement(const StoredWasteAction& action) {
    const bool busy = controller_.busy();
    const std::string id = action.id();
    const std::string branch = action.branchId();
    std::vector<QWidget*> parts;
    parts.push_back(noteText(L::tr(QStringLiteral("This draft may have been made. Take it from the branch's recent Waste, "
                                                  "or state that none was made."),
                                   QStringLiteral("ربما أُنشئت هذه المسودة. اعتمدها من هالك الفرع الأخير، أو أكّد أنه لم "
                                                  "تُنشأ أي مسودة."))));
    const bool current = sameId(controller_.recentBranchId(), branch) && !controller_.recentLoading() &&
                         !controller_.recentFailed();
    HumanWasteController* controller = &controller_;
    if (current) {
        for (const RecentWaste& row : settleCandidates(action)) {
            parts.push_back(choiceRow(
                recentSummary(row),
                busyButton(TvButtonKind::secondary, L::tr(QStringLiteral("Take this draft"), QStringLiteral("اعتماد هذه المسودة")),
                           QStringLiteral("waste-settle-") + q(id) + u'-' + q(row.id()), !busy,
                           in(Part::saved, [controller, id, waste = row.id()] {
                               return controller->settleCreation(id, waste);
                           }))));
        }
    }
    auto* actions = new QWidget;
    auto* wrap = new WrapLayout(actions, 12);
    wrap->addWidget(busyButton(TvButtonKind::secondary,
                               L::tr(QStringLiteral("Find this draft"), QStringLiteral("البحث عن هذه المسودة")),
                               QStringLiteral("waste-settle-find-") + q(id), !busy,
                               in(Part::saved, [controller, branch] { return controller->loadRecent(branch); })));
    QPointer<HumanWasteScreen> self(this);
    wrap->addWidget(busyButton(TvButtonKind::ghost, L::tr(QStringLiteral("No draft was made"), QStringLiteral("لم تُنشأ أي مسودة")),
                               QStringLiteral("waste-settle-none-") + q(id), !busy,
                               in(Part::saved, [self, id, branch]() -> QCoro::Task<void> {
                                   if (self) co_await self->settleNone(id, branch);
                               })));
    parts.push_back(actions);
    return column(parts, 8);
}

// Finds the recent drafts that could be the one this creation made: status DRAFT, the same
// quantity as shown and the same reason code. Nothing else is compared, so several may match and
// the user picks. The branch of the recent list is not checked here; the caller must know that it
// is the action's.
std::vector<RecentWaste> HumanWasteScreen::settleCandidates(const StoredWasteAction& action) const {
    Json request;
    try {
        request = parseJsonText(action.rawRequest());
    } catch (const std::exception& error) {
        logFailure("waste_screen", error);
    }
    // After a failed parse the value is still null, so this test covers both unreadable text and
    // JSON that is not an object.
    if (!request.is_object()) return {};
    const std::optional<std::string> quantityText = textOrNone(request, "base_unit_quantity");
    const std::optional<std::string> reasonText = textOrNone(request, "reason_code");
    std::vector<RecentWaste> candidates;
    if (!quantityText || !reasonText) return candidates;
    for (const RecentWaste& row : controller_.recent()) {
        if (row.status() == "DRAFT" && decimal(row.quantity()) == decimal(*quantityText) && row.reasonCode() == *reasonText) {
            candidates.push_back(row);
        }
    }
    return candidates;
}

// States that a creation made no draft, but only after a fresh read of the branch finds none that
// matches. Both ids are taken by value, as they are used after the wait.
QCoro::Task<void> HumanWasteScreen::settleNone(std::string actionId, std::string branchId) {
    QPointer<HumanWasteScreen> self(this);
    QPointer<HumanWasteController> controller(&controller_);
    QCoro::Task<void> reading = controller_.loadRecent(branchId);
    co_await std::move(reading);
    if (!self || !controller) co_return;
    // A failed read, or a list that now belongs to another branch, shows nothing about this
    // creation. Having no candidates counts only with a good list for the right branch.
    if (!sameId(controller_.recentBranchId(), branchId) || controller_.recentFailed()) co_return;
    // Looked up after the wait, because the controller's list may have changed during it. The
    // pointer is used only up to the next wait, and settleCreation() gets the id instead.
    const StoredWasteAction* action = nullptr;
    for (const StoredWasteAction& saved : controller_.actions()) {
        if (saved.id() == actionId) action = &saved;
    }
    if (action == nullptr) co_return;
    // A draft that could be this creation is shown for the user to take; nothing is stated while one is.
    if (!settleCandidates(*action).empty()) co_return;
    QCoro::Task<void> settling = controller_.settleCreation(actionId, std::nullopt);
    co_await std::move(settling);
}

// A creation shows its quantity, reason and branch, read from the saved request. Other kinds show
// the branch alone, and so does a creation whose request cannot be read, so a bad entry still gets
// its card.
QString HumanWasteScreen::savedSummary(const StoredWasteAction& action) const {
    const QString branch = isolatedName(branchName(action.branchId()));
    if (action.kind() != "CREATE") return branch;
    Json request;
    try {
        request = parseJsonText(action.rawRequest());
    } catch (const std::exception& error) {
        logFailure("waste_screen", error);
        return branch;
    }
    if (!request.is_object()) return branch;
    QStringList parts;
    if (const std::optional<std::string> quantityText = textOrNone(request, "base_unit_quantity")) {
        parts << decimal(*quantityText) + L::tr(QStringLiteral(" base units"), QStringLiteral(" وحدة أساسية"));
    }
    parts << say(wasteReason(textOrNone(request, "reason_code").value_or("")));
    parts << branch;
    return parts.join(QStringLiteral(" · "));
}

// The action's own Waste id comes first. Without one, the saved answer is searched for an id, so a
// creation that was answered can still be opened. An answer that cannot be parsed is logged and
// counts as having none.
std::optional<std::string> HumanWasteScreen::savedWaste(const StoredWasteAction& action) const {
    if (std::optional<std::string> waste = action.wasteId()) return waste;
    const std::optional<std::string> response = action.rawResponse();
    if (!response) return std::nullopt;
    try {
        const Json answer = parseJsonText(*response);
        if (answer.is_object()) return textOrNone(answer, "id");
    } catch (const std::exception& error) {
        logFailure("waste_screen", error);
    }
    return std::nullopt;
}

// Offers two ways to open a Waste: pick it from the branch's recent list, or type its id. The
// typed form appears when the account has no branches to list or when the list of the chosen
// branch failed to load; with branches the picker still gives the branch and only the Waste is
// typed.
QWidget* HumanWasteScreen::readSection(bool wide) {
    Q_UNUSED(wide);
    const bool busy = controller_.busy();
    const bool listed = !controller_.branches().empty();
    // False while the controller holds another branch's list or none, so those rows and that
    // list's failure are not taken for this branch's.
    const bool current = listed && sameId(controller_.recentBranchId(), readBranchId_);
    const bool typedForm = !listed || (current && !controller_.recentLoading() && controller_.recentFailed());
    std::vector<QWidget*> parts;
    parts.push_back(subheading(L::tr(QStringLiteral("Open a Waste made elsewhere"), QStringLiteral("فتح هالك أُنشئ في مكان آخر"))));
    parts.push_back(noteText(
        listed ? L::tr(QStringLiteral("Saved requests open with their Open button. The branch's Waste from Main and other "
                                      "computers is listed here, newest first."),
                       QStringLiteral("تُفتح الطلبات المحفوظة بزر فتح. هالك الفرع من المحطة الرئيسية والأجهزة الأخرى يظهر "
                                      "هنا، الأحدث أولًا."))
               : L::tr(QStringLiteral("Saved requests open with their Open button. This account cannot list its branches, "
                                      "so copy the branch and the Waste from Main."),
                       QStringLiteral("تُفتح الطلبات المحفوظة بزر فتح. لا يستطيع هذا الحساب عرض فروعه، فانسخ الفرع والهالك "
                                      "من المحطة الرئيسية."))));
    Field& branchField = fields_[readBranch];
    Field& wasteField = fields_[readWaste];
    branchField.required->setVisible(readChecked_ && !listed && isBlankText(branchField.text()));
    wasteField.required->setVisible(readChecked_ && typedForm && isBlankText(wasteField.text()));
    if (listed) {
        QWidget* picker = branchPicker(QStringLiteral("waste-read-branch"), {"Branch", "الفرع"}, readBranchId_,
                                       readChecked_, &HumanWasteScreen::readBranchChosen);
        TvButton* reload = plainButton(TvButtonKind::secondary, L::tr(QStringLiteral("Reload list"), QStringLiteral("تحديث القائمة")),
                                       QStringLiteral("waste-read"), !busy && !controller_.recentLoading(),
                                       [this] { reloadRecent(); });
        parts.push_back(new UserFieldPair(picker, reload, 340, 348, true));
        // The line keeps its place and a reload of the branch shown keeps its rows meanwhile: the page has the
        // same height whenever the answer comes.
        const bool loading = !current || controller_.recentLoading();
        parts.push_back(progressLine(QStringLiteral("waste-recent-loading"), loading));
        // Remembers the branch whose rows were last shown in full, and nothing after a failure.
        // While loading it is left as it was, so the next line can tell a reload from a first
        // load.
        if (!loading) recentShownBranch_ = typedForm ? std::nullopt : readBranchId_;
        // Once branch A is loaded, a reload of A keeps its rows, as the list is still for A and A
        // was the last one shown. After a choice of B the list is not current and no rows show.
        // After a failed load the remembered branch is empty, so a reload shows only the progress
        // line.
        const bool listShown = !typedForm && (!loading || (current && sameId(recentShownBranch_, readBranchId_)));
        if (listShown && controller_.recent().empty()) {
            parts.push_back(noteText(L::tr(QStringLiteral("No Waste recorded for this branch yet."),
                                           QStringLiteral("لا يوجد هالك مسجل لهذا الفرع بعد.")),
                                     QStringLiteral("waste-recent-none")));
        } else if (listShown) {
            const std::vector<RecentWaste>& recent = controller_.recent();
            const int shown = std::min<int>(recentShown_, static_cast<int>(recent.size()));
            std::vector<QWidget*> rows;
            HumanWasteController* controller = &controller_;
            for (int i = 0; i < shown; ++i) {
                const RecentWaste& row = recent[static_cast<std::size_t>(i)];
                // Rows are shown only for a current list, and that needs a chosen branch, so
                // readBranchId_ can be dereferenced for the handler. The ids are copied, as the
                // list may be replaced before the press.
                rows.push_back(choiceRow(
                    recentSummary(row),
                    busyButton(TvButtonKind::secondary, L::tr(QStringLiteral("Open"), QStringLiteral("فتح")),
                               QStringLiteral("waste-recent-open-") + q(row.id()), !busy,
                               in(Part::read, [controller, branch = *readBranchId_, id = row.id()] {
                                   return controller->read(branch, id);
                               }))));
            }
            if (static_cast<int>(recent.size()) > shown) {
                rows.push_back(plainButton(TvButtonKind::ghost,
                                           L::tr(QStringLiteral("Show more Waste"), QStringLiteral("عرض المزيد من الهالك")),
                                           QStringLiteral("waste-recent-more"), true, [this] {
                                               recentShown_ += 10;
                                               render();
                                           }));
            }
            parts.push_back(column(rows, 8));
        }
    } else {
        parts.push_back(branchField.box);
    }
    if (typedForm) {
        if (listed) {
            parts.push_back(noteText(L::tr(QStringLiteral("The branch's Waste could not be listed. Reload the list, or copy "
                                                          "the Waste from Main."),
                                           QStringLiteral("تعذر عرض هالك الفرع. حدّث القائمة، أو انسخ الهالك من المحطة "
                                                          "الرئيسية.")),
                                     QStringLiteral("waste-recent-failed")));
        }
        parts.push_back(wasteField.box);
        QPointer<HumanWasteScreen> self(this);
        // The key waste-read is the reload button's when branches are listed, so the typed form
        // then uses another one and the two names do not meet on one page.
        BusyButton* open = busyButton(TvButtonKind::secondary,
                                      L::tr(QStringLiteral("Open this Waste"), QStringLiteral("فتح هذا الهالك")),
                                      listed ? QStringLiteral("waste-read-typed") : QStringLiteral("waste-read"), !busy,
                                      in(Part::read, [self]() -> QCoro::Task<void> {
                                          if (self) co_await self->read();
                                      }));
        parts.push_back(column({open}, 0));
        static_cast<QVBoxLayout*>(parts.back()->layout())->setAlignment(open, Qt::AlignLeading);
    }
    return column(parts, 12);
}

// Name, batch, quantity, reason, status and time in one line. settlement() uses the same line, so
// a draft looks alike in both places.
QString HumanWasteScreen::recentSummary(const RecentWaste& row) const {
    QStringList parts{isolatedName(q(row.productName())), isolatedBatch(row.batchNumber()),
                      decimal(row.quantity()) + L::tr(QStringLiteral(" base units"), QStringLiteral(" وحدة أساسية")),
                      say(wasteReason(row.reasonCode())), say(wasteChip(row.status())),
                      wasteWhen(row.createdAt(), L::isArabic())};
    return parts.join(QStringLiteral(" · "));
}

// Opens the typed Waste. Both Return in the id field and the button end here, and each sets
// failurePart_ to the read part beforehand.
QCoro::Task<void> HumanWasteScreen::read() {
    if (controller_.busy()) co_return;
    const bool listed = !controller_.branches().empty();
    readChecked_ = true;
    // With listed branches only the Waste id is typed and the picker must have a choice; otherwise
    // both ids are typed and both are checked. validate() comes first, so the id's mark is set
    // even when no branch is chosen.
    const bool filled = listed ? validate({readWaste}) && readBranchId_ : validate({readBranch, readWaste});
    if (!filled) {
        render();
        co_return;
    }
    const std::string branch = listed ? *readBranchId_ : trimmed(fields_[readBranch].text());
    if (branch.empty()) co_return;
    QCoro::Task<void> reading = controller_.read(branch, trimmed(fields_[readWaste].text()));
    co_await std::move(reading);
}

}  // namespace tovera
