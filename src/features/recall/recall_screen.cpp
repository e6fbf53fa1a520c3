/*
 * Lets a signed-in user find a medicine by name or scan, choose a batch, give a reason and issue a
 * recall, and shows the saved requests with a way to send an unconfirmed one again. Input fields
 * are made once and placed into a page that is rebuilt when the look changes; the render methods
 * then copy the controller's state and the screen's own lookup state into the widgets. Lookups are
 * coroutines that share one counter, so a late answer to an older lookup is dropped. Issuing and
 * recovering go through the controller, whose changed signal brings the result back to the page.
 */
#include "features/recall/recall_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>

#include "features/auth/user_account_parts.h"
#include "features/scanning/scanned_code.h"
#include "features/scanning/scanner_listener.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/json.h"
#include "transport/human_cloud_client.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tick_words.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr const char* kTag = "recall_screen";
constexpr int kReasonLimit = 2000;
constexpr int kWideFrom = 900;
const QString kDot = QStringLiteral(" · ");

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

// The form of a batch id used as key in labels_ and asked_, so ids that differ only in letter case
// share one label and one question.
std::string lowerId(const std::string& text) { return s(q(text).toLower()); }

TextView* errorLine(const QString& key) {
    auto* line = new TextView({}, {.size = 13, .color = &ToveraColors::red});
    line->setObjectName(key);
    line->hide();
    return line;
}

const Words kNoBatchNumber{QStringLiteral("No batch number"), QStringLiteral("بدون رقم تشغيلة")};
const Words kBatch{QStringLiteral("Batch"), QStringLiteral("تشغيلة")};

}  // namespace

// A code that is not listed falls through to the last words, which treat the outcome as
// unconfirmed and point to recovering the saved request. The two branch codes say instead that
// nothing was issued and that the recall is to be issued again later.
Words recallFailure(const std::string& code) {
    if (code == "PERMISSION_DENIED") {
        return {QStringLiteral("Your account does not have permission to issue this Recall."),
                QStringLiteral("حسابك لا يملك صلاحية إصدار هذا السحب.")};
    }
    if (code == "AUTHENTICATION_REQUIRED") return {QStringLiteral("Sign in again to continue."), QStringLiteral("سجّل الدخول مجددًا للمتابعة.")};
    if (code == "SERVICE_UNAVAILABLE") {
        return {QStringLiteral("The service is unavailable. Recover the original request when connected."),
                QStringLiteral("الخدمة غير متاحة. استرجع الطلب الأصلي بعد الاتصال.")};
    }
    if (code == "HISTORY_UNAVAILABLE") {
        return {QStringLiteral("Saved request history is unavailable. Issuance is blocked."),
                QStringLiteral("سجل الطلبات المحفوظة غير متاح. إصدار السحب متوقف.")};
    }
    if (code == "INVALID_DATA") {
        return {QStringLiteral("The request or the server's answer could not be checked."),
                QStringLiteral("تعذر التحقق من الطلب أو من رد الخادم.")};
    }
    if (code == "BRANCH_FULL_SYNC_PAUSED") {
        return {QStringLiteral("No Recall was issued: a branch's Main is running a Full Sync. Issue it again once the Full "
                               "Sync has finished."),
                QStringLiteral("لم يصدر السحب: المحطة الرئيسية في أحد الفروع تجري مزامنة كاملة. أصدره مجددًا بعد انتهاء "
                               "المزامنة الكاملة.")};
    }
    if (code == "BRANCH_DAY_CLOSED") {
        return {QStringLiteral("No Recall was issued: a branch's business day is closed. Issue it again once the next day "
                               "is open."),
                QStringLiteral("لم يصدر السحب: يوم العمل مغلق في أحد الفروع. أصدره مجددًا بعد فتح اليوم التالي.")};
    }
    if (code == "REQUEST_REJECTED") {
        return {QStringLiteral("The service rejected the request. Review its saved state before continuing."),
                QStringLiteral("رفضت الخدمة الطلب. راجع حالته المحفوظة قبل المتابعة.")};
    }
    return {QStringLiteral("The outcome could not be confirmed. Recover the saved original request."),
            QStringLiteral("تعذر تأكيد النتيجة. استرجع الطلب الأصلي المحفوظ.")};
}

// A state other than the three named ones reads as an unknown outcome, so an unexpected value is
// not shown as confirmed or rejected.
Words recallChip(const std::string& state) {
    if (state == "VERIFIED") return {QStringLiteral("Issuance confirmed"), QStringLiteral("تم تأكيد إصدار السحب")};
    if (state == "REJECTED") return {QStringLiteral("Request rejected"), QStringLiteral("الطلب مرفوض")};
    if (state == "NOT_SENT") return {QStringLiteral("Request not sent"), QStringLiteral("الطلب لم يُرسل")};
    return {QStringLiteral("Outcome unknown"), QStringLiteral("النتيجة غير معروفة")};
}

// Differs from the chip's words just for an unknown outcome. renderSaved() compares the two texts
// and adds a second line when they differ, so new words here also change the table.
Words recallState(const std::string& state) {
    if (state == "VERIFIED" || state == "REJECTED" || state == "NOT_SENT") return recallChip(state);
    return {QStringLiteral("Outcome unknown — recover original request"), QStringLiteral("النتيجة غير معروفة — استرجع الطلب الأصلي")};
}

// A request that was not sent and one with an unknown outcome share the warning tone, as both
// still wait to be sent again.
TvTone recallTone(const std::string& state) {
    if (state == "VERIFIED") return TvTone::ok;
    if (state == "REJECTED") return TvTone::error;
    return TvTone::warn;
}

// The fields must exist before build(), which sets their words and places them in the page. Since
// a change of look calls build() alone, typed text, the tick and the results found so far outlast
// the new page.
HumanRecallScreen::HumanRecallScreen(HumanRecallController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), page_(new QWidget) {
    setObjectName(QStringLiteral("recall-screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pageLayout = new QVBoxLayout(page_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // Scans are read only while no text field has the focus: typed keys stay typing.
    layout->addWidget(new ScannerListener(page_, [this](const QString& code) { scan(code); }, false));
    makeFields();
    build();
    connect(&controller_, &HumanRecallController::changed, this, [this] { render(); });
    onLookChanged(this, [this] { build(); });
}

HumanRecallScreen::~HumanRecallScreen() = default;

// Runs once per screen. The handlers connected here reach widgets such as reasonError_ that
// build() makes, so they rely on the page having been built before the user can act.
void HumanRecallScreen::makeFields() {
    medicine_ = new QLineEdit;
    medicine_->setObjectName(QStringLiteral("recall-medicine"));
    wordsDirection(medicine_);
    source_ = new QLineEdit;
    source_->setObjectName(QStringLiteral("recall-source"));
    wordsDirection(source_);
    reason_ = new QLineEdit;
    reason_->setObjectName(QStringLiteral("recall-reason"));
    wordsDirection(reason_);
    reviewed_ = new QCheckBox;
    reviewed_->setObjectName(QStringLiteral("recall-reviewed"));
    products_ = new QComboBox;
    products_->setObjectName(QStringLiteral("recall-product"));
    batches_ = new QComboBox;
    batches_->setObjectName(QStringLiteral("recall-batch"));

    connect(medicine_, &QLineEdit::returnPressed, this, [this] { search(); });
    // The tick stands for the exact batch, source and reason on the page, so typing in either
    // field takes it back. textEdited reports the user's typing and not text set by code.
    connect(source_, &QLineEdit::textEdited, this, [this] { clearReviewed(); });
    connect(reason_, &QLineEdit::textEdited, this, [this] {
        reasonError_->hide();
        clearReviewed();
    });
    connect(reviewed_, &QCheckBox::toggled, this, [this] { renderIssue(); });
    // The box's index is used as a position in found_, which works because renderIssue() adds the
    // products in that order. activated comes from a choice by the user, so refilling the box does
    // not start a batch lookup.
    connect(products_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(found_.size())) return;
        pickMedicine(found_[static_cast<std::size_t>(index)], std::nullopt);
    });
    connect(batches_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(batchList_.size())) return;
        // The id is kept instead of the index, so renderIssue() can find the choice again after it
        // has refilled the box.
        chosenBatch_ = batchList_[static_cast<std::size_t>(index)].id();
        batchError_->hide();
        clearReviewed();
    });
}

// Taking the tick off already draws the form through the toggled signal; the call after it covers
// the case where the tick was not set.
void HumanRecallScreen::clearReviewed() {
    if (reviewed_->isChecked()) reviewed_->setChecked(false);
    renderIssue();
}

// Makes everything that depends on language or look anew, then puts the lasting fields into it.
// New widgets start empty or hidden, so render() has to follow to bring back the banner, choices
// and saved rows.
void HumanRecallScreen::build() {
    // Set before issuePanel(), which takes this accessible name as the visible words beside the
    // tick box as well.
    reviewed_->setAccessibleName(L::tr(QStringLiteral("I reviewed this batch and reason. This Recall applies across the pharmacy."),
                                       QStringLiteral("راجعت التشغيلة والسبب. يسري هذا السحب على مستوى الصيدلية.")));
    medicine_->setPlaceholderText(L::tr(QStringLiteral("Search by name, or scan the box"), QStringLiteral("ابحث بالاسم أو امسح العلبة")));
    reason_->setPlaceholderText(L::tr(QStringLiteral("Reason for the Recall"), QStringLiteral("سبب السحب")));
    banner_ = new NoticeBanner(TvTone::error, {});
    banner_->setObjectName(QStringLiteral("recall-failure"));
    banner_->hide();
    QWidget* issue = issuePanel();
    QWidget* saved = savedPanel();
    auto* unsupported = new UserPanel(UserPanelSetup{
        .children = {userMuted(L::tr(QStringLiteral("Recalls cannot be listed or cancelled here yet. If a branch's Main "
                                                    "misses a Recall, Main picks it up again by itself at its next sync."),
                                     QStringLiteral("لا يمكن عرض السحوبات أو إلغاؤها هنا بعد. إذا فات المحطة الرئيسية في "
                                                    "أحد الفروع سحبٌ ما، تلتقطه بنفسها في مزامنتها التالية.")))}});
    unsupported->setObjectName(QStringLiteral("recall-unsupported"));
    // Guarded pointers, because the content callback below keeps them and may be called when a
    // panel has already been deleted; a plain pointer would then dangle.
    QPointer<QWidget> panels[] = {issue, saved, unsupported};
    PageBodySetup setup{
        .title = L::tr(QStringLiteral("Recall"), QStringLiteral("السحب")),
        .subtitle = L::tr(QStringLiteral("Issue a Recall for a batch. Each branch Main quarantines it after its next sync "
                                         "and reports what it found."),
                          QStringLiteral("أصدر سحبًا لتشغيلة. تحجرها المحطة الرئيسية في كل فرع بعد مزامنتها التالية وتبلغ "
                                         "عما وجدته.")),
        .titleKey = QStringLiteral("recall-title"),
        .notices = {banner_.data()},
        .wideWidth = kWideFrom,
    };
    // Arranges the existing panels for the given size and makes none itself. On a wide page the
    // issue button is held at 240 and the panels stand side by side; on a narrow one the button
    // fills the width.
    setup.content = [this, panels](PageContentSize size) -> QWidget* {
        if (issueButton_) {
            TvButtonStyle style = tvButton(TvButtonKind::delete_, true);
            if (size.wide) {
                style.minimumWidth = 240;
                style.maximumWidth = 240;
            }
            issueButton_->setButtonStyle(style);
            issueButton_->setSizePolicy(size.wide ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        auto* content = userColumn({}, 24);
        if (panels[0] && panels[1]) {
            userColumnLayout(content)->addWidget(panelColumns({{700, panels[0].data()}, {508, panels[1].data()}}, size.wide, 0));
        }
        if (panels[2]) userColumnLayout(content)->addWidget(panels[2].data());
        return content;
    };
    auto* body = new PageBody(std::move(setup));
    // Owned by the body until it lays them out, so a page never shown leaves none behind.
    for (QWidget* panel : {issue, saved, static_cast<QWidget*>(unsupported)}) {
        if (panel->parentWidget() == nullptr) panel->setParent(body);
    }
    // Set before render(), which returns at once while there is no body.
    body_ = body;
    rebuildPage(static_cast<QBoxLayout*>(page_->layout()), held_, body);
    render();
}

// Buttons, notes and error lines are new on each call, while the text fields, boxes and tick are
// the lasting ones from makeFields(). The members must point to the new widgets before the panel
// is put together, as its list of children reads them.
QWidget* HumanRecallScreen::issuePanel() {
    searchButton_ = new TvButton(tvButton(TvButtonKind::secondary));
    searchButton_->setObjectName(QStringLiteral("recall-medicine-search"));
    searchButton_->setLeading(new IconGlyph(QStringLiteral("search"), 22, &ToveraColors::text));
    // The button shows a glyph alone, so the tooltip also serves as its name for assistive
    // technology.
    searchButton_->setToolTip(L::tr(QStringLiteral("Search"), QStringLiteral("بحث")));
    searchButton_->setAccessibleName(searchButton_->toolTip());
    connect(searchButton_, &QPushButton::clicked, this, [this] { search(); });
    auto* searchRow = new QWidget;
    auto* row = new QHBoxLayout(searchRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(medicine_, 1);
    row->addWidget(searchButton_);

    scanNote_ = noteText({}, QStringLiteral("recall-scan-note"));
    medicineNote_ = userColumn({});
    medicineNote_->setObjectName(QStringLiteral("recall-medicine-note"));
    batchError_ = errorLine(QStringLiteral("recall-batch-error"));
    reasonError_ = errorLine(QStringLiteral("recall-reason-error"));
    issueButton_ = new TvButton(tvButton(TvButtonKind::delete_, true), L::tr(QStringLiteral("Issue Recall"), QStringLiteral("إصدار سحب")));
    issueButton_->setObjectName(QStringLiteral("recall-issue"));
    connect(issueButton_, &QPushButton::clicked, this, [this] { submit(); });

    auto* panel = new UserPanel(UserPanelSetup{
        .title = L::tr(QStringLiteral("Issue Recall"), QStringLiteral("إصدار سحب")),
        .children = {
            new UserFieldPair(labeledField(L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), searchRow),
                              labeledField(L::tr(QStringLiteral("Source notice (optional)"), QStringLiteral("الإشعار المصدر (اختياري)")),
                                           source_)),
            new UserFieldPair(labeledField(L::tr(QStringLiteral("Pick the medicine"), QStringLiteral("اختر الدواء")), products_),
                              userColumn({labeledField(L::tr(QStringLiteral("Recall batch"), QStringLiteral("تشغيلة السحب")), batches_),
                                      batchError_.data()},
                                     4)),
            scanNote_.data(),
            medicineNote_.data(),
            userColumn({labeledField(L::tr(QStringLiteral("Reason"), QStringLiteral("السبب")), reason_), reasonError_.data()}, 4),
            new NoticeBanner(TvTone::warn, L::tr(QStringLiteral("This cannot be undone"), QStringLiteral("لا يمكن التراجع عن هذا")),
                             L::tr(QStringLiteral("Every branch quarantines the batch after its next sync. Sales of this batch stop there."),
                                   QStringLiteral("كل فرع يحجر التشغيلة بعد مزامنته التالية. يتوقف بيع هذه التشغيلة هناك."))),
            tickRow(reviewed_, reviewed_->accessibleName()),
            issueButton_.data(),
            noteText(L::tr(QStringLiteral("Issuance is reviewed and saved on this computer before it is sent, so a lost "
                                          "answer is recovered rather than repeated."),
                           QStringLiteral("يُراجع الإصدار ويُحفظ على هذا الجهاز قبل إرساله، فيُسترجع الرد المفقود بدل تكراره."))),
        }});
    panel->setObjectName(QStringLiteral("recall-issue-panel"));
    return panel;
}

// Lays out the empty, hidden or unfilled parts of the saved list; renderSaved() gives them their
// rows, details and visibility.
QWidget* HumanRecallScreen::savedPanel() {
    refreshButton_ = new TvButton(tvButton(TvButtonKind::ghost));
    refreshButton_->setObjectName(QStringLiteral("recall-refresh"));
    refreshButton_->setLeading(new IconGlyph(QStringLiteral("refresh"), 22, &ToveraColors::text));
    refreshButton_->setToolTip(L::tr(QStringLiteral("Refresh saved requests"), QStringLiteral("تحديث الطلبات المحفوظة")));
    refreshButton_->setAccessibleName(refreshButton_->toolTip());
    connect(refreshButton_, &QPushButton::clicked, this, [this] { controller_.load(); });
    savedBusy_ = userProgressLine(QStringLiteral("recall-saved-busy"));
    savedEmpty_ = userMuted(L::tr(QStringLiteral("No Recall requests saved for this account."),
                                  QStringLiteral("لا توجد طلبات سحب محفوظة لهذا الحساب.")),
                            QStringLiteral("recall-saved-empty"));
    // Two columns in the panel's narrow width: the recall with its batch and day, and its state. Three cut the
    // words of each into pieces at a desk window.
    table_ = new TvRowsTable({{L::tr(QStringLiteral("Recall"), QStringLiteral("السحب")), 11},
                              {L::tr(QStringLiteral("State"), QStringLiteral("الحالة")), 9, true}});
    table_->setObjectName(QStringLiteral("recall-table"));
    connect(table_, &TvRowsTable::rowTapped, this, [this](const QString& key) {
        // Takes the id back out of the row key made in renderSaved(): "recall-row-42" gives "42".
        // Both places must use the same prefix, or the tapped issue is not found.
        pickedId_ = s(key.mid(QStringLiteral("recall-row-").size()));
        // Later: the tap came from inside the view whose rows the redraw replaces.
        QMetaObject::invokeMethod(this, [this] { renderSaved(); }, Qt::QueuedConnection);
    });
    waitingNote_ = noteText({}, QStringLiteral("recall-waiting-note"));
    details_ = new KeyValueRows({}, 140, 420);
    details_->setObjectName(QStringLiteral("recall-details"));
    // Stays in the panel as an empty place for the send-again button, which renderSaved() removes
    // and makes anew.
    recoverHolder_ = userColumn({});
    auto* panel = new UserPanel(UserPanelSetup{
        .title = L::tr(QStringLiteral("Saved requests"), QStringLiteral("الطلبات المحفوظة")),
        .trailing = refreshButton_.data(),
        .children = {savedEmpty_.data(), table_.data(), waitingNote_.data(), details_.data(), recoverHolder_.data()},
        .flushChildren = {savedBusy_.data()}});
    panel->setObjectName(QStringLiteral("recall-saved-panel"));
    return panel;
}

// The guard stops a nested call, should setting a widget lead back here while a drawing is under
// way.
void HumanRecallScreen::render() {
    if (!body_ || rendering_) return;
    rendering_ = true;
    const std::optional<std::string>& failure = controller_.failure();
    if (failure) {
        const QString text = L::tr(recallFailure(*failure));
        // The alert is announced when the banner was hidden or its words changed. Changed signals
        // also come for other reasons, and without this test each of them would have the same
        // failure read out again.
        if (banner_->isHidden() || banner_->detail()->text() != text) {
            banner_->setDetail(text);
            banner_->show();
            announceAlert(banner_, text);
        }
    } else {
        banner_->hide();
    }
    renderIssue();
    renderSaved();
    rendering_ = false;
}

// Draws the form wholly from the members, so lookups change those first and then call this. Input
// is enabled while the controller is ready; the lookup controls also wait until loading_ is off.
void HumanRecallScreen::renderIssue() {
    if (!body_) return;
    const bool ready = controller_.ready();
    const bool arabic = L::isArabic();
    medicine_->setEnabled(ready);
    searchButton_->setEnabled(ready && !loading_);
    source_->setEnabled(ready);
    reason_->setEnabled(ready);
    reviewed_->setEnabled(ready);
    issueButton_->setEnabled(ready && reviewed_->isChecked());

    {
        const QSignalBlocker quiet(products_);
        products_->clear();
        for (const TransferCatalogProduct& found : found_) products_->addItem(q(found.nameIn(arabic)));
        // Stays -1 when nothing is chosen. An empty combo box selects the first item added to it,
        // so without setting the index afterwards a medicine would look picked that pickMedicine()
        // never handled.
        int current = -1;
        for (std::size_t i = 0; pickedMedicine_ && i < found_.size(); ++i) {
            // Kind and id are compared together, since the results join two searches and the batch
            // lookup also needs both.
            if (found_[i].kind() == pickedMedicine_->kind() && found_[i].id() == pickedMedicine_->id()) current = static_cast<int>(i);
        }
        products_->setCurrentIndex(current);
    }
    products_->setEnabled(ready && !loading_ && !found_.empty());
    {
        const QSignalBlocker quiet(batches_);
        batches_->clear();
        int current = -1;
        for (std::size_t i = 0; i < batchList_.size(); ++i) {
            const TransferCatalogBatch& batch = batchList_[i];
            QString text = batch.number() ? q(*batch.number()) : L::tr(kNoBatchNumber);
            // The status is put into the words, for example "A17 · already recalled", and does not
            // remove the batch from the box.
            if (batch.status() == "RECALLED") text += kDot + L::tr(QStringLiteral("already recalled"), QStringLiteral("مسحوبة بالفعل"));
            batches_->addItem(text);
            if (chosenBatch_ && *chosenBatch_ == batch.id()) current = static_cast<int>(i);
        }
        batches_->setCurrentIndex(current);
    }
    batches_->setEnabled(ready && !loading_ && !batchList_.empty());

    scanNote_->setText(scanNoteText_.value_or(QString()));
    scanNote_->setVisible(scanNoteText_.has_value() && !loading_);
    // One note at most is shown: progress goes before a failed lookup, and that before an empty
    // result. The condition for showing the column below repeats these three cases, so a case
    // added here must be added there too.
    clearLayout(medicineNote_->layout());
    if (loading_) {
        userColumnLayout(medicineNote_)->addWidget(userProgressLine(QStringLiteral("recall-loading")));
    } else if (lookupFailed_) {
        userColumnLayout(medicineNote_)->addWidget(noteText(L::tr(QStringLiteral("Medicines could not be loaded. Check the connection and search again."),
                                                       QStringLiteral("تعذر تحميل الأدوية. تحقق من الاتصال وابحث مجددًا."))));
    } else if (searched_ && found_.empty()) {
        userColumnLayout(medicineNote_)->addWidget(noteText(L::tr(QStringLiteral("No medicine matches this name."), QStringLiteral("لا يوجد دواء بهذا الاسم."))));
    }
    medicineNote_->setVisible(loading_ || lookupFailed_ || (searched_ && found_.empty()));
}

// Prefers the label saved with the request, then one learned in this screen from a batch lookup or
// askLabel(), and last the general word for a batch.
QString HumanRecallScreen::batchLabelOf(const StoredRecallIssue& issue) const {
    if (const std::optional<std::string> label = issue.batchLabel(); label && !label->empty()) return q(*label);
    const auto known = labels_.find(lowerId(issue.request().manufacturingBatchId()));
    return known != labels_.end() ? known->second : L::tr(kBatch);
}

// Gives a time just for a verified issue whose stored answer passes the check against its own
// request and the signed-in user. A missing answer, a failed check or an unreadable time gives
// nullopt, so the row leaves the line out and drawing goes on.
std::optional<QString> HumanRecallScreen::issuedAt(const StoredRecallIssue& issue) const {
    if (issue.state() != "VERIFIED") return std::nullopt;
    try {
        const std::optional<RecallIssueResponse> response = issue.response();
        if (!response) return std::nullopt;
        response->verify(issue.request(), controller_.login().user().id());
        const Json root = parseJsonText(response->rawResponse);
        const ProtocolInstant at = ProtocolInstant::parseResponse(stringField(root, "effective_at"));
        // The single space between day and time is relied on in renderSaved(), which breaks the
        // line at the last space.
        return formatLocalDate(at, L::isArabic()) + u' ' + formatLocalTime(at);
    } catch (...) {
        logFailure(kTag, std::current_exception());
        return std::nullopt;
    }
}

// The user's pick comes first, if it is still in the list. Otherwise the list is read from its end
// for an issue that is not verified, and failing that the last one is taken. The pointer leads
// into the controller's list and must not be kept past a change of it.
const StoredRecallIssue* HumanRecallScreen::picked() const {
    const std::vector<StoredRecallIssue>& issues = controller_.issues();
    if (pickedId_) {
        for (const StoredRecallIssue& issue : issues) {
            if (issue.id() == *pickedId_) return &issue;
        }
    }
    for (auto it = issues.rbegin(); it != issues.rend(); ++it) {
        if (it->state() != "VERIFIED") return &*it;
    }
    return issues.empty() ? nullptr : &issues.back();
}

// Draws the saved list, the details of the chosen issue and its send-again button. It is also
// called without a controller change, after a tap or when a label arrives, so it reads everything
// afresh.
void HumanRecallScreen::renderSaved() {
    const std::vector<StoredRecallIssue>& issues = controller_.issues();
    refreshButton_->setEnabled(controller_.active() && !controller_.busy());
    savedBusy_->setVisible(controller_.busy());
    savedEmpty_->setVisible(controller_.historyLoaded() && issues.empty());
    const StoredRecallIssue* chosen = picked();
    std::vector<TvRowData> rows;
    rows.reserve(issues.size());
    int waiting = 0;
    const TvTextStyle muted{.size = 12, .color = &ToveraColors::mutedText};
    // Read from the end, in the same direction in which picked() looks for its default.
    for (auto it = issues.rbegin(); it != issues.rend(); ++it) {
        const StoredRecallIssue& issue = *it;
        const std::string state = issue.state();
        // Rejected and unsent requests count too, which matches the test below for offering the
        // send-again button.
        if (state != "VERIFIED") ++waiting;
        // The reason is what tells one recall from another: it wraps to its whole length rather than being cut.
        TvCellPart reason = TvCellPart::textOf(q(issue.request().reason()), {.size = 14, .weight = QFont::Bold}, 0);
        reason.key = QStringLiteral("recall-reason-") + q(issue.id());
        TvRowCell recall{.lines = {{.parts = {std::move(reason)}},
                                   {.parts = {TvCellPart::textOf(batchLabelOf(issue), {.size = 13, .color = &ToveraColors::mutedText}, 0)}}}};
        if (std::optional<QString> at = issuedAt(issue)) {
            // The day stays whole on its line; in a narrow column the time goes under it.
            at->replace(u' ', QChar::Nbsp);
            // With "12 May 2025 14:30" all three spaces become non-breaking and then the last one
            // turns back, so the line can break just before "14:30". Where the space found would
            // be the first character, it is left alone.
            if (const qsizetype beforeTime = at->lastIndexOf(QChar::Nbsp); beforeTime > 0) (*at)[beforeTime] = u' ';
            TvCellPart issued = TvCellPart::textOf(*at, muted, 2);
            issued.key = QStringLiteral("recall-issued-") + q(issue.id());
            recall.lines.push_back({.parts = {std::move(issued)}});
        }
        const QString chip = L::tr(recallChip(state));
        TvRowCell stateCell{.lines = {{.parts = {TvCellPart::chipOf(chip, recallTone(state))}}}, .spacing = 4};
        const QString full = L::tr(recallState(state));
        // In practice the second line appears for an unknown outcome, where the full words add
        // that the original request is to be recovered.
        if (full != chip) stateCell.lines.push_back({.parts = {TvCellPart::textOf(full, muted, 0)}});
        rows.push_back({.key = QStringLiteral("recall-row-") + q(issue.id()),
                        .cells = {std::move(recall), std::move(stateCell)},
                        .selected = chosen == &issue,
                        .tappable = true});
    }
    table_->setRows(std::move(rows));
    table_->setVisible(!issues.empty());
    // A single waiting request needs no note, since picked() chooses it unless the user has tapped
    // another.
    waitingNote_->setVisible(waiting > 1);
    if (waiting > 1) {
        waitingNote_->setText(L::tr(QString::number(waiting) + QStringLiteral(" requests need sending again — pick one in the table"),
                                    QString::number(waiting) + QStringLiteral(" طلبات تحتاج إلى إرسالها مرة أخرى — اختر واحدًا من الجدول")));
    }
    // The old button belongs to the issue drawn before, so it goes even when nothing is chosen
    // now.
    clearLayout(recoverHolder_->layout());
    details_->setVisible(chosen != nullptr);
    if (chosen != nullptr) {
        std::vector<KeyValueRows::Row> rowsOf{{L::tr(kBatch), new TextView(batchLabelOf(*chosen), {})},
                                              {L::tr(QStringLiteral("Reason"), QStringLiteral("السبب")),
                                               new TextView(q(chosen->request().reason()), {})}};
        const std::optional<std::string> source = chosen->request().sourceReference();
        // An empty source is treated like an absent one, so the details show no row without a
        // value.
        if (source && !source->empty()) {
            rowsOf.push_back({L::tr(QStringLiteral("Source notice"), QStringLiteral("الإشعار المصدر")), new TextView(q(*source), {})});
        }
        if (const std::optional<QString> at = issuedAt(*chosen)) {
            rowsOf.push_back({L::tr(QStringLiteral("Issued"), QStringLiteral("تاريخ الإصدار")), new TextView(*at, {})});
        }
        details_->setRows(std::move(rowsOf));
        if (chosen->state() != "VERIFIED") {
            auto* again = new TvButton(tvButton(TvButtonKind::secondary),
                                       L::tr(QStringLiteral("Send again (same request)"), QStringLiteral("إرسال مرة أخرى (نفس الطلب)")));
            again->setObjectName(QStringLiteral("recall-recover-") + q(chosen->id()));
            again->setEnabled(controller_.ready());
            // The id is copied into the handler, because the chosen pointer may no longer be valid
            // by the time of the click.
            connect(again, &QPushButton::clicked, this, [this, id = chosen->id()] { recover(id); });
            userColumnLayout(recoverHolder_)->addWidget(again);
        }
    }
    askLabels();
}

// Asks for the batches that have no saved label, no learned label and no earlier question. Several
// issues of one batch lead to one question.
void HumanRecallScreen::askLabels() {
    for (const StoredRecallIssue& issue : controller_.issues()) {
        if (const std::optional<std::string> label = issue.batchLabel(); label && !label->empty()) continue;
        const std::string batchId = lowerId(issue.request().manufacturingBatchId());
        if (labels_.contains(batchId) || asked_.contains(batchId)) continue;
        // Marked before the question is sent, because an answer calls renderSaved(), which comes
        // back here. A batch whose question failed stays marked and is not asked again by this
        // screen.
        asked_.insert(batchId);
        askLabel(issue.request().manufacturingBatchId());
    }
}

// Takes the id by value, since the coroutine goes on after askLabels() has moved to the next issue
// and the saved list may change meanwhile.
QCoro::Task<void> HumanRecallScreen::askLabel(std::string batchId) {
    QPointer<HumanRecallScreen> self(this);
    std::optional<std::string> label;
    try {
        QCoro::Task<std::optional<std::string>> asking = controller_.client().recallBatchLabel(controller_.login(), batchId);
        label = co_await std::move(asking);
    } catch (...) {
        logFailure(kTag, std::current_exception());
    }
    // The screen may be gone after the wait, so the guarded pointer is tested before any member is
    // touched. After a failure or an answer without a label, the row keeps the general word.
    if (!self || !label) co_return;
    labels_[lowerId(batchId)] = q(*label);
    renderSaved();
}

// Does nothing for blank text, during another lookup or while the controller is not ready.
// Otherwise it searches the central products and then the local ones, and shows both as one list.
QCoro::Task<void> HumanRecallScreen::search() {
    const QString text = trimmedText(medicine_->text());
    if (text.isEmpty() || loading_ || !controller_.ready()) co_return;
    // Each lookup takes the next number from the shared counter. If this one took 4 and another
    // has since taken 5, the answer to 4 is dropped, and loading_ is left for lookup 5 to clear.
    const int mine = ++lookup_;
    loading_ = true;
    lookupFailed_ = false;
    reviewed_->setChecked(false);
    renderIssue();
    QPointer<HumanRecallScreen> self(this);
    // Filled once both searches have answered. A failure of either leaves it empty and counts as a
    // failed lookup, so a half result is not shown as the whole.
    std::optional<std::vector<TransferCatalogProduct>> joined;
    try {
        QCoro::Task<std::vector<TransferCatalogProduct>> central =
            controller_.client().searchTransferProducts(controller_.login(), s(text));
        std::vector<TransferCatalogProduct> found = co_await std::move(central);
        // The second search goes through controller_, a member, so the screen has to be tested
        // between the two waits as well.
        if (!self) co_return;
        QCoro::Task<std::vector<TransferCatalogProduct>> local =
            controller_.client().searchLocalProducts(controller_.login(), s(text));
        std::vector<TransferCatalogProduct> own = co_await std::move(local);
        found.insert(found.end(), own.begin(), own.end());
        joined = std::move(found);
    } catch (...) {
        logFailure(kTag, std::current_exception());
    }
    if (!self || lookup_ != mine) co_return;
    loading_ = false;
    if (!joined) {
        lookupFailed_ = true;
        renderIssue();
        co_return;
    }
    found_ = std::move(*joined);
    // The earlier medicine and batch are dropped here, after a good answer; a failed search leaves
    // them as they were. They must go together with found_, since they belong to the old results.
    pickedMedicine_.reset();
    batchList_.clear();
    chosenBatch_.reset();
    searched_ = true;
    renderIssue();
    // A single match is picked without a further tap. loading_ is already off by now, and
    // pickMedicine() takes its own number and turns it on again.
    if (found_.size() == 1) {
        QCoro::Task<void> picking = pickMedicine(found_.front(), std::nullopt);
        co_await std::move(picking);
    }
}

// Loads the batches of one medicine and chooses a batch where the case is clear. The medicine is
// taken by value because the callers pass an element of found_ or a local, and found_ may be
// replaced during the wait. When scanBatches is given it must hold at least one entry, as the note
// reads the first.
QCoro::Task<void> HumanRecallScreen::pickMedicine(TransferCatalogProduct medicine,
                                                  std::optional<std::vector<std::string>> scanBatches) {
    const int mine = ++lookup_;
    pickedMedicine_ = medicine;
    // The old batches go before the wait, so a batch of the former medicine cannot stay chosen
    // under the new one, not even when loading fails.
    batchList_.clear();
    chosenBatch_.reset();
    lookupFailed_ = false;
    loading_ = true;
    reviewed_->setChecked(false);
    renderIssue();
    const bool arabic = L::isArabic();
    QPointer<HumanRecallScreen> self(this);
    std::optional<std::vector<TransferCatalogBatch>> loaded;
    try {
        QCoro::Task<std::vector<TransferCatalogBatch>> reading =
            controller_.client().transferBatches(controller_.login(), medicine.kind(), medicine.id());
        loaded = co_await std::move(reading);
    } catch (...) {
        logFailure(kTag, std::current_exception());
    }
    if (!self || lookup_ != mine) co_return;
    loading_ = false;
    if (!loaded) {
        lookupFailed_ = true;
        renderIssue();
        co_return;
    }
    batchList_ = std::move(*loaded);
    const QString name = q(medicine.nameIn(arabic));
    for (const TransferCatalogBatch& batch : batchList_) {
        // Labels outlive the batch list: submit() reads the chosen batch's label here, and saved
        // issues without their own label use it too, which is why the saved list is drawn again at
        // the end.
        labels_[lowerId(batch.id())] = name + kDot + (batch.number() ? q(*batch.number()) : ToveraLanguage::tr(kNoBatchNumber));
    }
    if (scanBatches) {
        // Only the scanned batch may be chosen, even where the medicine has one batch.
        std::vector<const TransferCatalogBatch*> matching;
        for (const TransferCatalogBatch& batch : batchList_) {
            if (batch.number() && std::find(scanBatches->begin(), scanBatches->end(), *batch.number()) != scanBatches->end()) {
                matching.push_back(&batch);
            }
        }
        // Exactly one match is needed. With batches A17 and B02 and a scan of A17, A17 is chosen;
        // with no match nothing is chosen and the note names the scanned batch.
        if (matching.size() == 1) {
            chosenBatch_ = matching.front()->id();
        } else {
            const QString scanned = q(scanBatches->front());
            scanNoteText_ = L::tr(QStringLiteral("Batch ") + scanned + QStringLiteral(" of this medicine is not in the catalogue yet."),
                                  QStringLiteral("التشغيلة ") + scanned + QStringLiteral(" من هذا الدواء ليست في الكتالوج بعد."));
        }
    } else if (batchList_.size() == 1) {
        chosenBatch_ = batchList_.front().id();
    }
    renderIssue();
    renderSaved();
}

// Looks up a scanned code, which replaces the typed search. It is ignored while the controller is
// not ready or another lookup runs, so a second quick scan does not queue up.
QCoro::Task<void> HumanRecallScreen::scan(QString code) {
    if (!controller_.ready() || loading_) co_return;
    const ScannedCode scanned = ScannedCode::parse(s(code));
    // The product number in the code is used when there is one, otherwise the whole scanned text.
    const std::string lookupCode = scanned.gtin().value_or(scanned.text());
    const int mine = ++lookup_;
    loading_ = true;
    lookupFailed_ = false;
    scanNoteText_.reset();
    reviewed_->setChecked(false);
    medicine_->clear();
    renderIssue();
    QPointer<HumanRecallScreen> self(this);
    // Two levels tell two results apart: an empty outer value means the lookup failed, an empty
    // inner one means it worked and the catalogue has no such product.
    std::optional<std::optional<TransferCatalogProduct>> answer;
    try {
        QCoro::Task<std::optional<TransferCatalogProduct>> finding = controller_.client().productByCode(controller_.login(), lookupCode);
        answer = co_await std::move(finding);
    } catch (...) {
        logFailure(kTag, std::current_exception());
    }
    if (!self || lookup_ != mine) co_return;
    loading_ = false;
    if (!answer) {
        lookupFailed_ = true;
        renderIssue();
        co_return;
    }
    if (!*answer) {
        // A code without a product clears the former results too, so the form cannot offer a batch
        // of the medicine found before.
        found_.clear();
        pickedMedicine_.reset();
        batchList_.clear();
        chosenBatch_.reset();
        scanNoteText_ = L::tr(QStringLiteral("No medicine in the catalogue has this code."), QStringLiteral("لا يوجد دواء في الكتالوج بهذا الرمز."));
        renderIssue();
        co_return;
    }
    const TransferCatalogProduct medicine = **answer;
    found_ = {medicine};
    medicine_->setText(q(medicine.nameIn(L::isArabic())));
    std::optional<std::vector<std::string>> batches;
    // A code that names no batch passes nullopt and not an empty list. pickMedicine() may then
    // choose a medicine's only batch by itself, and it finds a first entry whenever a list is
    // given.
    if (!scanned.batches().empty()) batches = scanned.batches();
    QCoro::Task<void> picking = pickMedicine(medicine, std::move(batches));
    co_await std::move(picking);
}

// Checks the form, then hands the recall to the controller. The batch and reason are tested
// together, so a user who missed both sees both errors at once, and passing a check hides its old
// error.
QCoro::Task<void> HumanRecallScreen::submit() {
    if (!reviewed_->isChecked()) co_return;
    const QString reason = reason_->text();
    const bool noBatch = !chosenBatch_;
    batchError_->setText(L::tr(QStringLiteral("Pick the batch to recall."), QStringLiteral("اختر التشغيلة المراد سحبها.")));
    batchError_->setVisible(noBatch);
    // The size counts UTF-16 units, so a character outside the basic plane counts as two. A reason
    // of 2000 units passes and one of 2001 does not.
    const bool tooLong = reason.size() > kReasonLimit;
    const bool blank = isBlankText(reason);
    reasonError_->setText(tooLong ? L::tr(QStringLiteral("Use at most 2000 characters."), QStringLiteral("استخدم ٢٠٠٠ حرف بحد أقصى."))
                                  : L::tr(QStringLiteral("Enter a Recall reason."), QStringLiteral("أدخل سبب السحب.")));
    reasonError_->setVisible(tooLong || blank);
    if (noBatch || tooLong || blank) co_return;
    // Taken as a copy before the wait, during which chosenBatch_ may change. The label goes along
    // so that the saved issue can be named without a lookup.
    const std::string batchId = *chosenBatch_;
    const auto label = labels_.find(lowerId(batchId));
    const QString batchLabel = label != labels_.end() ? label->second : L::tr(kBatch);
    QPointer<HumanRecallScreen> self(this);
    QCoro::Task<void> issuing = controller_.issue(batchId, s(batchLabel), s(reason), true, s(source_->text()));
    co_await std::move(issuing);
    if (!self) co_return;
    // The tick goes off whatever the outcome, so another issue needs a new review. The outcome
    // itself reaches the page through the controller's changed signal.
    reviewed_->setChecked(false);
    renderIssue();
}

// Runs from a click on a button that renderSaved() may remove during the wait, so the id is held
// by value and the screen is tested afterwards.
QCoro::Task<void> HumanRecallScreen::recover(std::string entryId) {
    QPointer<HumanRecallScreen> self(this);
    QCoro::Task<void> recovering = controller_.recover(entryId);
    co_await std::move(recovering);
    if (!self) co_return;
    const bool verified = std::any_of(controller_.issues().begin(), controller_.issues().end(), [&](const StoredRecallIssue& issue) {
        return issue.id() == entryId && issue.state() == "VERIFIED";
    });
    if (verified) {
        // Once the issue is verified the pick is dropped, and picked() moves on to another request
        // that still waits, if there is one. Otherwise the pick stays, so the user can try the
        // same request again.
        pickedId_.reset();
        renderSaved();
    }
}

}  // namespace tovera
