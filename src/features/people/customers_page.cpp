/*
 * Shows the customers held by the controller as a searchable list, with dialogs to add, change and
 * delete them and a second view for one customer's points. The controller keeps the rows, the busy
 * state, the note and the last failure, and its changed signal runs refresh(), which redraws the
 * page from them. arrange() builds the table, or cards when space is short, and rows appear only
 * once it has run. pointsOf_ decides whether the list or the points page shows. The dialog
 * coroutines work on a copy of the row and check that the page still exists before using it after
 * a wait.
 */
#include "features/people/customers_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

#include "features/auth/user_account_parts.h"
#include "features/loyalty/row_parts.h"
#include "features/credit/customer_form_dialog.h"
#include "features/loyalty/customer_points_page.h"
#include "features/people/people_controller.h"
#include "platform/scheduler.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/modal_spinner.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr auto kSearchPause = std::chrono::milliseconds(400);
constexpr char kLogTag[] = "people_screens";

// True only for a JSON string: a missing member, a null or a number gives false, so callers can
// fall back to other words.
bool isText(const Json& row, const char* key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string();
}

QString idOf(const Json& row) { return rowText(row, "id"); }

// Only the phone cell passes a direction; the other cells leave it unset.
TvCellPart plain(const QString& text, std::optional<Qt::LayoutDirection> direction = std::nullopt) {
    TvCellPart part = TvCellPart::textOf(text, TvTextStyle{.size = 14});
    part.direction = direction;
    return part;
}

// Builds a cell of one line. The cards' two-line cell is put together in showRows() instead.
TvRowCell cellOf(std::vector<TvCellPart> parts, QString key = {}, bool trailing = false) {
    return TvRowCell{.lines = {TvCellLine{.parts = std::move(parts)}}, .key = std::move(key), .trailing = trailing};
}

TvButtonStyle smallButton(TvButtonKind kind) {
    TvButtonStyle style = tvButton(kind);
    style.minimumHeight = 36;
    style.paddingStart = 12;
    style.paddingEnd = 12;
    style.fontSize = 14;
    return style;
}

}  // namespace

// Builds the fixed widgets only. The table depends on the width, so it waits for the first
// resizeEvent, and what runs before then has to accept a null table_.
CustomersPage::CustomersPage(PeopleController& controller, CloudCustomerPoints points, bool creditOpen,
                             Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), controller_(controller), points_(std::move(points)), creditOpen_(creditOpen), scheduler_(scheduler) {
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    busy_ = userProgressLine(QStringLiteral("page-busy-bar"));
    outer_->addWidget(busy_);

    // pageScroll sets column_, which the lines below fill, so this comes first.
    list_ = pageScroll(&column_);
    outer_->addWidget(list_, 1);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("customers-search"));
    search_->setMinimumHeight(44);
    wordsDirection(search_);
    add_ = new TvButton(tvButton(TvButtonKind::primary), QString());
    add_->setObjectName(QStringLiteral("customers-new"));
    auto* tools = new QHBoxLayout;
    tools->setSpacing(12);
    auto* icon = new IconGlyph(QStringLiteral("search"), 20, &ToveraColors::mutedText);
    tools->addWidget(icon);
    tools->addWidget(search_, 1);
    tools->addWidget(add_);
    column_->addLayout(tools);

    accountNote_ = new NoticeBanner(TvTone::info, QString());
    accountNote_->setObjectName(QStringLiteral("customers-account-note"));
    problem_ = new NoticeBanner(TvTone::error, QString());
    problem_->setObjectName(QStringLiteral("customers-problem"));
    column_->addWidget(accountNote_);
    column_->addWidget(problem_);
    emptyText_ = new TextView(QString(), TvTextStyle{.size = 14, .color = &ToveraColors::mutedText});
    emptyText_->setObjectName(QStringLiteral("customers-empty"));
    empty_ = new ToveraPanel(emptyText_);
    // Also marks the table's place: arrange() inserts it right after this panel.
    column_->addWidget(empty_);
    column_->addStretch(1);

    connect(search_, &QLineEdit::textEdited, this, [this] { searchTyped(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { submitSearch(); });
    // The handle ends with the lambda, but a QCoro task starts at once and runs on without it. The
    // other handlers on this page rely on the same.
    connect(add_, &QPushButton::clicked, this, [this] { QCoro::Task<void> adding = add(); });
    connect(&controller_, &PeopleController::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] { retranslate(); });
    retranslate();
    // Loads the list with an empty query, after changed is connected so that refresh() sees the
    // outcome. The returned bool is not needed, as the page draws from the controller's state.
    QCoro::Task<bool> first = controller_.loadCustomers({});
}

CustomersPage::~CustomersPage() = default;

// Works on the text itself, so nothing is rounded: "10.50" gives "10.5" and "10.00" gives "10".
// Text without a point returns early, or "100" would lose its zeros and become "1".
QString CustomersPage::plainDecimal(const QString& text) {
    if (!text.contains(QLatin1Char('.'))) return text;
    QString plain = text;
    while (plain.endsWith(QLatin1Char('0'))) plain.chop(1);
    // Once the zeros of "10.00" are gone, "10." is left, and its point goes too.
    if (plain.endsWith(QLatin1Char('.'))) plain.chop(1);
    return plain;
}

// Tells the size of the discount, not whether it is on; the row's button shows that. A kind of
// PERCENT with "7.50" reads "7.5%", while another kind gives the bare "7.5". No kind, or a value
// that is not text, reads as none.
QString CustomersPage::discountWords(const Json& row) {
    const auto kind = row.find("discount_kind");
    if (kind == row.end() || kind->is_null() || !isText(row, "discount_value")) return L::tr("None", "بدون");
    const QString value = plainDecimal(rowText(row, "discount_value"));
    return *kind == "PERCENT" ? value + QLatin1Char('%') : value;
}

// A limit shows only when the customer buys on account and the limit is text; otherwise a dash
// stands in the cell.
QString CustomersPage::accountWords(const Json& row) {
    if (!rowTrue(row, "on_account") || !isText(row, "credit_limit")) return QStringLiteral("—");
    return L::tr("Limit ", "الحد ") + displayDecimal(rowText(row, "credit_limit"));
}

// Only an explicit false means off. A missing or null member counts as on, the same reading that
// switchDiscount() uses before it asks.
QString CustomersPage::pointsState(const Json& row) {
    const auto active = row.find("loyalty_active");
    return active != row.end() && *active == false ? L::tr("Off", "موقوفة") : L::tr("On", "مفعّلة");
}

// Whatever is not exactly ACTIVE reads as inactive.
QString CustomersPage::statusWords(const Json& row) {
    return rowText(row, "status") == QStringLiteral("ACTIVE") ? L::tr("Active", "نشط") : L::tr("Inactive", "موقوف");
}

QString CustomersPage::phoneWords(const Json& row) {
    return isText(row, "phone_normalized") ? rowText(row, "phone_normalized") : L::tr("No phone", "بدون هاتف");
}

// Each keystroke puts a new 400 ms timer in debounce_ in place of the one before.
void CustomersPage::searchTyped() {
    debounce_ = scheduler_.once(kSearchPause, [this] { submitSearch(); });
}

// Reached from the timer and from Enter. The timer's handle is let go first, so Enter does not
// leave a pending one behind. An emptied field sends an empty query, as on opening.
void CustomersPage::submitSearch() {
    debounce_.reset();
    QCoro::Task<bool> loading = controller_.loadCustomers(trimmedText(search_->text()).toStdString());
}

// The side margin follows the width, and arrange() then decides between table and cards. The first
// resize is also what creates the table.
void CustomersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = pageSide(this);
    column_->setContentsMargins(side, 17, side, 24);
    arrange();
}

void CustomersPage::arrange() {
    // Measures the room inside both side margins: a list 900 wide with sides of 24 offers 852.
    const bool wide = list_->width() - 2 * pageSide(this) >= kWideFrom;
    // Most resizes stay within one form and stop here, which keeps the present table instead of
    // building a new one. The null check lets the first call through.
    if (wide_ == wide && table_ != nullptr) return;
    wide_ = wide;
    // The table and the cards measure their rows apart: a new table for the other form.
    delete table_;
    table_ = new TvRowsTable({}, 56);
    table_->setObjectName(QStringLiteral("customers-list"));
    if (!wide) table_->setCards(TvRowCards{});
    connect(table_, &TvRowsTable::rowTapped, this, [this](const QString& key) {
        // The row key carries the id after a fixed prefix: "customer-row-42" gives "42".
        // showRows() writes the same prefix, so the two have to change together.
        const QString id = key.mid(QStringLiteral("customer-row-").size());
        // Storing the id is enough to open the points page; refresh() does the switching.
        pointsOf_ = id.toStdString();
        refresh();
    });
    connect(table_, &TvRowsTable::partPressed, this, [this](const QString& row, const QString& part) { pressed(row, part); });
    column_->insertWidget(column_->indexOf(empty_) + 1, table_);
    // The new table has neither columns nor rows until this call sets the columns and, through
    // refresh(), the rows.
    retranslate();
}

// The title is built anew because pageTitle takes its words when it is made; the other widgets are
// updated in place. Before the first arrange() there is no table, and its columns are skipped.
void CustomersPage::retranslate() {
    QWidget* title = pageTitle(L::tr("Customers", "العملاء"),
                               L::tr("Customers of the pharmacy, their addresses and discounts. Terminals add customers; "
                                     "discounts are set here.",
                                     "عملاء الصيدلية وعناوينهم وخصوماتهم. تضيف المحطات العملاء؛ وتُضبط الخصومات هنا."),
                               QStringLiteral("customers-title"), window()->width() < 600, false);
    delete title_;
    title_ = title;
    column_->insertWidget(0, title_);
    search_->setPlaceholderText(L::tr("Search by name or phone", "ابحث بالاسم أو الهاتف"));
    add_->setText(L::tr("New customer", "عميل جديد"));
    accountNote_->setDetail(L::tr("Buys on account and the credit limit were not changed",
                                  "لم يتغير الشراء على الحساب ولا حد الائتمان"));
    if (table_ != nullptr) {
        // The number of columns has to match the cells that showRows() builds: eight when wide,
        // two for cards.
        if (wide_ == true) {
            // A limit's figure and the row's two buttons take what they need; names are short.
            table_->setColumns({{L::tr("Name", "الاسم"), 13},
                                {L::tr("Phone", "الهاتف"), 12},
                                {L::tr("Discount", "الخصم"), 8},
                                {L::tr("Discount on", "الخصم مفعّل"), 8},
                                {L::tr("Points", "النقاط"), 7},
                                {L::tr("On account", "على الحساب"), 12},
                                {L::tr("Status", "الحالة"), 7},
                                {QString(), 17, true}});
        } else {
            table_->setColumns({{QString(), 3}, {QString(), 2, true}});
        }
    }
    // Row texts are translated as they are built, so the rows have to be drawn again too.
    refresh();
}

// The pointer leads into the controller's own rows and holds only until they change. Callers use
// it at once or copy the row before they wait.
const Json* CustomersPage::rowOf(const QString& id) const {
    for (const Json& row : controller_.customers()) {
        if (idOf(row) == id) return &row;
    }
    return nullptr;
}

// Rebuilds every row from the controller, with the buttons off while it is busy. Cell order has to
// follow the columns set in retranslate().
void CustomersPage::showRows() {
    if (table_ == nullptr) return;
    const bool busy = controller_.busy();
    std::vector<TvRowData> rows;
    rows.reserve(controller_.customers().size());
    for (const Json& customer : controller_.customers()) {
        const QString id = idOf(customer);
        // A customer without a kind of discount has nothing to switch on, so the button stays
        // disabled.
        const bool hasKind = customer.contains("discount_kind") && !customer.at("discount_kind").is_null();
        const bool discountOn = rowTrue(customer, "discount_active");
        TvCellPart discount = TvCellPart::buttonOf(QStringLiteral("customer-discount-") + id,
                                                   discountOn ? L::tr("On", "مفعّلة") : L::tr("Off", "موقوفة"),
                                                   smallButton(discountOn ? TvButtonKind::primary : TvButtonKind::secondary),
                                                   hasKind && !busy);
        TvRowCell actions = cellOf({TvCellPart::buttonOf(QStringLiteral("customer-edit-") + id, L::tr("Change", "تعديل"),
                                                         smallButton(TvButtonKind::secondary), !busy),
                                    TvCellPart::buttonOf(QStringLiteral("customer-delete-") + id, L::tr("Delete", "حذف"),
                                                         smallButton(TvButtonKind::delete_), !busy)},
                                   {}, true);
        const QString name = rowText(customer, "name");
        // A tap on the row opens the points page, while its buttons report through partPressed.
        TvRowData row{.key = QStringLiteral("customer-row-") + id, .tappable = true};
        if (wide_ == true) {
            row.cells = {cellOf({plain(name)}),
                         cellOf({plain(phoneWords(customer), Qt::LeftToRight)}),
                         cellOf({plain(discountWords(customer))}),
                         cellOf({discount}),
                         cellOf({plain(pointsState(customer))}, QStringLiteral("customer-points-on-") + id),
                         cellOf({plain(accountWords(customer))}),
                         cellOf({plain(statusWords(customer))}),
                         actions};
        } else {
            // Cards fold the columns into one line, such as phone · Discount 5% · Points On.
            // Account and status are added only when they differ from the usual case. The phone is
            // isolated so that its digits keep their order within Arabic text.
            QStringList detail{ltrIsolate(phoneWords(customer)), L::tr("Discount", "الخصم") + ' ' + discountWords(customer),
                               L::tr("Points", "النقاط") + ' ' + pointsState(customer)};
            if (rowTrue(customer, "on_account")) detail << L::tr("On account", "على الحساب") + ' ' + accountWords(customer);
            if (rowText(customer, "status") != QStringLiteral("ACTIVE")) detail << L::tr("Inactive", "موقوف");
            TvRowCell start{.lines = {TvCellLine{.parts = {TvCellPart::textOf(name, {.size = 15, .weight = QFont::DemiBold})}},
                                      TvCellLine{.parts = {TvCellPart::textOf(detail.join(QStringLiteral(" · ")),
                                                                              {.size = 13, .color = &ToveraColors::mutedText}, 0)}}}};
            // Cards have no discount column, so its button goes before Change and Delete, and the
            // line may wrap to fit all three.
            actions.lines.front().parts.insert(actions.lines.front().parts.begin(), discount);
            actions.lines.front().wrap = true;
            row.cells = {start, actions};
        }
        rows.push_back(std::move(row));
    }
    table_->setRows(std::move(rows));
    // With no customers the table gives way to the panel that refresh() shows in its place.
    table_->setVisible(!controller_.customers().empty());
}

// Runs on each change of the controller and after the page's own changes, so it has to give the
// same result when repeated. The list is brought up to date even while the points page covers it.
void CustomersPage::refresh() {
    const bool busy = controller_.busy();
    busy_->setVisible(busy);
    add_->setEnabled(!busy);
    const std::optional<std::string>& note = controller_.accountNote();
    accountNote_->setVisible(note.has_value());
    if (note) accountNote_->setReason(QString::fromStdString(*note));
    problem_->setVisible(controller_.failure() != nullptr);
    if (controller_.failure()) problem_->setDetail(PeopleController::problemWords(controller_.failure()));
    empty_->setVisible(controller_.customers().empty());
    // An empty list while busy may only mean that the rows are still on their way.
    emptyText_->setText(busy ? L::tr("Loading…", "جارٍ التحميل…") : L::tr("No customers yet.", "لا يوجد عملاء بعد."));
    showRows();

    // The chosen customer is looked up again each time, so one who is deleted or drops out of a
    // new search closes the points page.
    const Json* chosen = pointsOf_ ? rowOf(QString::fromStdString(*pointsOf_)) : nullptr;
    if (chosen == nullptr) {
        pointsOf_.reset();
        // Not deleted at once: the page's own back callback leads here, and the page must outlast
        // that call.
        if (pointsPage_) pointsPage_->deleteLater();
        list_->setVisible(true);
        return;
    }
    // The page already open for this customer is kept, not rebuilt, when the controller changes;
    // it only learns whether the controller is busy.
    if (pointsPage_ && pointsPage_->customerId() == *pointsOf_) {
        pointsPage_->setHostBusy(busy);
        return;
    }
    if (pointsPage_) pointsPage_->deleteLater();
    // toggle captures this copy, since pointsOf_ may be reset while the points page still exists.
    const std::string id = *pointsOf_;
    pointsPage_ = new CustomerPointsPage(CustomerPointsSetup{
        .customer = *chosen,
        .points = points_,
        .toggle = [this, id](bool on) { return controller_.changeCustomer(id, Json{{"loyalty_active", on}}); },
        .back =
            [this] {
                // Clearing the id makes the nested refresh() take the branch that removes the page
                // and shows the list.
                pointsOf_.reset();
                refresh();
            },
        .busy = busy});
    list_->setVisible(false);
    outer_->addWidget(pointsPage_, 1);
}

// The id comes from the row key and the action from the prefix of the part key: "customer-edit-42"
// edits. The prefixes match those written in showRows().
void CustomersPage::pressed(const QString& rowKey, const QString& partKey) {
    const QString id = rowKey.mid(QStringLiteral("customer-row-").size());
    const Json* row = rowOf(id);
    // The row may have left the controller's list since it was drawn.
    if (row == nullptr) return;
    if (partKey.startsWith(QStringLiteral("customer-edit-"))) {
        // The coroutines take the row by value, so their copy lasts when the controller replaces
        // its rows during a dialog.
        QCoro::Task<void> editing = edit(*row);
    } else if (partKey.startsWith(QStringLiteral("customer-delete-"))) {
        QCoro::Task<void> removing = remove(*row);
    } else if (partKey.startsWith(QStringLiteral("customer-discount-"))) {
        // Passes the opposite of the present state; a missing flag counts as off and so asks for
        // on.
        QCoro::Task<void> switching = switchDiscount(*row, !rowTrue(*row, "discount_active"));
    }
}

// The account fields appear only when creditOpen_ is set. A cancelled form sends nothing, and a
// failure of the call shows through the controller's state.
QCoro::Task<void> CustomersPage::add() {
    const QPointer<CustomersPage> shown(this);
    QCoro::Task<std::optional<CustomerFormResult>> asking =
        showCustomerForm(this, CustomerFormUse{.showDiscount = true, .showAccount = creditOpen_});
    const std::optional<CustomerFormResult> result = co_await std::move(asking);
    if (!result || !shown) co_return;
    QCoro::Task<bool> adding = controller_.addCustomer(result->fields, result->addresses);
    co_await std::move(adding);
}

// Reads the saved addresses, shows the form, saves the customer's fields and then adds the
// addresses the form returned, one request at a time.
QCoro::Task<void> CustomersPage::edit(Json row) {
    const QPointer<CustomersPage> shown(this);
    const std::string id = stringField(row, "id");
    // A copy in the coroutine's frame, so the calls below do not reach through the page or its
    // controller after a wait.
    const CloudPeopleBackend backend = controller_.backend();
    std::vector<Json> saved;
    try {
        QCoro::Task<std::vector<Json>> reading = backend.addresses(id);
        QCoro::Task<std::vector<Json>> spinning = withSpinner(this, std::move(reading));
        saved = co_await std::move(spinning);
    } catch (...) {
        // The form opens without them.
        logFailure(kLogTag, std::current_exception());
    }
    // Checked after the catch as well, since the page may have gone whether or not the addresses
    // were read.
    if (!shown) co_return;
    QCoro::Task<std::optional<CustomerFormResult>> asking =
        showCustomerForm(this, CustomerFormUse{.customer = row,
                                               .showDiscount = true,
                                               .showStatus = true,
                                               .showAccount = creditOpen_,
                                               .savedAddresses = std::move(saved)});
    const std::optional<CustomerFormResult> result = co_await std::move(asking);
    if (!result || !shown) co_return;
    QCoro::Task<bool> changing = controller_.changeCustomer(id, result->fields);
    const bool changed = co_await std::move(changing);
    // Addresses are sent only after the fields were saved, so a refused change adds none.
    if (!changed || !shown || result->addresses.empty()) co_return;
    try {
        // The first failure ends the loop: if the second of three fails, the first stays saved and
        // the third is not sent.
        for (const Json& address : result->addresses) {
            QCoro::Task<Json> adding = backend.addAddress(id, address);
            QCoro::Task<Json> spinning = withSpinner(this, std::move(adding));
            co_await std::move(spinning);
            // The next round hands this page to withSpinner again, so it must still exist.
            if (!shown) co_return;
        }
    } catch (...) {
        // The page neither shows nor retries it; the log keeps it.
        logFailure(kLogTag, std::current_exception());
    }
}

QCoro::Task<void> CustomersPage::remove(Json row) {
    const QPointer<CustomersPage> shown(this);
    // Isolated so that a name written in the other direction does not reorder the sentence around
    // it.
    const QString name = firstStrongIsolate(rowText(row, "name"));
    QCoro::Task<bool> asking = showTvConfirm(
        this, TvConfirm{.title = L::tr("Delete customer", "حذف العميل"),
                        .message = L::tr(QStringLiteral("Delete %1? A customer with orders cannot be deleted; deactivate "
                                                        "them instead.")
                                             .arg(name),
                                         QStringLiteral("حذف %1؟ لا يمكن حذف عميل له طلبات؛ أوقفه بدلًا من ذلك.").arg(name)),
                        .confirmLabel = L::tr("Delete", "حذف"),
                        .confirmKey = QStringLiteral("customer-delete-confirm"),
                        .confirmStyle = tvButton(TvButtonKind::delete_)});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown) co_return;
    // Uses the id in the copied row, so the customer confirmed is the one deleted even if the list
    // changed behind the dialog.
    QCoro::Task<bool> deleting = controller_.deleteCustomer(stringField(row, "id"));
    co_await std::move(deleting);
}

QCoro::Task<void> CustomersPage::switchDiscount(Json row, bool on) {
    const QPointer<CustomersPage> shown(this);
    // Asks only when turning on would cost the customer their points. Turning off, or turning on
    // with points already off, goes straight to the request.
    if (on && memberIsNotFalse(row, "loyalty_active")) {
        const QString name = firstStrongIsolate(rowText(row, "name"));
        QCoro::Task<bool> asking = showTvConfirm(
            this,
            TvConfirm{.title = L::tr("Turn the discount on?", "تفعيل الخصم؟"),
                      .message = L::tr(QStringLiteral("Turning %1's discount on turns their loyalty points off. Points come "
                                                      "back on only by hand, and that turns the discount off.")
                                           .arg(name),
                                       QStringLiteral("تفعيل خصم %1 يوقف نقاط الولاء الخاصة به. لا تعود النقاط إلا يدويًا، "
                                                      "وعندها يتوقف الخصم.")
                                           .arg(name)),
                      .confirmLabel = L::tr("Turn discount on", "فعّل الخصم"),
                      .confirmKey = QStringLiteral("customer-discount-confirm")});
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !shown) co_return;
    }
    // Only the discount flag is sent; the effect on points described in the question is not part
    // of this request.
    QCoro::Task<bool> changing = controller_.changeCustomer(stringField(row, "id"), Json{{"discount_active", on}});
    co_await std::move(changing);
}

}  // namespace tovera
