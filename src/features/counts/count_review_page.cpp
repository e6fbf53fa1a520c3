/*
 * Lets a user pick a retail branch, open one of its sealed Counts and decide on it.
 * CountReviewPage chooses the branch and keeps one CountReviewPanel and one action bar for it; the
 * panel asks the controller for the waiting Counts, and tapping a row asks it to read that Count.
 * Both classes redraw on the changed signals of the controller and of the shared CountDecision.
 * The page compares a Frame snapshot and rebuilds only when it differs, while the panel rebuilds
 * its content on each refresh. Widgets that must survive a rebuild are moved out of the old
 * content first.
 */
#include "features/counts/count_review_page.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimer>

#include "features/auth/auth_controller.h"
#include "features/auth/user_account_parts.h"
#include "features/counts/count_decision.h"
#include "features/main/main_status_words.h"
#include "protocol/core/json_text.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/controls/wrap_layout.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// Widths at which the layout changes. The first two are compared with the whole panel's width,
// kLinesTableFrom with the width left for the lines column.
constexpr int kColumnsFrom = 900;
constexpr int kPendingDetailFrom = 700;
constexpr int kLinesTableFrom = 600;
// Shares, not fixed sizes: with two columns, the width minus the gap is split 900 to 308.
constexpr int kLinesWeight = 900;
constexpr int kDecisionWeight = 308;
constexpr int kColumnsGap = 24;
// Counted in QString units, so a character outside the basic Unicode plane uses two of them.
constexpr int kReasonLimit = 2000;

const QString kDash = QStringLiteral("—");

// A missing key, a JSON null and a parent that is not an object all give nullptr, so callers test
// one condition. The pointer refers into the given object and is valid only as long as that object
// is.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// The member's text when it is a non-blank text, trimmed.
std::optional<QString> textMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value->get<std::string>());
    if (isBlankText(text)) return std::nullopt;
    return trimmedText(text);
}

QString valueText(const Json& value) {
    return QString::fromStdString(jsonValueText(value));
}

QString joined(const QStringList& parts) { return parts.join(QStringLiteral(" · ")); }

// A maxLines of 0 leaves the view's line limit untouched in the plain case. The ltr case goes
// through isolatedText, which the numeric columns use so that numbers keep their order inside
// Arabic text.
TextView* cellText(const QString& text, bool ltr = false, int maxLines = 0) {
    if (ltr) return isolatedText(text, {.size = 14}, maxLines);
    auto* view = new TextView(text, {.size = 14});
    if (maxLines > 0) view->setMaxLines(maxLines);
    return view;
}

// The chip at the start of its cell, or at its end in an end-aligned column.
QWidget* chipCell(StatusChip* chip, bool end) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch takes up the free space on the opposite side, so the chip keeps its own width
    // instead of filling the cell.
    if (end) row->addStretch(1);
    row->addWidget(chip);
    if (!end) row->addStretch(1);
    return cell;
}

// The pointers refer to the controller's branches. Callers use them within one call and copy out
// the id and name before storing anything.
std::vector<const OwnerBranch*> retailBranches(const HumanAuthController& controller) {
    std::vector<const OwnerBranch*> retail;
    for (const OwnerBranch& branch : controller.branches()) {
        if (branch.locationType() == "RETAIL_BRANCH") retail.push_back(&branch);
    }
    return retail;
}

}  // namespace

// ---- The words ----

Words CountReviewPanel::typeWords(const std::string& countType) {
    if (countType == "INITIAL") return {QStringLiteral("Starting stock count"), QStringLiteral("جرد المخزون الافتتاحي")};
    if (countType == "FULL") return {QStringLiteral("Full Count"), QStringLiteral("جرد كامل")};
    if (countType == "CYCLE") return {QStringLiteral("Partial Count"), QStringLiteral("جرد جزئي")};
    return {QStringLiteral("Count"), QStringLiteral("جرد")};
}

// Joins two independent lookups, each with its own fallback. APPROVE with UNKNOWN gives "Approve ·
// answer not confirmed"; an unrecognised pair gives "Decision · state unknown".
Words CountReviewPanel::retainedWords(const std::string& decision, const std::string& state) {
    Words word = decision == "APPROVE"  ? Words{QStringLiteral("Approve"), QStringLiteral("اعتماد")}
                 : decision == "CANCEL" ? Words{QStringLiteral("Cancel"), QStringLiteral("إلغاء")}
                                        : Words{QStringLiteral("Decision"), QStringLiteral("قرار")};
    const Words stateWord = state == "PREPARED"    ? Words{QStringLiteral("saved, not sent"), QStringLiteral("محفوظ ولم يُرسل")}
                            : state == "UNKNOWN"   ? Words{QStringLiteral("answer not confirmed"), QStringLiteral("الرد غير مؤكد")}
                            : state == "CONFIRMED" ? Words{QStringLiteral("recorded"), QStringLiteral("مسجل")}
                            : state == "REJECTED"  ? Words{QStringLiteral("rejected"), QStringLiteral("مرفوض")}
                                                   : Words{QStringLiteral("state unknown"), QStringLiteral("الحالة غير معروفة")};
    return {word.en + QStringLiteral(" · ") + stateWord.en, word.ar + QStringLiteral(" · ") + stateWord.ar};
}

Words CountReviewPanel::lineStatus(const Json* value) {
    // A missing status shows a dash, while a value that is not a string becomes an empty text and
    // ends up as "Other".
    if (value == nullptr) return {kDash, kDash};
    const std::string status = value->is_string() ? value->get<std::string>() : std::string();
    if (status == "UNCOUNTED") return {QStringLiteral("Not counted"), QStringLiteral("لم يُجرد")};
    if (status == "COUNTED_ZERO") return {QStringLiteral("Counted zero"), QStringLiteral("جُرد صفرًا")};
    if (status == "COUNTED_POSITIVE") return {QStringLiteral("Counted"), QStringLiteral("المجرود")};
    return {QStringLiteral("Other"), QStringLiteral("أخرى")};
}

QString CountReviewPanel::number(const Json* value) {
    return value == nullptr ? kDash : displayDecimal(valueText(*value), 0);
}

// Turns the variance into a signed text and a tone. "-3" gets a true minus sign and the error
// tone, "3" becomes "+3" with the warning tone, and "0.00" becomes "0" with the ok tone. Text that
// is not a plain decimal, "+3" included, is shown unchanged and neutral; a missing value shows the
// dash.
CountReviewPanel::Difference CountReviewPanel::difference(const Json* value) {
    // Static, so the patterns are built once and not for each line. Anchoring makes the whole text
    // match, so "3 boxes" does not pass as a number.
    static const QRegularExpression signedDecimal(
        QRegularExpression::anchoredPattern(QStringLiteral("(-?)([0-9]+(?:\\.[0-9]+)?)")));
    static const QRegularExpression zero(QRegularExpression::anchoredPattern(QStringLiteral("0+(\\.0+)?")));
    const QString text = value == nullptr ? QString() : valueText(*value);
    const QRegularExpressionMatch match = signedDecimal.match(text);
    if (!match.hasMatch()) return {value == nullptr ? kDash : text, TvTone::neutral};
    const QString digits = match.captured(2);
    // Zero is tested on the digits alone and before the sign, so "-0.0" also reads as "0" and does
    // not become a shortage.
    if (zero.match(digits).hasMatch()) return {QStringLiteral("0"), TvTone::ok};
    if (match.captured(1) == QStringLiteral("-")) return {QChar(0x2212) + displayDecimal(digits, 0), TvTone::error};
    return {QStringLiteral("+") + displayDecimal(digits, 0), TvTone::warn};
}

// Builds the bold name and the optional second line of a Count line. The index is zero-based and
// serves only as the last resort for a name.
CountReviewPanel::LineName CountReviewPanel::lineName(int index, const Json& line) {
    const bool arabic = L::isArabic();
    QStringList expiries;
    if (const Json* listed = member(line, "expiries"); listed != nullptr && listed->is_array()) {
        for (const Json& expiry : *listed) {
            const Json* date = member(expiry, "effective_expiry_date");
            // An entry without a text date is skipped, and the remaining expiries are still shown.
            if (date == nullptr || !date->is_string()) continue;
            const QString day = QString::fromStdString(date->get<std::string>());
            const Json* precision = member(expiry, "expiry_precision");
            // MONTH precision shows month and year only. A missing or different precision falls
            // back to the full date.
            const bool month = precision != nullptr && precision->is_string() && precision->get<std::string>() == "MONTH";
            // A day never breaks across lines: "Mar" at a line's end with "2028" under it reads as two things.
            QString shown = month ? formatMonthYear(day, arabic) : formatBusinessDate(day, arabic);
            expiries.push_back(shown.replace(u' ', QChar::Nbsp));
        }
    }
    QStringList parts;
    if (const std::optional<QString> batch = textMember(line, "batch_number")) {
        parts.push_back(L::tr(QStringLiteral("Batch "), QStringLiteral("التشغيلة ")) + *batch);
    }
    if (!expiries.isEmpty()) {
        parts.push_back(arabic ? QStringLiteral("تنتهي ") + expiries.join(QStringLiteral("، "))
                               : QStringLiteral("Expires ") + expiries.join(QStringLiteral(", ")));
    }
    if (const std::optional<QString> unit = textMember(line, "base_unit_name")) parts.push_back(*unit);
    std::optional<QString> name = textMember(line, "product_name");
    if (!name) name = textMember(line, "medicine_name");
    const QString ordinal = QString::number(index + 1);
    // An empty second part is returned as no value and not as an empty text, so callers can leave
    // out the second row or the separator.
    return {name.value_or(L::tr(QStringLiteral("Line ") + ordinal, QStringLiteral("السطر ") + ordinal)),
            parts.isEmpty() ? std::nullopt : std::optional<QString>(joined(parts))};
}

// ---- The panel of one branch ----

CountReviewPanel::CountReviewPanel(HumanAuthController& controller, std::string branchId, CountDecision& decision,
                                   QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      branchId_(std::move(branchId)),
      decision_(decision),
      layout_(new QVBoxLayout(this)),
      reason_(new QPlainTextEdit) {
    // The page compares this name with the chosen branch to decide whether the panel can stay. The
    // prefix and the id must match the text built in CountReviewPage::refresh().
    setObjectName(QStringLiteral("count-review-") + QString::fromStdString(branchId_));
    layout_->setContentsMargins(0, 0, 0, 0);
    reason_->setObjectName(QStringLiteral("count-review-reason"));
    // Filled in before textChanged is connected, so restoring a reason kept in the decision does
    // not write it back.
    reason_->setPlainText(decision_.reason());
    reason_->setTabChangesFocus(true);
    // Three lines of text.
    reason_->setFixedHeight(reason_->fontMetrics().lineSpacing() * 3 + 24);
    connect(reason_, &QPlainTextEdit::textChanged, this, [this] {
        QString text = reason_->toPlainText();
        // A paste of 2100 units is cut to the first 2000. Writing the cut text back would raise
        // textChanged again, which the blocker prevents; the cursor is then put at the end because
        // setPlainText moves it to the start.
        if (text.size() > kReasonLimit) {
            text.truncate(kReasonLimit);
            const QSignalBlocker quiet(reason_);
            reason_->setPlainText(text);
            reason_->moveCursor(QTextCursor::End);
        }
        decision_.setReason(text);
    });
    // The box is made once and belongs to the panel, not to the rebuilt content. The text, cursor
    // and undo history of the reason therefore do not depend on a refresh.
    reasonBox_ = new QWidget(this);
    auto* field = new QVBoxLayout(reasonBox_);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(6);
    reasonLabel_ = new TextView({}, fieldLabelStyle());
    field->addWidget(reasonLabel_);
    field->addWidget(reason_);
    reasonBox_->hide();
    connect(&controller_, &HumanAuthController::changed, this, &CountReviewPanel::refresh);
    connect(&decision_, &CountDecision::changed, this, &CountReviewPanel::refresh);
    onLookChanged(this, [this] { refresh(); });
    refresh();
    // The branch's waiting counts, once its first frame was drawn.
    QTimer::singleShot(0, this, [this] { controller_.loadPendingCounts(branchId_); });
}

// Packs the layout thresholds into one number: 950 gives 7, 800 gives 3, 650 gives 1 and 500 gives
// 0. Testing the panel width for the lines table is enough, because at 900, where the columns
// split, the lines column still gets (900 - 24) * 900 / 1208 = 652, above the 600 it needs.
int CountReviewPanel::widthClass(int width) const {
    return (width >= kColumnsFrom ? 4 : 0) + (width >= kPendingDetailFrom ? 2 : 0) + (width >= kLinesTableFrom ? 1 : 0);
}

void CountReviewPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Dragging a window edge sends many resize events. The content is rebuilt only when a
    // threshold was crossed, and the layouts handle the widths in between.
    if (drawnFor_ != widthClass(event->size().width())) refresh();
}

// Rebuilds the whole content from the current state of controller and decision. The panel's own
// state, such as detailsOpen_ and the reason box, lives outside the content and carries over.
void CountReviewPanel::refresh() {
    const int width = this->width();
    // Recorded before drawing, so resizeEvent() compares later widths with the one this content
    // was built for.
    drawnFor_ = widthClass(width);
    const CountDecisionState state(controller_, branchId_, decision_);
    std::vector<Json> lines;
    // No Count and a Count delivered without lines both leave the list empty. linesPanel() and
    // decisionPanel() look at the readback again to tell them apart.
    if (state.readback && state.readback->hasLines()) lines = state.readback->lines();
    int differences = 0;
    for (const Json& line : lines) differences += difference(member(line, "variance_base_quantity")).counts() ? 1 : 0;

    const bool wide = width >= kColumnsFrom;
    // Must follow the same split as panelColumns below. At a width of 1232, 1208 remain after the
    // gap, so the lines get 900 and the decision 308.
    const int linesWidth = wide ? (width - kColumnsGap) * kLinesWeight / (kLinesWeight + kDecisionWeight) : width;
    // Takes the reason box out of the old content before that is replaced, or it would go away
    // with its parent. It stays hidden unless decisionPanel() places it again.
    reasonBox_->setParent(this);
    reasonBox_->hide();
    auto* next = new QWidget;
    auto* column = new QVBoxLayout(next);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnsGap);
    column->addWidget(pendingPanel());
    column->addWidget(panelColumns({{kLinesWeight, linesPanel(lines, differences, linesWidth)},
                                    {kDecisionWeight, decisionPanel()}},
                                   wide, 0));
    rebuildPage(layout_, content_, next);
}

// Builds the list of waiting Counts for this branch together with its loading, failed and empty
// messages.
QWidget* CountReviewPanel::pendingPanel() {
    HumanAuthController& controller = controller_;
    // The controller holds the waiting list of one branch at a time. If that is another branch,
    // its list and its flags are ignored and this panel shows as loading, not with foreign Counts.
    const bool mine = controller.pendingCountsBranch() == branchId_;
    // A named empty value gives the reference below something to bind to when the list is not for
    // this branch.
    const std::optional<std::vector<PendingCount>> none;
    const std::optional<std::vector<PendingCount>>& counts = mine ? controller.pendingCounts() : none;
    const bool loading = mine && controller.pendingCountsLoading();
    const bool failed = mine && controller.pendingCountsFailed();
    const bool arabic = L::isArabic();

    // Inside this function the name refresh means this button and hides the method refresh().
    auto* refresh = new BusyButton(L::tr(QStringLiteral("Refresh"), QStringLiteral("تحديث")), TvButtonKind::secondary);
    refresh->setButtonKey(QStringLiteral("count-review-refresh"));
    refresh->setBusy(loading);
    // The handler is attached only when no load is running and the controller has both a client
    // and a response.
    if (!loading && controller.client() != nullptr && controller.response() != nullptr) {
        // The id is copied and the controller captured directly, so the callback does not reach
        // back into the panel.
        const std::string branch = branchId_;
        refresh->setOnPressed([&controller, branch] { return controller.loadPendingCounts(branch); });
    }
    refresh->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    QString subtitle;
    // 0 stands for both "not loaded" and "loaded but empty"; the message branches below separate
    // the two by testing counts itself.
    const int n = counts ? static_cast<int>(counts->size()) : 0;
    if (n > 0) {
        const QString digits = QString::number(n);
        subtitle = L::tr(digits + (n == 1 ? QStringLiteral(" sealed Count") : QStringLiteral(" sealed Counts")) +
                             QStringLiteral(" in this branch. Choose one to review it."),
                         QStringLiteral("جرد مختوم في هذا الفرع: ") + digits + QStringLiteral(". اختر واحدًا لمراجعته."));
    }
    std::vector<QWidget*> children;
    if (n > 0) {
        const bool detailed = width() >= kPendingDetailFrom;
        std::vector<TvColumn> columns = {{L::tr(QStringLiteral("Count"), QStringLiteral("الجرد")), 2, false},
                                         {L::tr(QStringLiteral("Business date"), QStringLiteral("تاريخ العمل")), 2, false},
                                         {L::tr(QStringLiteral("Lines"), QStringLiteral("السطور")), 1, true}};
        // The two extra columns here and the two extra cells per row further down depend on the
        // same flag. They must be added together and in the same order, or cells would land under
        // the wrong heading.
        if (detailed) {
            columns.push_back({L::tr(QStringLiteral("With differences"), QStringLiteral("بفروق")), 1, true});
            columns.push_back({L::tr(QStringLiteral("Sealed"), QStringLiteral("الختم")), 3, true});
        }
        const std::optional<StockCountReadback>& reviewed = controller.countReview();
        std::vector<TvTableRow> rows;
        for (const PendingCount& count : *counts) {
            std::vector<QWidget*> cells = {
                cellText(L::tr(typeWords(count.countType())) + QStringLiteral(" · ") + countStatusWord(count.status()),
                         false, 2),
                cellText(formatBusinessDate(QString::fromStdString(count.businessDate()), arabic)),
                cellText(groupDigits(QString::number(count.lineCount())), true)};
            if (detailed) {
                const std::optional<std::int64_t>& variance = count.varianceLineCount();
                // An absent variance count shows a dash and not 0, since a 0 with the ok tone
                // would claim that the lines match.
                cells.push_back(variance ? chipCell(new StatusChip(groupDigits(QString::number(*variance)),
                                                                   *variance == 0 ? TvTone::ok : TvTone::warn),
                                                    true)
                                         : static_cast<QWidget*>(cellText(kDash)));
                QString sealed = kDash;
                // The person who sealed the Count is shown only next to a time; without a sealing
                // time the cell is a dash even if a name exists.
                if (count.sealedAt()) {
                    sealed = formatLocalTime(*count.sealedAt());
                    if (count.sealedBy()) sealed += QStringLiteral(" · ") + QString::fromStdString(*count.sealedBy());
                }
                cells.push_back(cellText(sealed, false, 2));
            }
            // Copied, because the tap handler outlives this loop and must not hold a reference
            // into the waiting list.
            const std::string id = count.id();
            const std::string branch = branchId_;
            rows.push_back({.key = QStringLiteral("count-review-pending-") + QString::fromStdString(id),
                            .cells = std::move(cells),
                            .selected = reviewed && reviewed->id() == id,
                            .onTap = controller.busy() ? std::function<void()>()
                                                       : [&controller, branch, id] { controller.readCountReview(branch, id); }});
        }
        children.push_back(new TvTable(std::move(columns), std::move(rows)));
    }
    if (failed) {
        // Failure is tested before a missing list, so a load that failed without a result does not
        // appear as still loading. A table built above from an available list stays in place over
        // this message.
        children.push_back(userFailure(L::tr(QStringLiteral("The Counts waiting for review could not be loaded. Check the "
                                                            "connection, then press Refresh."),
                                             QStringLiteral("تعذر تحميل الجرد المنتظر للمراجعة. تحقق من الاتصال ثم اضغط تحديث.")),
                                       QStringLiteral("count-review-pending-failed")));
    } else if (!counts) {
        children.push_back(userMuted(L::tr(QStringLiteral("Loading…"), QStringLiteral("جارٍ التحميل…"))));
    } else if (counts->empty()) {
        children.push_back(userMuted(L::tr(QStringLiteral("No Count is waiting for review in this branch."),
                                           QStringLiteral("لا يوجد جرد بانتظار المراجعة في هذا الفرع.")),
                                     QStringLiteral("count-review-pending-empty")));
    }
    auto* panel = new UserPanel({.title = L::tr(QStringLiteral("Waiting for review"), QStringLiteral("بانتظار المراجعة")),
                                 .subtitle = subtitle,
                                 .trailing = refresh,
                                 .children = std::move(children)});
    panel->setObjectName(QStringLiteral("count-review-pending"));
    return panel;
}

// Writes one line as a text block. It serves as the whole display when the column is too narrow
// for the table, and as the expanded details under it.
QWidget* CountReviewPanel::lineDetails(int index, const Json& line) const {
    const LineName name = lineName(index, line);
    const Difference diff = difference(member(line, "variance_base_quantity"));
    QStringList parts = {L::tr(QStringLiteral("Expected "), QStringLiteral("المتوقع ")) +
                             number(member(line, "expected_base_quantity_snapshot")),
                         L::tr(QStringLiteral("Counted "), QStringLiteral("المجرود ")) + number(member(line, "counted_base_quantity")),
                         L::tr(QStringLiteral("Difference "), QStringLiteral("الفرق ")) + diff.text,
                         L::tr(lineStatus(member(line, "line_status")))};
    if (const Json* price = member(line, "initialization_box_selling_price")) {
        const QString amount = valueText(*price);
        // A price whose text is empty is left out rather than shown as an amount of nothing.
        if (!amount.isEmpty()) {
            parts.push_back(L::tr(QStringLiteral("Box price "), QStringLiteral("سعر العلبة ")) +
                            displayMoney(QStringLiteral("EGP"), amount, L::isArabic()));
        }
    }
    if (const std::optional<QString> notes = textMember(line, "notes")) parts.push_back(*notes);
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new TextView(name.second ? name.name + QStringLiteral(" · ") + *name.second : name.name,
                                   {.size = 14, .weight = QFont::DemiBold}));
    column->addWidget(new TextView(joined(parts), {.size = 13, .color = &ToveraColors::mutedText}));
    return block;
}

// The width is that of the lines column, not of the panel, so the choice between table and text
// blocks fits the space really available.
QWidget* CountReviewPanel::linesPanel(const std::vector<Json>& lines, int differences, int width) {
    // Read again because the lines alone cannot tell "no Count chosen" from "a Count with no
    // lines": both arrive as an empty list.
    const std::optional<StockCountReadback>& shown = CountDecisionState(controller_, branchId_, decision_).readback;
    QString subtitle;
    if (shown) {
        const QString day = QString::fromStdString(shown->date());
        const QString count = linesCount(static_cast<std::int64_t>(lines.size()));
        // Both languages are formatted before tr() picks one. The first arg() call fills %1 and %2
        // in a single pass, so the date's text is not searched for markers, and the second fills
        // the remaining %3.
        subtitle = L::tr(QStringLiteral("Business date %1 · %2 · %3 with differences")
                             .arg(formatBusinessDate(day, false), count)
                             .arg(differences),
                         QStringLiteral("تاريخ العمل %1 · %2 · %3 بفروق")
                             .arg(firstStrongIsolate(formatBusinessDate(day, true)), count)
                             .arg(differences));
    }
    std::vector<QWidget*> children;
    if (!lines.empty() && width >= kLinesTableFrom) {
        std::vector<TvColumn> columns = {{L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 4, false},
                                         {L::tr(QStringLiteral("Expected"), QStringLiteral("المتوقع")), 2, true},
                                         {L::tr(QStringLiteral("Counted"), QStringLiteral("المجرود")), 2, true},
                                         {L::tr(QStringLiteral("Difference"), QStringLiteral("الفرق")), 2, true},
                                         {L::tr(QStringLiteral("Line status"), QStringLiteral("حالة السطر")), 2, true}};
        std::vector<TvTableRow> rows;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Json& line = lines[i];
            const LineName name = lineName(static_cast<int>(i), line);
            auto* nameCell = new QWidget;
            auto* nameColumn = new QVBoxLayout(nameCell);
            nameColumn->setContentsMargins(0, 0, 0, 0);
            nameColumn->setSpacing(2);
            nameColumn->addWidget(new TextView(name.name, {.size = 14, .weight = QFont::DemiBold}));
            if (name.second) nameColumn->addWidget(new TextView(*name.second, {.size = 13, .color = &ToveraColors::mutedText}));
            const Difference diff = difference(member(line, "variance_base_quantity"));
            auto* chip = new StatusChip(diff.text, diff.tone);
            // Keeps the sign in front of the digits when the interface runs right to left.
            chip->setLayoutDirection(Qt::LeftToRight);
            rows.push_back({.cells = {nameCell, cellText(number(member(line, "expected_base_quantity_snapshot")), true),
                                      cellText(number(member(line, "counted_base_quantity")), true), chipCell(chip, true),
                                      cellText(L::tr(lineStatus(member(line, "line_status"))), false, 2)}});
        }
        children.push_back(new TvTable(std::move(columns), std::move(rows)));
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i) children.push_back(lineDetails(static_cast<int>(i), lines[i]));
    }
    if (!shown) {
        children.push_back(userMuted(L::tr(QStringLiteral("Choose a Count waiting for review above to see its lines here."),
                                           QStringLiteral("اختر جردًا بانتظار المراجعة بالأعلى لترى سطوره هنا."))));
    } else {
        // Only a Count that did deliver its lines, and delivered none, gets this warning. When
        // hasLines() is false the list is merely unknown, and saying there are no lines would be
        // wrong.
        if (shown->hasLines() && lines.empty()) {
            children.push_back(new TextView(
                L::tr(QStringLiteral("This Count has no lines. That does not mean the stock is zero. Check the starting "
                                     "stock list and the counted quantities before deciding."),
                      QStringLiteral("لا توجد سطور في هذا الجرد. هذا لا يعني أن المخزون صفر. راجع قائمة المخزون الافتتاحي "
                                     "والكميات المجرودة قبل القرار.")),
                {.size = 14}));
            // Names the text just added, so it has to stay directly after that push_back.
            children.back()->setObjectName(QStringLiteral("count-review-no-lines"));
        }
        children.push_back(noteText(L::tr(QStringLiteral("Differences become adjustments when Main applies the Count. A "
                                                         "starting stock count sets the items and quantities of a new branch."),
                                          QStringLiteral("تصبح الفروق تسويات عندما تطبق المحطة الرئيسية الجرد. جرد المخزون "
                                                         "الافتتاحي يثبت الأصناف والكميات لفرع جديد."))));
        if (!lines.empty()) {
            auto* toggle = new TvButton(tvButton(TvButtonKind::ghost));
            toggle->setObjectName(QStringLiteral("count-review-line-details"));
            // The closed section's arrow points along the reading direction.
            const QString arrow = detailsOpen_ ? QStringLiteral("▾ ") : L::isArabic() ? QStringLiteral("◂ ") : QStringLiteral("▸ ");
            toggle->setText(arrow +
                            L::tr(QStringLiteral("Details of each line"), QStringLiteral("تفاصيل كل سطر")));
            toggle->setCheckable(true);
            toggle->setChecked(detailsOpen_);
            toggle->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            connect(toggle, &QPushButton::clicked, this, [this] {
                // The flag sits in the panel because refresh() replaces this button; the new one
                // takes its arrow, checked state and details from the flag.
                detailsOpen_ = !detailsOpen_;
                refresh();
            });
            children.push_back(toggle);
            if (detailsOpen_) {
                for (std::size_t i = 0; i < lines.size(); ++i) children.push_back(lineDetails(static_cast<int>(i), lines[i]));
            }
        }
    }
    return new UserPanel({.title = L::tr(QStringLiteral("Counted lines"), QStringLiteral("السطور المجرودة")),
                          .subtitle = subtitle,
                          .children = std::move(children)});
}

// Shows the chosen Count, the state of the user's decision on it, the button for sending it again
// and the reason field. The reason box is borrowed from the panel and not created here.
QWidget* CountReviewPanel::decisionPanel() {
    HumanAuthController& controller = controller_;
    const CountDecisionState state(controller, branchId_, decision_);
    std::vector<QWidget*> children;
    if (!state.readback) {
        children.push_back(userMuted(L::tr(QStringLiteral("No Count chosen yet."), QStringLiteral("لم يتم اختيار جرد بعد."))));
    } else {
        const StockCountReadback& count = *state.readback;
        StatusChip* chip = nullptr;
        if (!state.retained) {
            chip = new StatusChip(L::tr(QStringLiteral("None yet"), QStringLiteral("لا شيء بعد")), TvTone::neutral);
        } else {
            // Only a CONFIRMED decision gets the ok tone. Saved, unconfirmed, rejected and
            // unrecognised states all keep the warning tone.
            chip = new StatusChip(L::tr(retainedWords(state.retained->request.decision(), state.retained->state)),
                                  state.retained->state == "CONFIRMED" ? TvTone::ok : TvTone::warn);
        }
        chip->setObjectName(QStringLiteral("count-review-your-decision"));
        children.push_back(new KeyValueRows(
            {{L::tr(QStringLiteral("Business date"), QStringLiteral("تاريخ العمل")),
              new TextView(formatBusinessDate(QString::fromStdString(count.date()), L::isArabic()), {})},
             {L::tr(QStringLiteral("Kind"), QStringLiteral("النوع")), new TextView(L::tr(typeWords(count.type())), {})},
             {L::tr(QStringLiteral("Your decision"), QStringLiteral("قرارك")), chipCell(chip, false)}},
            120, 260));
    }
    children.push_back(noteText(L::tr(QStringLiteral("After your decision, Main applies the Count at its next sync. The "
                                                     "branch stays closed until the Count is settled."),
                                      QStringLiteral("بعد قرارك تطبق المحطة الرئيسية الجرد في مزامنتها التالية. يبقى الفرع "
                                                     "مغلقًا حتى يُحسم الجرد."))));
    // The block reads the retained decision without testing it, so it relies on inDoubt being set
    // only when there is one.
    if (state.inDoubt) {
        // The decision's column at a desk window is narrower than the label: it wraps whole rather than cut.
        TvButtonStyle twoLines = tvButton(TvButtonKind::secondary);
        twoLines.maxLines = 2;
        auto* recover = new TvButton(twoLines);
        recover->setObjectName(QStringLiteral("count-review-recover"));
        recover->setText(L::tr(QStringLiteral("Send the same decision again"), QStringLiteral("أرسل القرار نفسه مرة أخرى")));
        recover->setEnabled(state.ready);
        // Changes the horizontal policy and keeps the rest of the button's own size policy,
        // including its vertical behaviour for a label of two lines.
        QSizePolicy asWide = recover->sizePolicy();
        asWide.setHorizontalPolicy(QSizePolicy::Maximum);
        recover->setSizePolicy(asWide);
        // The retained decision's own word is copied into the handler, so this button repeats that
        // decision and cannot turn an approval into a cancellation.
        const std::string decision = state.retained->request.decision();
        const std::string branch = branchId_;
        connect(recover, &QPushButton::clicked, this, [&controller, decision, branch] {
            decideAndReload(&controller, branch, decision, std::nullopt, true);
        });
        children.push_back(recover);
    }
    if (state.open()) {
        const QString label = L::tr(QStringLiteral("Review reason (optional)"), QStringLiteral("سبب القرار (اختياري)"));
        reasonLabel_->setText(label);
        reason_->setAccessibleName(label);
        // The reason is locked while an earlier decision is in doubt, since sending that decision
        // again does not take a newly typed text.
        reason_->setEnabled(state.ready && !state.inDoubt);
        // refresh() hid the box explicitly, and a widget hidden that way stays hidden when its new
        // parent is shown. Without this call the field would be laid out but invisible.
        reasonBox_->show();
        children.push_back(reasonBox_);
    }
    auto* panel = new UserPanel({.title = L::tr(QStringLiteral("Decision"), QStringLiteral("القرار")), .children = std::move(children)});
    panel->setObjectName(QStringLiteral("count-review-decision"));
    return panel;
}

// ---- The page ----

CountReviewPage::CountReviewPage(HumanAuthController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), decision_(new CountDecision(this)), layout_(new QVBoxLayout(this)) {
    // The page owns the one CountDecision and lends it to the panel and the action bar. Both work
    // on the same decision, and a new panel starts with the reason stored there.
    setObjectName(QStringLiteral("count-review-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &HumanAuthController::changed, this, &CountReviewPage::refresh);
    connect(decision_, &CountDecision::changed, this, &CountReviewPage::refresh);
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

// Gathers what the page frame depends on into a Frame, compares it with the last one and rebuilds
// only on a difference. The panel and the bar get the same signals themselves, so changes within
// them need no work here.
void CountReviewPage::refresh() {
    const std::vector<const OwnerBranch*> retail = retailBranches(controller_);
    Frame frame{.failure = controller_.localizedError(L::isArabic() ? "ar" : "en"), .arabic = L::isArabic()};
    for (const OwnerBranch* branch : retail) frame.branches.emplace_back(branch->id(), branch->name());
    // The branch picked by the user wins while it is still listed; otherwise the first retail
    // branch is used. kept_ is not cleared in that case, so the picked branch is chosen again if
    // it returns.
    const auto kept = std::find_if(retail.begin(), retail.end(), [this](const OwnerBranch* b) { return b->id() == kept_; });
    if (kept != retail.end()) {
        frame.chosen = (*kept)->id();
    } else if (!retail.empty()) {
        frame.chosen = retail.front()->id();
    }
    // Computed only for a chosen branch. A true open therefore implies a branch, which is why the
    // code below may dereference frame.chosen after testing open.
    if (frame.chosen) frame.open = CountDecisionState(controller_, *frame.chosen, *decision_).open();
    // Must run before the early return: busy is not part of the Frame, so a change of busy alone
    // would otherwise leave the buttons in their old state.
    for (const QPointer<ToggleButton>& button : branchButtons_) {
        if (button) button->setEnabled(!controller_.busy());
    }
    // With an equal frame the existing widgets stay, which keeps focus and scroll position
    // undisturbed by signals that change nothing here.
    if (frame_ == frame) return;
    frame_ = frame;

    // The kept panel and bar stay while their branch does; the old frame's deletion must not take them.
    if (panel_ && (!frame.chosen || panel_->objectName() != QStringLiteral("count-review-") + QString::fromStdString(*frame.chosen))) {
        // deleteLater() acts once control is back in the event loop, so the panel is hidden at
        // once. Clearing the pointer lets the code below create the panel for the new branch.
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
    }
    if (actions_ && (!frame.open || actions_->objectName() != QStringLiteral("count-decision-") + QString::fromStdString(*frame.chosen))) {
        // The bar goes when the branch changes, as the panel does, and also when there is no
        // longer an open decision for the same branch.
        actions_->hide();
        actions_->deleteLater();
        actions_ = nullptr;
    }
    // Moved out of the old frame, hidden until the new one lays them out.
    if (panel_) panel_->setParent(this);
    if (actions_) actions_->setParent(this);
    // Runs after the old ones were dropped, so a null pointer here means that a new widget is
    // needed. A kept panel is reused with its state.
    if (frame.chosen && !panel_) panel_ = new CountReviewPanel(controller_, *frame.chosen, *decision_, this);
    if (frame.open && !actions_) actions_ = new CountDecisionActions(controller_, *frame.chosen, *decision_, this);

    PageBodySetup setup{.title = L::tr(QStringLiteral("Count review"), QStringLiteral("مراجعة الجرد")),
                        .subtitle = L::tr(QStringLiteral("Review a sealed Count, then approve or cancel it. Main applies "
                                                         "the decision at its next sync and reopens the branch."),
                                          QStringLiteral("راجع جردًا مختومًا ثم اعتمده أو ألغِه. تطبق المحطة الرئيسية القرار "
                                                         "في مزامنتها التالية وتعيد فتح الفرع.")),
                        .titleKey = QStringLiteral("human-count-review-title")};
    if (frame.failure) setup.notices.push_back(userFailure(*frame.failure, QStringLiteral("auth-error")));
    setup.actions = actions_;
    // content() reads frame_ and panel_, so both have to be up to date before the PageBody is
    // built with this callback.
    setup.content = [this](PageContentSize) { return content(); };
    rebuildPage(layout_, body_, new PageBody(std::move(setup)));
}

// Builds the branch buttons and places the kept panel under them. It moves panel_ into the new
// holder and does not create it.
QWidget* CountReviewPage::content() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // Drops the pointers to the previous row, so refresh() updates only the buttons made below.
    branchButtons_.clear();
    const std::vector<const OwnerBranch*> retail = retailBranches(controller_);
    if (!retail.empty()) {
        auto* buttons = new QWidget;
        auto* row = new WrapLayout(buttons, 8);
        for (const OwnerBranch* branch : retail) {
            const std::string id = branch->id();
            auto* button = new ToggleButton(frame_->chosen == id, QStringLiteral("count-review-branch-") + QString::fromStdString(id),
                                            QString::fromStdString(branch->name()), [this, id] {
                                                // Storing the id and refreshing is the whole switch:
                                                // refresh() finds the branch, sees a different frame
                                                // and replaces the panel. Pressing the current
                                                // branch gives an equal frame and ends there.
                                                kept_ = id;
                                                refresh();
                                            });
            button->setEnabled(!controller_.busy());
            row->addWidget(button);
            branchButtons_.emplace_back(button);
        }
        column->addWidget(labeledField(L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")), buttons, false));
    }
    // refresh() makes a panel whenever a branch is chosen, and the first retail branch is the
    // default, so without a panel the account has no retail branch.
    if (panel_) {
        column->addWidget(panel_);
    } else {
        column->addWidget(new UserPanel(
            {.title = L::tr(QStringLiteral("Count review"), QStringLiteral("مراجعة الجرد")),
             .children = {userMuted(L::tr(QStringLiteral("No retail branch is available for Count review on this account."),
                                          QStringLiteral("لا يوجد فرع تجزئة متاح لمراجعة الجرد في هذا الحساب.")))}}));
    }
    // Takes the spare height, so the buttons and the panel stay at the top of a tall page.
    column->addStretch(1);
    return holder;
}

}  // namespace tovera
