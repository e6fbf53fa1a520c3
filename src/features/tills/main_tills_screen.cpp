/*
 * Lets Main start and stop serving other terminals on the local network, shows the pairing code
 * that is waiting, and lists the terminals with their connection state. The constructor calls
 * build, whose page body asks content for the widgets; content records them in Parts, and render
 * fills them from the controller, the rows read by load and the clock. The controller's change
 * signal and a one-second ticker both end in render, so it must be cheap and repeatable: the code
 * panel and the terminal list are rebuilt only when a text key of their contents changes. The
 * coroutines toggle and issue mark their work in toggling_ and issuing_, render, await the
 * controller, then clear the mark and render again.
 */
#include "features/tills/main_tills_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/tills/serve_switch.h"
#include "features/tills/tills_words.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/runtime/main_lan_controller.h"
#include "platform/clock.h"
#include "platform/scheduler.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "protocol/core/utc_text.h"
#include "protocol/core/exact_values.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// Passed to the page body as its wide width; the body's answer comes back to content as size.wide.
constexpr int kWideFrom = 900;

// The one failure object the switch stores for a port it will not try.
const std::exception_ptr& invalidPortFailure() {
    // One shared object is what makes invalidPort work: two exception pointers are equal only when
    // they refer to the same exception object, so a second FormatException with the same text
    // would not match.
    static const std::exception_ptr failure = std::make_exception_ptr(FormatException("Invalid port"));
    return failure;
}

// Gives a port only for a whole number from 1024 to 65535 after trimming. " 8080 " gives 8080,
// while "80", "70000", "80a" and empty text give none.
std::optional<int> portOf(const QString& text) {
    bool number = false;
    const int port = trimmedText(text).toInt(&number);
    if (!number || port < 1024 || port > 65535) return std::nullopt;
    return port;
}

// A missing row, a missing role and a role that is not text all give none, so callers can pass the
// null row of an unlisted terminal.
std::optional<std::string> roleOf(const Json* row) {
    if (row == nullptr) return std::nullopt;
    const auto role = row->find("role");
    if (role == row->end() || !role->is_string()) return std::nullopt;
    return role->get<std::string>();
}

// A row without a text id gives an empty string, not a failure, so one odd row does not stop the
// list from being drawn.
std::string idOf(const Json& row) {
    const auto id = row.find("id");
    return id != row.end() && id->is_string() ? id->get<std::string>() : std::string();
}

ToveraPanel* panel(PanelHeading* heading, QWidget* body) {
    auto* inside = new QWidget;
    auto* column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(heading);
    column->addWidget(body);
    return new ToveraPanel(inside);
}

// Adding an item to the column makes the holder its parent, so the caller hands over ownership
// along with the order, top to bottom.
QWidget* stacked(std::vector<QWidget*> items, int gap) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    for (QWidget* item : items) column->addWidget(item);
    return holder;
}

// A holder whose one child is replaced on each render.
class Slot final : public QWidget {
public:
    Slot() {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    // The old child may be the button whose press caused this render: it goes after the event.
    void show(QWidget* next) {
        if (held_ != nullptr) {
            held_->hide();
            // Losing its parent takes the old widget out of the layout at once, so it does not
            // share the slot with the next one until the deferred delete runs.
            held_->setParent(nullptr);
            held_->deleteLater();
        }
        held_ = next;
        if (held_ != nullptr) layout_->addWidget(held_);
        // An empty slot is hidden, so the column around it leaves no row or spacing for it.
        setVisible(next != nullptr);
    }
    ~Slot() override {
        // A held widget that is still a child is deleted by QWidget's own cleanup; only one
        // parented elsewhere is deleted here, which avoids a double delete.
        if (held_ != nullptr && held_->parent() != this) delete held_;
    }

private:
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

}  // namespace

// The widgets of one build of the page; a new build comes with a new layout or look.
struct MainTillsScreen::Parts {
    ServeSwitch* serve = nullptr;
    TextView* serveTitle = nullptr;
    QLineEdit* port = nullptr;
    Slot* address = nullptr;
    Slot* startFailure = nullptr;
    Slot* code = nullptr;
    Slot* terminals = nullptr;
    // Points into the code panel on show, and is null while no code waits. Ticks rewrite its text
    // without rebuilding the panel.
    TextView* countdown = nullptr;
    // The two shape texts hold what was last drawn. They start empty, which matches no real shape,
    // so the first render of a new build draws both slots.
    QString codeShape;
    QString terminalsShape;
    // The two flags remember that a failure is already on show, so a redraw of the same notice is
    // not announced again to assistive technology.
    bool failureShown = false;
    bool issueFailureShown = false;
};

// Compares identity, not message: true only for the object toggle stores when the typed port is
// refused.
bool MainTillsScreen::invalidPort(const std::exception_ptr& failure) { return failure == invalidPortFailure(); }

MainTillsScreen::MainTillsScreen(MainLanController& controller, Addresses addresses, const Clock& clock,
                                 PharmacyClockSource pharmacyClock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), controller_(controller), addresses_(std::move(addresses)), clock_(clock),
      pharmacyClock_(std::move(pharmacyClock)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &MainLanController::changed, this, [this] { render(); });
    // A changed look needs new widgets, as texts and colours are fixed when they are made; render
    // alone would keep the old ones.
    onLookChanged(this, [this] { build(); });
    build();
    // The task is dropped and runs on by itself. load catches failures of its reads and keeps them
    // in loadFailure_, so nobody has to await it.
    static_cast<void>(load());
    // The controller gives no signal for passing time, so the tick moves the countdown and lets
    // waitingCode judge the open codes against a fresh time.
    ticker_ = scheduler.every(std::chrono::seconds(1), [this] { render(); });
}

MainTillsScreen::~MainTillsScreen() = default;

bool MainTillsScreen::busy() const { return loading_ || toggling_ || controller_.starting(); }

QCoro::Task<void> MainTillsScreen::load() {
    // The page can be destroyed while a read is suspended. The guarded pointer turns null then,
    // and it is tested after each await before a member is touched.
    QPointer<MainTillsScreen> self(this);
    try {
        QCoro::Task<std::vector<Json>> reading = controller_.terminals();
        std::vector<Json> rows = co_await std::move(reading);
        if (!self) co_return;
        QCoro::Task<std::vector<std::string>> listing = addresses_();
        std::vector<std::string> addresses = co_await std::move(listing);
        if (!self) co_return;
        // Both reads are kept in locals and stored together once the second has succeeded. If the
        // addresses fail, the rows just read are not stored either, and the one failure stands for
        // both.
        rows_ = std::move(rows);
        addressList_ = std::move(addresses);
        loadFailure_ = nullptr;
    } catch (...) {
        if (!self) co_return;
        loadFailure_ = std::current_exception();
    }
    // Reached on success and on failure alike, so a failed read also ends the page's busy state.
    loading_ = false;
    render();
}

QCoro::Task<void> MainTillsScreen::toggle(bool on) {
    std::optional<int> port;
    if (on) {
        port = portOf(portText_);
        if (!port) {
            // A refused port never reaches start. The failure goes through the controller, so
            // renderServe finds it in the same place as a real start failure, and toggling_ has
            // not been set yet.
            controller_.setStartFailure(invalidPortFailure());
            co_return;
        }
    }
    QPointer<MainTillsScreen> self(this);
    toggling_ = true;
    // Drawn before the await so the switch is disabled during the change and a second press cannot
    // start another one.
    render();
    try {
        // port is filled only when switching on, so its presence chooses between start and stop.
        QCoro::Task<void> switching = port ? controller_.start(*port) : controller_.stop();
        co_await std::move(switching);
    } catch (...) {
        if (self) {
            // The mark must be cleared before the exception goes on, or the switch would stay
            // disabled. The rethrow happens even if the page is gone.
            toggling_ = false;
            render();
        }
        throw;
    }
    if (!self) co_return;
    toggling_ = false;
    render();
}

// The id is taken by value because it is needed again after the await, when the button that
// supplied it may have been replaced by a render.
QCoro::Task<void> MainTillsScreen::issue(std::string terminalId) {
    QPointer<MainTillsScreen> self(this);
    // Marks this one terminal as busy, so its buttons show it while the others stay usable. busy()
    // does not look at this set.
    issuing_.insert(terminalId);
    render();
    QCoro::Task<std::optional<LanPairingCode>> issuing = controller_.issue(terminalId);
    // The returned code is not used here: the next render finds it among the controller's open
    // pairing codes, and a failure in issueFailure.
    co_await std::move(issuing);
    if (!self) co_return;
    issuing_.erase(terminalId);
    render();
}

void MainTillsScreen::build() {
    PageBodySetup setup;
    setup.title = ToveraLanguage::tr(QStringLiteral("Secondary and Payment terminals"),
                                     QStringLiteral("المحطات الثانوية ومحطات الدفع"));
    setup.subtitle = ToveraLanguage::tr(
        QStringLiteral("Terminals connect to this computer on the local network and pair with a one-time code. "
                       "Orders and stock stay on Main."),
        QStringLiteral("تتصل المحطات بهذا الجهاز عبر الشبكة المحلية وتُربط برمز لمرة واحدة. الطلبات والمخزون تبقى "
                       "على المحطة الرئيسية."));
    setup.titleKey = QStringLiteral("tills-title");
    setup.scrollKey = QStringLiteral("tills-scroll");
    setup.wideWidth = kWideFrom;
    setup.busy = busy();
    QPointer<MainTillsScreen> self(this);
    // The body calls this when it needs content for a size, which may be after the page has gone;
    // it then gets an empty widget instead of a null one.
    setup.content = [self](PageContentSize size) -> QWidget* {
        if (!self) return new QWidget;
        return self->content(size.wide);
    };
    // Parts holds bare pointers into the body about to be replaced. Clearing it first makes any
    // render in between stop early, until content fills it again.
    parts_.reset();
    replaceHeld(layout_, body_, new PageBody(std::move(setup)));
    render();
}

QWidget* MainTillsScreen::content(bool wide) {
    // Each call starts a fresh Parts with empty shapes and cleared flags, so nothing is skipped as
    // already drawn when the arrangement changes.
    parts_ = std::make_unique<Parts>();
    Parts& parts = *parts_;

    parts.serve = new ServeSwitch;
    parts.serve->setObjectName(QStringLiteral("tills-serve"));
    connect(parts.serve, &QAbstractButton::clicked, this, [this] {
        // The switch shows the controller's state, never its own.
        const bool on = !controller_.serving();
        // Undoes any flip the click itself made. The switch then moves only when the controller
        // really serves or stops, so a refused port leaves it off.
        render();
        static_cast<void>(toggle(on));
    });
    parts.serveTitle = new TextView(QString(), TvTextStyle{15, QFont::DemiBold});
    auto* switchRow = new QWidget;
    auto* row = new QHBoxLayout(switchRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(parts.serve, 0, Qt::AlignVCenter);
    row->addWidget(parts.serveTitle, 1, Qt::AlignVCenter);

    // The field is made anew with each build, so its text comes from portText_ and a half-typed
    // port survives a change of look or width.
    parts.port = new QLineEdit(portText_);
    parts.port->setObjectName(QStringLiteral("tills-port"));
    // Keeps the digits and cursor running left to right when the page is laid out for Arabic.
    parts.port->setLayoutDirection(Qt::LeftToRight);
    // Only a hint for on-screen keyboards: other characters can still be typed or pasted, and
    // portOf does the actual check.
    parts.port->setInputMethodHints(Qt::ImhDigitsOnly);
    parts.port->setMaximumWidth(200);
    // textEdited reports typing but not changes made by code, so portText_ holds only what the
    // user entered. toggle reads it from there, not from the field.
    connect(parts.port, &QLineEdit::textEdited, this, [this](const QString& text) { portText_ = text; });
    parts.address = new Slot;
    parts.startFailure = new Slot;
    QWidget* serveBody = stacked(
        {switchRow, labeledField(ToveraLanguage::tr(QStringLiteral("Port"), QStringLiteral("المنفذ")), parts.port),
         parts.address,
         noteText(ToveraLanguage::tr(
             QStringLiteral("Connections between these terminals and Main are encrypted. The pairing code also proves "
                            "each side is the real one."),
             QStringLiteral("الاتصالات بين هذه المحطات والمحطة الرئيسية مشفرة. ويثبت رمز الربط أيضًا أن كل طرف "
                            "حقيقي."))),
         parts.startFailure},
        14);
    QWidget* serve = panel(new PanelHeading(ToveraLanguage::tr(
                               QStringLiteral("Serve Secondary and Payment terminals on this network"),
                               QStringLiteral("خدمة المحطات الثانوية ومحطات الدفع على هذه الشبكة"))),
                           serveBody);
    // Both slots are empty here; renderCode and renderTerminals fill them in the render at the
    // end.
    parts.code = new Slot;
    parts.terminals = new Slot;
    QWidget* terminals = panel(new PanelHeading(ToveraLanguage::tr(QStringLiteral("Terminals of this Main"),
                                                                   QStringLiteral("محطات هذه المحطة الرئيسية"))),
                               parts.terminals);
    std::vector<QWidget*> lines;
    for (const auto& [english, arabic] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("Secondary terminals sell through Main and stop when Main cannot be reached."),
              QStringLiteral("المحطات الثانوية تبيع عبر المحطة الرئيسية وتتوقف عندما يتعذر الوصول إليها.")},
             {QStringLiteral("Payment terminals record cash only and close approved orders."),
              QStringLiteral("محطات الدفع تسجل النقد فقط وتغلق الطلبات المعتمدة.")},
             {QStringLiteral("Both keep Logout available while paused."),
              QStringLiteral("كلتاهما تبقي تسجيل الخروج متاحًا أثناء التوقف.")},
             {QStringLiteral("Disconnecting ends the session; the terminal must pair again."),
              QStringLiteral("قطع الاتصال ينهي الجلسة؛ ويجب على المحطة الربط مرة أخرى.")}}) {
        lines.push_back(new TextView(QStringLiteral("• ") + ToveraLanguage::tr(english, arabic), TvTextStyle{14}));
    }
    QWidget* behaviour = panel(
        new PanelHeading(ToveraLanguage::tr(QStringLiteral("How terminals behave"), QStringLiteral("كيف تتصرف المحطات"))),
        stacked(lines, 8));

    // Wide, the terminal list stands under the serve panel, with the code in the second column.
    // Narrow, all goes into one column and the code moves up between the serve panel and the list,
    // so it is not pushed below a long list.
    QWidget* built = wide ? panelColumns({{760, stacked({serve, terminals}, 24)}, {448, stacked({parts.code, behaviour}, 24)}},
                                         true, 0)
                          : panelColumns({{1, serve}, {1, parts.code}, {1, terminals}, {1, behaviour}}, false, 0);
    // Must follow the building of the columns: showing a slot makes it visible, and a widget that
    // is visible without a parent becomes a window of its own. The code slot gets its parent only
    // in the step above.
    render();
    return built;
}

void MainTillsScreen::render() {
    // Comes before the test for parts, so the body's busy state is kept current even while there
    // is no content.
    if (auto* body = qobject_cast<PageBody*>(body_)) body->setBusy(busy());
    if (!parts_) return;
    const UtcDateTime now = clock_.now();
    // A set of terminal ids, so two active sessions of one terminal count once in the serving
    // title.
    std::set<std::string> connected;
    for (const LanChild& child : controller_.sessions().active()) connected.insert(child.terminalId);
    const std::optional<LanPairingCode> waiting = waitingCode(controller_.pairing().open(), now);
    // Stays null when the code's terminal is not among the rows, for example before load has
    // finished; the code is then shown without a name. The pointer leads into rows_ and is used
    // only within this render.
    const Json* waitingRow = nullptr;
    if (waiting) {
        for (const Json& row : rows_) {
            if (idOf(row) == waiting->terminalId) {
                waitingRow = &row;
                break;
            }
        }
    }
    renderServe(connected);
    renderCode(waiting, waitingRow);
    renderTerminals(connected, waiting ? std::optional(waiting->terminalId) : std::nullopt);
}

// Runs in full on each tick: the address line and any failure notice are made anew each time, with
// no shape to compare.
void MainTillsScreen::renderServe(const std::set<std::string>& connected) {
    Parts& parts = *parts_;
    const bool serving = controller_.serving();
    parts.serve->setChecked(serving);
    // starting covers a start under way in the controller, toggling_ one that this page is still
    // awaiting, a stop included.
    parts.serve->setEnabled(!controller_.starting() && !toggling_);
    parts.serve->setAccessibleName(servingTitle(serving, connected.size()));
    parts.serveTitle->setText(servingTitle(serving, connected.size()));
    // The port can be edited only while nothing is served, so the field cannot drift from the port
    // in use.
    parts.port->setEnabled(!serving);
    if (serving && controller_.port()) {
        const QString port = QString::number(*controller_.port());
        // With no address known, or not yet read, the line can still tell the port.
        if (addressList_.empty()) {
            auto* line = isolatedText(ToveraLanguage::tr(QStringLiteral("Terminals connect to this computer on port"),
                                                    QStringLiteral("تتصل المحطات بهذا الجهاز على المنفذ")) +
                                 u' ' + port);
            line->setObjectName(QStringLiteral("tills-address"));
            parts.address->show(line);
        } else {
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("tills-address"));
            auto* column = new QVBoxLayout(line);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            column->addWidget(isolatedText(ToveraLanguage::tr(QStringLiteral("Terminals connect to"),
                                                         QStringLiteral("تتصل المحطات بـ")) +
                                          QStringLiteral(": ") + QString::fromStdString(addressList_.front()) + u':' +
                                          port,
                                      TvTextStyle{18, QFont::DemiBold}));
            // The first address is the one recommended in large type. With three addresses, the
            // other two follow in a muted line, each with the same port, joined by a comma.
            if (addressList_.size() > 1) {
                QStringList others;
                for (std::size_t at = 1; at < addressList_.size(); ++at) {
                    others.push_back(QString::fromStdString(addressList_[at]) + u':' + port);
                }
                column->addWidget(isolatedText(ToveraLanguage::tr(QStringLiteral("If that does not work"),
                                                             QStringLiteral("إن لم يعمل")) +
                                              QStringLiteral(": ") + others.join(QStringLiteral(", ")),
                                          TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));
            }
            parts.address->show(line);
        }
    } else {
        parts.address->show(nullptr);
    }
    const std::exception_ptr& failure = controller_.startFailure();
    if (!failure) {
        parts.startFailure->show(nullptr);
        // Resetting the flag once the failure is gone lets the next one be announced again.
        parts.failureShown = false;
        return;
    }
    const QString words =
        invalidPort(failure)
            ? ToveraLanguage::tr(QStringLiteral("Enter a port between 1024 and 65535."),
                                 QStringLiteral("أدخل منفذاً بين 1024 و65535."))
            : ToveraLanguage::tr(QStringLiteral("Main could not do that. If the port is in use, choose another."),
                                 QStringLiteral("تعذر ذلك على المحطة الرئيسية. إذا كان المنفذ مستخدماً فاختر غيره."));
    auto* notice = new NoticeBanner(TvTone::error, words);
    notice->setObjectName(QStringLiteral("tills-failure"));
    parts.startFailure->show(notice);
    // The notice is a new widget on each tick, so without the flag a screen reader would be
    // alerted every second for as long as the failure lasts.
    if (!parts.failureShown) announceAlert(notice, words);
    parts.failureShown = true;
}

void MainTillsScreen::renderCode(const std::optional<LanPairingCode>& waiting, const Json* waitingRow) {
    Parts& parts = *parts_;
    const bool serving = controller_.serving();
    const QString port = controller_.port() ? QString::number(*controller_.port()) : QString();
    // Rebuilt only when what it shows changes; each tick moves the countdown alone.
    const QString shape =
        waiting ? QStringList{QString::fromStdString(waiting->terminalId), QString::fromStdString(waiting->code),
                              QString::fromStdString(utcIsoText(waiting->expiresAt)), QString::number(serving),
                              QString::number(issuing_.contains(waiting->terminalId)), port,
                              waitingRow ? tillShownName(*waitingRow) : QString(),
                              addressList_.empty() ? QString() : QString::fromStdString(addressList_.front())}
                      .join(u'\n')
                : QStringLiteral("none");
    // Same code, same surroundings: only the countdown text moves. Keeping the panel also keeps a
    // text selection in the code and the focus on its buttons.
    if (waiting && shape == parts.codeShape && parts.countdown) {
        parts.countdown->setText(ToveraLanguage::tr(QStringLiteral("Expires in "), QStringLiteral("ينتهي خلال ")) +
                                 remainingTime(clock_.now(), waiting->expiresAt));
        return;
    }
    if (!waiting && shape == parts.codeShape) return;
    parts.codeShape = shape;
    // The old label belongs to the panel that is about to be replaced, so the pointer is dropped
    // before the branch that makes no new one.
    parts.countdown = nullptr;
    if (!waiting) {
        auto* notice = new NoticeBanner(
            TvTone::info,
            ToveraLanguage::tr(QStringLiteral("No terminal is waiting"), QStringLiteral("لا محطة بانتظار الربط")),
            ToveraLanguage::tr(QStringLiteral("Choose Show pairing code next to a terminal to pair it."),
                               QStringLiteral("اختر عرض رمز الربط بجوار محطة لربطها.")));
        notice->setObjectName(QStringLiteral("tills-no-code"));
        parts.code->show(notice);
        return;
    }
    const QString id = QString::fromStdString(waiting->terminalId);
    QString title = ToveraLanguage::tr(QStringLiteral("Pairing code"), QStringLiteral("رمز الربط"));
    if (waitingRow) title += QStringLiteral(" · ") + tillShownName(*waitingRow);
    // The end time is worded on the pharmacy's clock, while the countdown compares the expiry with
    // clock_.
    const QString until = pharmacyTime(pharmacyClock_(), ProtocolInstant::parse(utcIsoText(waiting->expiresAt)));
    auto* value = selectableValue(groupedPairingCode(waiting->code), QStringLiteral("tills-code-value-") + id);
    QFont large = TvTextStyle{32, QFont::Bold}.font();
    large.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    value->setFont(large);
    parts.countdown = new TextView(ToveraLanguage::tr(QStringLiteral("Expires in "), QStringLiteral("ينتهي خلال ")) +
                                       remainingTime(clock_.now(), waiting->expiresAt),
                                   TvTextStyle{14, QFont::Medium, &ToveraColors::mutedText});
    parts.countdown->setObjectName(QStringLiteral("tills-code-expiry"));
    // waiting refers to a local of render, but the buttons act long after it returns, so they
    // capture a copy of the id.
    const std::string terminalId = waiting->terminalId;
    QPointer<MainTillsScreen> self(this);
    auto* fresh = new BusyButton(ToveraLanguage::tr(QStringLiteral("Show a new code"), QStringLiteral("عرض رمز جديد")),
                                 TvButtonKind::primary,
                                 serving ? BusyButton::Action([self, terminalId]() -> QCoro::Task<void> {
                                     if (!self) co_return;
                                     QCoro::Task<void> issuing = self->issue(terminalId);
                                     // issue renders at once, which can replace this very button,
                                     // so no capture is used after the await.
                                     co_await std::move(issuing);
                                 })
                                         : BusyButton::Action{});
    fresh->setButtonKey(QStringLiteral("tills-new-code-") + id);
    // The rebuilt button knows nothing of an action begun by the one before it, so its busy state
    // comes from issuing_.
    fresh->setBusy(issuing_.contains(terminalId));
    auto* cancel = new BusyButton(ToveraLanguage::tr(QStringLiteral("Cancel this code"), QStringLiteral("إلغاء هذا الرمز")),
                                  TvButtonKind::secondary, [self, terminalId]() -> QCoro::Task<void> {
                                      // Uses the same controller call as the Disconnect button of
                                      // a connected terminal, here for one that is only waiting.
                                      if (self) self->controller_.disconnect(terminalId);
                                      co_return;
                                  });
    cancel->setButtonKey(QStringLiteral("tills-disconnect-") + id);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(fresh, 1);
    row->addWidget(cancel, 1);
    // With no row the role is none, and tillRoleWords supplies the words for that case.
    const QString roleWords = tillRoleWords(roleOf(waitingRow));
    const QString note =
        addressList_.empty()
            ? ToveraLanguage::tr(QStringLiteral("On the terminal: choose ") + roleWords +
                                     QStringLiteral(", enter the Main address and this code."),
                                 QStringLiteral("على المحطة: اختر ") + roleWords +
                                     QStringLiteral("، وأدخل عنوان المحطة الرئيسية وهذا الرمز."))
            : ToveraLanguage::tr(QStringLiteral("On the terminal: choose ") + roleWords +
                                     QStringLiteral(", enter the Main address ") +
                                     QString::fromStdString(addressList_.front()) + u':' + port +
                                     QStringLiteral(" and this code."),
                                 QStringLiteral("على المحطة: اختر ") + roleWords +
                                     QStringLiteral("، وأدخل عنوان المحطة الرئيسية ") +
                                     ltrIsolate(QString::fromStdString(addressList_.front()) + u':' + port) +
                                     QStringLiteral(" وهذا الرمز."));
    auto* heading = new PanelHeading(title);
    heading->setObjectName(QStringLiteral("tills-code-heading"));
    auto* panelView = panel(
        heading, stacked({new TextView(ToveraLanguage::tr(QStringLiteral("Enter this code on the terminal. It works "
                                                                         "once, until ") +
                                                              until + u'.',
                                                          QStringLiteral("أدخل هذا الرمز على المحطة. يعمل مرة واحدة "
                                                                         "حتى ") +
                                                              until + u'.'),
                                      TvTextStyle{14}),
                          value, parts.countdown, buttons, noteText(note, QStringLiteral("tills-code-note"))},
                         12));
    panelView->setObjectName(QStringLiteral("tills-code-panel"));
    parts.code->show(panelView);
}

void MainTillsScreen::renderTerminals(const std::set<std::string>& connected,
                                      const std::optional<std::string>& waitingId) {
    Parts& parts = *parts_;
    const bool serving = controller_.serving();
    // Four page-wide values, then three for each row. While serving, with one connected terminal
    // "t1" and nothing waiting or failing, the parts are 1, 0, 0, empty, t1, 1, 0. When "t1"
    // disconnects, the 1 after its id turns 0 and the list is rebuilt; an idle tick gives the same
    // text and stops below.
    QStringList shapeParts{QString::number(serving), QString::number(loadFailure_ != nullptr),
                           QString::number(controller_.issueFailure() != nullptr),
                           QString::fromStdString(waitingId.value_or(""))};
    for (const Json& row : rows_) {
        const std::string id = idOf(row);
        shapeParts << QString::fromStdString(id) << QString::number(connected.contains(id))
                   << QString::number(issuing_.contains(id));
    }
    const QString shape = shapeParts.join(u'\n');
    if (shape == parts.terminalsShape) return;
    parts.terminalsShape = shape;

    std::vector<QWidget*> items;
    if (controller_.issueFailure()) {
        const QString words = ToveraLanguage::tr(
            QStringLiteral("Main could not show a code for that terminal. Check it is still an active terminal of "
                           "this Main."),
            QStringLiteral("تعذر عرض رمز لهذه المحطة. تأكد أنها ما زالت محطة نشطة لهذه المحطة الرئيسية."));
        auto* notice = new NoticeBanner(TvTone::error, words);
        notice->setObjectName(QStringLiteral("tills-issue-failure"));
        // The list is also rebuilt for other reasons, such as a terminal connecting, so the notice
        // is announced only when the failure was not on show before.
        if (!parts.issueFailureShown) announceAlert(notice, words);
        items.push_back(notice);
    }
    // Set after the test above, which needs the earlier value, and also run without a failure,
    // which clears the flag for the next one.
    parts.issueFailureShown = controller_.issueFailure() != nullptr;
    // A failed read must not be reported as an empty list, so the note about no registered
    // terminal appears only when there is no failure.
    if (loadFailure_) {
        items.push_back(noteText(ToveraLanguage::tr(QStringLiteral("Terminals could not be read from Main's data."),
                                                    QStringLiteral("تعذرت قراءة المحطات من بيانات المحطة الرئيسية.")),
                                 QStringLiteral("tills-load-failure")));
    } else if (rows_.empty()) {
        items.push_back(noteText(
            ToveraLanguage::tr(QStringLiteral("No Secondary or Payment terminal is registered for this Main. Add one "
                                              "for this branch in the admin panel, then run Full Sync here; it then "
                                              "appears with Show pairing code."),
                               QStringLiteral("لا توجد محطة فرعية أو محطة دفع مسجلة لهذه المحطة الرئيسية. أضف واحدة "
                                              "لهذا الفرع من لوحة الإدارة، ثم شغّل المزامنة الكاملة هنا؛ ستظهر بعدها "
                                              "مع «عرض رمز الربط».")),
            QStringLiteral("tills-none")));
    }
    QPointer<MainTillsScreen> self(this);
    for (const Json& terminal : rows_) {
        const std::string id = idOf(terminal);
        const QString key = QString::fromStdString(id);
        const bool isConnected = connected.contains(id);
        const QString state = isConnected ? ToveraLanguage::tr(QStringLiteral("Connected"), QStringLiteral("متصلة"))
                                          : ToveraLanguage::tr(QStringLiteral("Not connected"), QStringLiteral("غير متصلة"));
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("tills-row-") + key);
        // An empty waitingId equals no id, not even an empty one, so nothing is highlighted while
        // no code waits.
        row->setProperty("highlighted", waitingId == id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        auto* name = new TextView(tillShownName(terminal), TvTextStyle{15, QFont::DemiBold});
        auto* detail = new TextView(tillRoleWords(roleOf(&terminal)) + QStringLiteral(" · ") + state,
                                    TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText});
        detail->setObjectName(QStringLiteral("tills-state-") + key);
        line->addWidget(stacked({name, detail}, 2), 1);
        line->addWidget(new StatusChip(state, isConnected ? TvTone::ok : TvTone::neutral), 0, Qt::AlignVCenter);
        BusyButton* button = nullptr;
        // A connected terminal can only be disconnected here. The others offer a pairing code,
        // with an action only while Main serves.
        if (isConnected) {
            button = new BusyButton(ToveraLanguage::tr(QStringLiteral("Disconnect"), QStringLiteral("قطع الاتصال")),
                                    TvButtonKind::delete_, [self, id]() -> QCoro::Task<void> {
                                        // The guard covers a press that runs after the page has
                                        // gone; the id is a copy held by the action itself.
                                        if (self) self->controller_.disconnect(id);
                                        co_return;
                                    });
            button->setButtonKey(QStringLiteral("tills-disconnect-") + key);
        } else {
            button = new BusyButton(
                ToveraLanguage::tr(QStringLiteral("Show pairing code"), QStringLiteral("عرض رمز الربط")),
                TvButtonKind::secondary,
                serving ? BusyButton::Action([self, id]() -> QCoro::Task<void> {
                    if (!self) co_return;
                    QCoro::Task<void> issuing = self->issue(id);
                    co_await std::move(issuing);
                })
                        : BusyButton::Action{});
            button->setButtonKey(QStringLiteral("tills-code-") + key);
            button->setBusy(issuing_.contains(id));
        }
        line->addWidget(button, 0, Qt::AlignVCenter);
        if (waitingId == id) {
            // The waiting terminal's row is drawn in the soft accent.
            row->setAutoFillBackground(true);
            // A plain widget paints its Window colour only with the automatic fill switched on.
            // The colour is read once here; a changed look brings a new build, which reads it
            // again.
            QPalette palette = row->palette();
            palette.setColor(QPalette::Window, ToveraLook::instance().theme().colors.softAccent);
            row->setPalette(palette);
        }
        items.push_back(row);
    }
    // The old rows go in one step, deferred by the slot, because one of their buttons may have
    // caused this render.
    parts.terminals->show(stacked(items, 8));
}

// The page maker keeps references to auth and scheduler and may be called after this constructor
// returns, so both must outlive the host. controllerOf is moved into it.
MainTillsHost::MainTillsHost(MainAuthController& auth, ControllerOf controllerOf, Scheduler& scheduler,
                             QWidget* parent)
    : MainRuntimeHost(
          auth, QStringLiteral("tills-unavailable"),
          [&auth, controllerOf = std::move(controllerOf), &scheduler](MainRuntime& runtime) {
              return new MainTillsScreen(controllerOf(runtime), [] { return MainLanController::localAddresses(); },
                                         systemClock(), [&auth] { return auth.pharmacyClock(); }, scheduler);
          },
          parent) {}

// Null while the host's current page is something other than a tills screen, so callers must test
// the result.
MainTillsScreen* MainTillsHost::screen() const { return qobject_cast<MainTillsScreen*>(page()); }

}  // namespace tovera
