/*
 * Shows one customer's loyalty points and lets the user turn them on or off. read() fetches the
 * points into loaded_ or keeps the error in failure_, and toggle() asks the host to save the
 * switch and then reads again. Both end in render(), which builds the whole page anew from the
 * members; the panels hold no state of their own. Both are coroutines that can outlive the page,
 * so each takes a guarded pointer at its start and checks it after an await before it touches a
 * member.
 */
#include "features/loyalty/customer_points_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/auth/user_account_parts.h"
#include "features/loyalty/row_parts.h"
#include "features/loyalty/loyalty_words.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/problem_text.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr char kLogTag[] = "customer_points";

// Takes a full timestamp or a plain date and gives the day, or nothing for text that is neither.
// The day is the one the text states in its own offset; it is not moved to local time.
std::optional<QDate> dayOf(const QString& text) {
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid()) return moment.date();
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

// An ending for the expiry line, with its leading space: 12 gives " (12 months after the last
// purchase)". Arabic needs separate forms for one, two, three to ten, and above ten. Expects at
// least 1, which monthsBetween() ensures.
QString monthsSuffix(int months) {
    const QString n = QString::number(months);
    QString arabic;
    if (months == 1) {
        arabic = QStringLiteral("بعد شهر من آخر شراء");
    } else if (months == 2) {
        arabic = QStringLiteral("بعد شهرين من آخر شراء");
    } else if (months <= 10) {
        arabic = QStringLiteral("بعد ") + ltrIsolate(n) + QStringLiteral(" أشهر من آخر شراء");
    } else {
        arabic = QStringLiteral("بعد ") + ltrIsolate(n) + QStringLiteral(" شهرًا من آخر شراء");
    }
    const QString english = (months == 1 ? QStringLiteral("1 month") : n + QStringLiteral(" months")) +
                            QStringLiteral(" after the last purchase");
    return QStringLiteral(" (") + L::tr(english, arabic) + QLatin1Char(')');
}

// Left to right in both languages, so the sign stays in front of its number on an Arabic page.
// Points below 0 are red; 0 is not.
TvCellPart pointsPart(std::int64_t points) {
    TvCellPart part = TvCellPart::textOf(
        signedPoints(points),
        TvTextStyle{.size = 15, .weight = QFont::DemiBold, .color = points < 0 ? &ToveraColors::red : &ToveraColors::text});
    part.direction = Qt::LeftToRight;
    part.alignment = Qt::AlignTrailing;
    return part;
}

QString dash(const std::optional<std::string>& text) {
    return text && !text->empty() ? QString::fromStdString(*text) : QStringLiteral("—");
}

// An entry that names both a return and an order shows the return; with neither it shows a dash.
QString documentOf(const LoyaltyEntry& entry) {
    return dash(entry.returnNumber() ? entry.returnNumber() : entry.orderNumber());
}

// The user's name goes first. An entry without one that belongs to an order or a return is put
// down to the Main, and one with no document either gets a dash.
QString byOf(const LoyaltyEntry& entry) {
    if (entry.userName() && !entry.userName()->empty()) return QString::fromStdString(*entry.userName());
    if (entry.returnNumber() || entry.orderNumber()) return L::tr("Main", "المحطة الرئيسية");
    return QStringLiteral("—");
}

TvCellPart cellText(const QString& text, int maxLines = 1, std::optional<Qt::LayoutDirection> direction = std::nullopt) {
    TvCellPart part = TvCellPart::textOf(text, TvTextStyle{.size = 14}, maxLines);
    part.direction = direction;
    return part;
}

TvRowCell one(TvCellPart part, bool trailing = false) {
    return TvRowCell{.lines = {TvCellLine{.parts = {std::move(part)}}}, .trailing = trailing};
}

}  // namespace

// A QCoro task starts running at once, and read() draws before it first waits, so the page has a
// body when the constructor returns. Dropping the task object does not stop the read.
CustomerPointsPage::CustomerPointsPage(CustomerPointsSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("customer-points-") + rowText(setup_.customer, "id"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    onLookChanged(this, [this] { render(); });
    QCoro::Task<void> first = read();
}

std::string CustomerPointsPage::customerId() const { return rowText(setup_.customer, "id").toStdString(); }

void CustomerPointsPage::setHostBusy(bool busy) {
    // render() rebuilds every widget on the page, so a flag that has not changed must not reach
    // it.
    if (setup_.busy == busy) return;
    setup_.busy = busy;
    render();
}

// The points read from the service win over the customer row, which serves until the first good
// read. In the row, a missing flag or any value other than false counts as on, so a row without
// the member shows points as on.
bool CustomerPointsPage::active() const {
    if (loaded_) return loaded_->active();
    const auto flag = setup_.customer.find("loyalty_active");
    return flag == setup_.customer.end() || *flag != false;
}

// Counts calendar months and ignores the day: 31 January to 1 February is 1, and 10 November 2023
// to 10 February 2025 is 2 * 12 + 2 - 11 = 15. An unreadable date, the same month or an earlier
// one gives nothing.
std::optional<int> CustomerPointsPage::monthsBetween(const QString& from, const QString& to) {
    const std::optional<QDate> start = dayOf(from);
    const std::optional<QDate> end = dayOf(to);
    if (!start || !end) return std::nullopt;
    const int months = (end->year() - start->year()) * 12 + end->month() - start->month();
    return months > 0 ? std::optional(months) : std::nullopt;
}

// Grows with what is known: the worth alone without an expiry, then the date, then the months
// since the last purchase when monthsBetween() can count them.
QString CustomerPointsPage::worthLine(const CustomerLoyalty& loyalty) {
    const QString money = pointsMoney(QString::fromStdString(loyalty.moneyValue()));
    const QString worth = L::tr(QStringLiteral("Worth "), QStringLiteral("قيمتها ")) + money;
    if (!loyalty.expiry()) return worth;
    const QString expiry = QString::fromStdString(*loyalty.expiry());
    const std::optional<int> months =
        loyalty.lastPurchase() ? monthsBetween(QString::fromStdString(*loyalty.lastPurchase()), expiry) : std::nullopt;
    return worth + L::tr(QStringLiteral(" · expires on "), QStringLiteral(" · تنتهي في ")) + pointsDate(expiry) +
           (months ? monthsSuffix(*months) : QString());
}

QString CustomerPointsPage::failureWords(const std::exception_ptr& failure) {
    ProblemTextWords words{
        .statuses = {{403,
                      {QStringLiteral("This user account can't read customers' points."),
                       QStringLiteral("لا يمكن لهذا الحساب قراءة نقاط العملاء.")}}},
        .special = [](const ProblemDetails& problem) -> std::optional<QString> {
            // Giving nothing for a 403 leaves it to the words listed under statuses; every other
            // problem gets the general sentence.
            if (problem.status() == 403) return std::nullopt;
            return L::tr(QStringLiteral("The customer's points could not be read."), QStringLiteral("تعذرت قراءة نقاط العميل."));
        },
    };
    try {
        // An exception_ptr can't be looked into directly, so it is thrown again to learn its type.
        // A failure that carries no problem details gets the general sentence.
        std::rethrow_exception(failure);
    } catch (const ProblemFailure&) {
        return problemText(failure, words);
    } catch (...) {
        return L::tr(QStringLiteral("The customer's points could not be read."), QStringLiteral("تعذرت قراءة نقاط العميل."));
    }
}

// Loads the points; used for the first read, for a retry and after a toggle. loaded_ is left alone
// at the start and on failure, so during a later read, or after one that fails, the last known
// balance and history stay on the page.
QCoro::Task<void> CustomerPointsPage::read() {
    const QPointer<CustomerPointsPage> shown(this);
    // Set before the render() below, which then draws the toggle disabled, so the switch can't be
    // pressed while its state is being read.
    reading_ = true;
    failure_ = nullptr;
    render();
    try {
        QCoro::Task<CustomerLoyalty> reading = setup_.points.points(customerId());
        CustomerLoyalty loyalty = co_await std::move(reading);
        // The page may have gone during the await. The answer is then dropped, since storing it
        // would write to a destroyed object.
        if (!shown) co_return;
        loaded_ = std::move(loyalty);
    } catch (...) {
        if (!shown) co_return;
        logFailure(kLogTag, std::current_exception());
        failure_ = std::current_exception();
    }
    // Reached after success and after failure alike, so the busy line goes and the controls come
    // back in both cases.
    reading_ = false;
    render();
}

// Asks for the opposite of what active() says. The page does not flip the state itself: it reads
// again after a save, so what it shows comes from the service.
QCoro::Task<void> CustomerPointsPage::toggle() {
    const QPointer<CustomerPointsPage> shown(this);
    const bool on = !active();
    // Just one direction needs a question: turning points on for a customer with a discount, since
    // that also switches the discount off. Turning points off, or on without a discount, goes
    // straight to the host.
    if (on && rowTrue(setup_.customer, "discount_active")) {
        const QString name = firstStrongIsolate(rowText(setup_.customer, "name"));
        QCoro::Task<bool> asking = showTvConfirm(
            this, TvConfirm{.title = L::tr(QStringLiteral("Turn points on?"), QStringLiteral("تفعيل النقاط؟")),
                            .message = L::tr(name + QStringLiteral(" has a discount on. A customer has either a discount or "
                                                                   "points, never both: turning points on switches the "
                                                                   "discount off. The discount is kept and can be turned on "
                                                                   "again, which turns points off."),
                                             QStringLiteral("لدى ") + name +
                                                 QStringLiteral(" خصم مفعّل. للعميل خصم أو نقاط، ولا يجمع بينهما: تفعيل "
                                                                "النقاط يوقف الخصم. يبقى الخصم محفوظًا ويمكن تفعيله مرة "
                                                                "أخرى، وعندها تتوقف النقاط.")),
                            .confirmLabel = L::tr(QStringLiteral("Turn points on, discount off"),
                                                  QStringLiteral("فعّل النقاط وأوقف الخصم")),
                            .confirmKey = QStringLiteral("customer-points-on-confirm")});
        const bool confirmed = co_await std::move(asking);
        // Leaving the question without a yes changes nothing. The page may also have closed while
        // the question was open, and setup_ below belongs to it.
        if (!confirmed || !shown) co_return;
    }
    QCoro::Task<bool> toggling = setup_.toggle(on);
    const bool saved = co_await std::move(toggling);
    // An unsaved change leaves the page as it was, with no new read. The order of the test matters
    // little, but `shown` has to hold before read() is called on this object.
    if (saved && shown) co_await read();
}

void CustomerPointsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limit applies to the room inside the two side margins, the same ones render() sets on
    // the column, and not to the full width.
    const bool wide = event->size().width() - 2 * pageSide(this) >= kWideFrom;
    // wide_ is empty before the first resize, and an empty optional equals neither true nor false,
    // so the first event draws the page. After that, a resize redraws it when it crosses the
    // limit, and not for each pixel.
    if (wide_ == wide) return;
    wide_ = wide;
    render();
}

// Builds a complete new body from the members and swaps it in at the end. Whatever changes one of
// those members has to call this for the change to be seen.
void CustomerPointsPage::render() {
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QProgressBar* busy = userProgressLine(QStringLiteral("page-busy-bar"));
    // One line stands for two kinds of work: the host's, told through setHostBusy(), and the
    // page's own read.
    busy->setVisible(setup_.busy || reading_);
    outer->addWidget(busy);
    QVBoxLayout* column = nullptr;
    // Hands back, through `column`, the layout inside the scroll area. What is added to it
    // scrolls, while the busy line above stays in view.
    outer->addWidget(pageScroll(&column), 1);
    const int side = pageSide(this);
    column->setContentsMargins(side, 17, side, 24);

    QStringList subtitle;
    if (const QString phone = rowText(setup_.customer, "phone_normalized"); !phone.isEmpty()) subtitle << ltrIsolate(phone);
    // Just the date part is used: "2024-03-05T08:30:00Z" is cut to "2024-03-05". Text shorter than
    // 10 characters can't hold such a date and is left out.
    if (const QString since = rowText(setup_.customer, "created_at"); since.size() >= 10) {
        subtitle << L::tr(QStringLiteral("customer since "), QStringLiteral("عميل منذ ")) + pointsDate(since.left(10));
    }
    column->addWidget(pageTitle(rowText(setup_.customer, "name"), subtitle.join(QStringLiteral(" · ")),
                                QStringLiteral("customer-points-title"), window()->width() < 600, false));
    // read() clears the failure as it starts, so a press on the retry button takes this notice
    // away at once; it returns if the new read fails too.
    if (failure_) {
        auto* retry = new TvButton(tvButton(TvButtonKind::ghost), L::tr(QStringLiteral("Try again"), QStringLiteral("حاول مرة أخرى")));
        retry->setObjectName(QStringLiteral("customer-points-retry"));
        retry->setEnabled(!reading_);
        connect(retry, &QPushButton::clicked, this, [this] { QCoro::Task<void> again = read(); });
        auto* notice = new NoticeBanner(TvTone::error, failureWords(failure_), QString(), retry);
        notice->setObjectName(QStringLiteral("customer-points-problem"));
        column->addWidget(notice);
    }
    TvButtonStyle backStyle = tvButton(TvButtonKind::secondary);
    backStyle.minimumHeight = 44;
    auto* back = new TvButton(backStyle, L::tr(QStringLiteral("Customers"), QStringLiteral("العملاء")));
    back->setObjectName(QStringLiteral("customer-points-back"));
    // The arrow points back against the reading direction: right in Arabic, left in English.
    back->setLeading(new IconGlyph(L::isArabic() ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"), 20,
                                   &ToveraColors::text));
    connect(back, &QPushButton::clicked, this, [this] { setup_.back(); });
    column->addWidget(back, 0, Qt::AlignLeading);
    // Until the first resize has set wide_, the panels are laid out as narrow.
    column->addWidget(panelColumns({{400, pointsPanel()}, {820, historyPanel()}}, wide_.value_or(false), 0));
    column->addStretch(1);
    rebuildPage(layout_, held_, body);
}

QWidget* CustomerPointsPage::pointsPanel() {
    // This can come from the customer row before the read ends, so the chip may already show a
    // state while the balance below still says it is being read.
    const bool on = active();
    auto* state = new StatusChip(on ? L::tr(QStringLiteral("Points on"), QStringLiteral("النقاط مفعّلة"))
                                    : L::tr(QStringLiteral("Points off"), QStringLiteral("النقاط موقوفة")),
                                 on ? TvTone::ok : TvTone::neutral);
    state->setObjectName(QStringLiteral("customer-points-state"));
    auto* stateRow = new QWidget;
    auto* stateLine = new QHBoxLayout(stateRow);
    stateLine->setContentsMargins(0, 0, 0, 0);
    stateLine->addWidget(state);
    stateLine->addStretch(1);

    auto* balanceLabel = new TextView(L::tr(QStringLiteral("Balance"), QStringLiteral("الرصيد")),
                                      TvTextStyle{.size = 14, .weight = QFont::Medium, .color = &ToveraColors::mutedText});
    const bool below = loaded_ && loaded_->balance() < 0;
    // Three cases: the points once they have been read, a reading note while the first read runs,
    // and a dash when it ended without an answer. The large size is for the points; the note and
    // the dash take the small one.
    const QString balanceText = loaded_    ? pointsWords(loaded_->balance())
                                : reading_ ? L::tr(QStringLiteral("Reading…"), QStringLiteral("جارٍ القراءة…"))
                                           : QStringLiteral("—");
    auto* balance = new TextView(balanceText, TvTextStyle{.size = loaded_ ? 32.0 : 15.0,
                                                          .weight = QFont::Bold,
                                                          .color = below ? &ToveraColors::red : &ToveraColors::text});
    balance->setObjectName(QStringLiteral("customer-points-balance"));
    std::vector<QWidget*> children{stateRow, balanceLabel, balance};
    if (loaded_) {
        auto* worth = new TextView(worthLine(*loaded_), TvTextStyle{.size = 14, .color = &ToveraColors::mutedText});
        worth->setObjectName(QStringLiteral("customer-points-worth"));
        children.push_back(worth);
    }
    // A balance can go below 0, so it is explained and not hidden: -5 is shown in red with this
    // notice, while 0 has neither.
    if (below) {
        auto* notice = new NoticeBanner(
            TvTone::error, L::tr(QStringLiteral("The balance is below 0"), QStringLiteral("الرصيد أقل من 0")),
            L::tr(QStringLiteral("The same points were spent at two branches while offline, or a return took back points "
                                 "already spent. The next points earned fill it."),
                  QStringLiteral("استُخدمت النقاط نفسها في فرعين أثناء انقطاع الاتصال، أو استرجع مرتجع نقاطًا كانت قد "
                                 "استُخدمت. تملؤه النقاط التي يكسبها العميل بعد ذلك.")));
        notice->setObjectName(QStringLiteral("customer-points-below-zero"));
        children.push_back(notice);
    }
    TvButtonStyle toggleStyle = tvButton(TvButtonKind::secondary);
    toggleStyle.minimumHeight = 48;
    auto* toggleButton = new TvButton(toggleStyle, on ? L::tr(QStringLiteral("Turn points off"), QStringLiteral("إيقاف النقاط"))
                                                      : L::tr(QStringLiteral("Turn points on"), QStringLiteral("تفعيل النقاط")));
    toggleButton->setObjectName(QStringLiteral("customer-points-toggle"));
    // loaded_ is required because toggle() asks for the opposite of active(), which before the
    // first good read rests on the customer row. A walk-in customer's points can't be switched
    // here, and a running save or read blocks a second press.
    toggleButton->setEnabled(!setup_.busy && !reading_ && loaded_ && !rowTrue(setup_.customer, "is_walk_in"));
    connect(toggleButton, &QPushButton::clicked, this, [this] { QCoro::Task<void> toggling = toggle(); });
    children.push_back(toggleButton);
    auto* note = new TextView(L::tr(QStringLiteral("Giving this customer a discount turns points off. Points come back on "
                                                   "only by hand, and that turns the customer's discount off."),
                                    QStringLiteral("منح العميل خصمًا يوقف نقاطه. لا تعود النقاط إلا يدويًا، وعندها يتوقف "
                                                   "خصم العميل.")),
                              TvTextStyle{.size = 13, .color = &ToveraColors::mutedText});
    children.push_back(note);
    auto* panel = new UserPanel(UserPanelSetup{.title = L::tr(QStringLiteral("Loyalty points"), QStringLiteral("نقاط الولاء")),
                                               .children = std::move(children)});
    panel->setObjectName(QStringLiteral("customer-points-panel"));
    return panel;
}

// Draws the entries in the order they were read: a table of six columns when wide, or cards of two
// cells when narrow.
QWidget* CustomerPointsPage::historyPanel() {
    UserPanelSetup setup{.title = L::tr(QStringLiteral("Points history"), QStringLiteral("سجل النقاط")),
                         .subtitle = L::tr(QStringLiteral("Every branch of the pharmacy"), QStringLiteral("كل فروع الصيدلية"))};
    if (!loaded_ || loaded_->entries().empty()) {
        auto* empty = new TextView(loaded_ ? L::tr(QStringLiteral("No points yet."), QStringLiteral("لا توجد نقاط بعد."))
                                           : L::tr(QStringLiteral("Reading…"), QStringLiteral("جارٍ القراءة…")),
                                   TvTextStyle{.size = 14, .color = &ToveraColors::mutedText});
        empty->setObjectName(QStringLiteral("customer-points-history-empty"));
        setup.children.push_back(empty);
    } else {
        const bool wide = wide_.value_or(false);
        // The cells made for each row below must match these columns in number and order: six for
        // the wide table and two, without titles, for the narrow one.
        auto* table = wide ? new TvRowsTable({{L::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), 14},
                                              {L::tr(QStringLiteral("What"), QStringLiteral("البيان")), 11},
                                              {L::tr(QStringLiteral("Points"), QStringLiteral("النقاط")), 7, true},
                                              {L::tr(QStringLiteral("Order"), QStringLiteral("الطلب")), 26},
                                              {L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع")), 11},
                                              {L::tr(QStringLiteral("By"), QStringLiteral("بواسطة")), 15}},
                                             52)
                           : new TvRowsTable({{QString(), 3}, {QString(), 1, true}}, 52);
        if (!wide) table->setCards(TvRowCards{.padding = {16, 12, 16, 12}, .gap = 0, .radius = 0});
        table->setObjectName(QStringLiteral("customer-points-entries"));
        std::vector<TvRowData> rows;
        int position = 0;
        for (const LoyaltyEntry& entry : loaded_->entries()) {
            const QString day = formatBusinessDate(QString::fromStdString(entry.businessDate()), L::isArabic());
            // The key is the entry's place, counted from 0, and not its identity: after another
            // read the same key may stand for a different entry.
            TvRowData row{.key = QStringLiteral("customer-points-entry-%1").arg(position++)};
            if (wide) {
                // The document number is set left to right and may take two lines, so a long one
                // keeps its order on an Arabic page and is given more room than the other cells.
                row.cells = {one(cellText(day)),
                             one(cellText(entryWords(entry))),
                             one(pointsPart(entry.points()), true),
                             one(cellText(documentOf(entry), 2, Qt::LeftToRight)),
                             one(cellText(dash(entry.branchName()))),
                             one(cellText(byOf(entry)))};
            } else {
                // Document, branch and day share one line here; a missing document or branch
                // leaves a dash, so the parts keep their places. The isolate stops the number from
                // mixing with the Arabic text around it.
                const QString detail =
                    QStringList{ltrIsolate(documentOf(entry)), dash(entry.branchName()), day}.join(QStringLiteral(" · "));
                // The first cell holds what happened over that detail line; the second, at the
                // trailing edge, holds the points over who made the entry. Together they carry the
                // same facts as the six wide cells.
                row.cells = {TvRowCell{.lines = {TvCellLine{.parts = {TvCellPart::textOf(entryWords(entry), {.size = 15, .weight = QFont::DemiBold})}},
                                                 TvCellLine{.parts = {TvCellPart::textOf(detail, {.size = 13, .color = &ToveraColors::mutedText}, 0)}}}},
                             TvRowCell{.lines = {TvCellLine{.parts = {pointsPart(entry.points())}},
                                                 TvCellLine{.parts = {TvCellPart::textOf(byOf(entry), {.size = 14, .color = &ToveraColors::mutedText})}}},
                                       .trailing = true}};
            }
            rows.push_back(std::move(row));
        }
        table->setRows(std::move(rows));
        setup.flushChildren.push_back(table);
    }
    auto* panel = new UserPanel(std::move(setup));
    panel->setObjectName(QStringLiteral("customer-points-history"));
    return panel;
}

}  // namespace tovera
