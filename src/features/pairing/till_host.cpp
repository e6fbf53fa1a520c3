/*
 * Runs a terminal's switch between a pairing form and a live counter, with backend_ deciding which
 * one showPage() builds. The form is made once, filled with words by render(), and lent to a fresh
 * page whenever the pairing side is shown. pair() turns the typed address and code into a pairing
 * result, then into a backend, and logout() undoes that; both await calls during which the host
 * may be destroyed, so they look at a QPointer before touching members again. The counter holds a
 * reference to the backend, so wherever a counter is taken down here, the backend has to outlast
 * it. Announcements of Mains arrive beside all this through heard(), which feeds the address
 * field, the buttons under it and the running counter.
 */
#include "features/pairing/till_host.h"

#include <algorithm>

#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/pairing/till_counter_screen.h"
#include "features/tills/tills_words.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "transport/lan_failures.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/split_auth_page.h"

namespace tovera {

namespace {

// The match is exact: a role other than "PAYMENT", the empty one included, gets the Secondary
// wording.
bool isPayment(const std::string& role) { return role == "PAYMENT"; }

// The words of a failed pairing; anything unforeseen is logged.
Words pairingProblem(const std::exception_ptr& failure, const std::string& role) {
    // Rethrowing lets the catch clauses sort the stored exception by type. A clause that knows the
    // failure returns its own words; the last one logs and falls through to the general words at
    // the end. The pointer must not be null, which pair() ensures by testing it first.
    try {
        std::rethrow_exception(failure);
    } catch (const MainNotProven&) {
        return {QStringLiteral("This computer could not confirm it reached your Main. Check the address and show a "
                               "new code."),
                QStringLiteral("تعذر التأكد من الوصول إلى المحطة الرئيسية الصحيحة. تحقق من العنوان واعرض رمزاً "
                               "جديداً.")};
    } catch (const MainPairingVersion& version) {
        if (version.mainIsOlder()) {
            return {QStringLiteral("Main runs an earlier version that pairs another way. Update Main, then pair "
                                   "again."),
                    QStringLiteral("تعمل المحطة الرئيسية بإصدار أقدم يربط بطريقة أخرى. حدّث المحطة الرئيسية ثم أعد "
                                   "الربط.")};
        }
        return {QStringLiteral("This terminal runs an earlier version than Main. Update this terminal, then pair "
                               "again."),
                QStringLiteral("تعمل هذه المحطة بإصدار أقدم من المحطة الرئيسية. حدّث هذه المحطة ثم أعد الربط.")};
    } catch (const MainLanDisconnected& disconnected) {
        // The two handshake refusals need different advice from the user's side, so they are told
        // apart before the general answer. Any other handshake value ends in "could not be
        // reached".
        if (disconnected.handshake() == MainLanDisconnected::Handshake::termsRefused) {
            return {QStringLiteral("This computer and Main could not agree on a secure connection. Update this "
                                   "computer's system, then try again."),
                    QStringLiteral("تعذر الاتفاق على اتصال آمن بين هذا الجهاز والمحطة الرئيسية. حدّث نظام هذا "
                                   "الجهاز ثم حاول مرة أخرى.")};
        }
        if (disconnected.handshake() == MainLanDisconnected::Handshake::certificateRefused) {
            return {QStringLiteral("The computer at that address is not the Main this terminal talked to first. "
                                   "Check the address and show a new code."),
                    QStringLiteral("الجهاز على هذا العنوان ليس المحطة الرئيسية التي اتصلت بها هذه المحطة أولاً. "
                                   "تحقق من العنوان واعرض رمزاً جديداً.")};
        }
        return {QStringLiteral("Main could not be reached at that address."),
                QStringLiteral("تعذر الوصول إلى المحطة الرئيسية على هذا العنوان.")};
    } catch (const MainLanRefused& refused) {
        // `role` is this terminal's own, so the code belongs to the other kind: on a "PAYMENT"
        // terminal the words name Secondary, and otherwise they name Payment.
        if (refused.code() == "ROLE_MISMATCH") {
            if (isPayment(role)) {
                return {QStringLiteral("This code is for a Secondary terminal. Open Secondary terminal instead."),
                        QStringLiteral("هذا الرمز لمحطة فرعية. افتح المحطة الفرعية بدلاً من ذلك.")};
            }
            return {QStringLiteral("This code is for a Payment terminal. Open Payment terminal instead."),
                    QStringLiteral("هذا الرمز لمحطة دفع. افتح محطة الدفع بدلاً من ذلك.")};
        }
        if (refused.code() == "NOT_FOUND") {
            return {QStringLiteral("Main is not serving terminals. Turn it on in Main's Secondary and Payment terminals "
                                   "page."),
                    QStringLiteral("المحطة الرئيسية لا تخدم المحطات. فعّلها من صفحة المحطات.")};
        }
        // The code may well be right: asking for a new one would only send the user round.
        if (refused.status() == 429) {
            return {QStringLiteral("Main is busy with another pairing. Try again in a moment with the same code."),
                    QStringLiteral("المحطة الرئيسية مشغولة بربط آخر. حاول مرة أخرى بعد قليل بالرمز نفسه.")};
        }
        // The fallback for refusals not singled out above. A new refusal code that has nothing to
        // do with the typed code needs its own branch before this line, or the user is told to
        // fetch a new code.
        return {QStringLiteral("That code is wrong or has expired. Show a new code on Main."),
                QStringLiteral("الرمز غير صحيح أو انتهت صلاحيته. اعرض رمزاً جديداً على المحطة الرئيسية.")};
    } catch (...) {
        logFailure("till_host", failure);
    }
    return {QStringLiteral("Pairing did not finish. Try again."), QStringLiteral("لم يكتمل الربط. حاول مرة أخرى.")};
}

// Holds a backend until its owner, the page that reads it, is deleted.
class BackendKeeper final : public QObject {
public:
    explicit BackendKeeper(std::unique_ptr<CounterBackend> backend) : backend_(std::move(backend)) {}

private:
    // Freed when Qt deletes the keeper as a child of the page. That happens in the page's QWidget
    // base destructor, after the page's own destructor body and members are done, so they can
    // still use the backend while they go.
    std::unique_ptr<CounterBackend> backend_;
};

// Ends the session a pairing opened, for a host that is gone.
QCoro::Task<void> logOutAndClose(std::unique_ptr<CounterBackend> backend) {
    // The backend is taken by value, so the coroutine's frame owns it across the wait and frees it
    // at the end. A backend of another kind has no session to end here and is just destroyed.
    if (auto* lan = dynamic_cast<LanCounterBackend*>(backend.get())) {
        try {
            co_await lan->logout();
        } catch (...) {
            // A failed logout is logged and not passed on, so close() still runs and the caller,
            // whose page is already gone, has nothing to handle.
            logFailure("till_host", std::current_exception());
        }
        lan->close();
    }
}

}  // namespace

std::optional<QUrl> tillOrigin(const QString& typed) {
    QString text = trimmedText(typed);
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty() || url.port() < 0) {
        return std::nullopt;
    }
    if (!url.path().isEmpty() && url.path() != QStringLiteral("/")) return std::nullopt;
    QUrl origin;
    origin.setScheme(QStringLiteral("https"));
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin;
}

QCoro::Task<std::unique_ptr<CounterBackend>> openTillBackend(QUrl origin, LanPairingResult result,
                                                             QString applicationSupport, LanDevice device,
                                                             std::chrono::milliseconds timeout) {
    // The id comes from the Main and names a file: only a UUID may.
    if (!isUuidText(result.terminalId)) throw FormatException("Expected UUID terminal id");
    const QString folder = applicationSupport + QStringLiteral("/tills");
    // mkpath() also succeeds when the folder already exists, so pairing again passes here. This
    // being a coroutine, both throws reach the caller when it awaits the task.
    if (!QDir().mkpath(folder)) throw StateError("Terminal state folder could not be made");
    // The token and fingerprint are moved out of `result`, while terminalId is left whole because
    // the file name below still reads it.
    co_return std::make_unique<LanCounterBackend>(
        std::move(origin), std::move(result.token),
        LanCounterBackend::Options{
            .device = std::move(device),
            .fingerprint = std::move(result.fingerprint),
            .timeout = timeout,
            .uiFile = folder + u'/' + QString::fromStdString(result.terminalId) + QStringLiteral(".json"),
        });
}

// buildForm() comes before watchMains because a listener called at once would run heard(), which
// uses address_ and render(). The form's pointers have no value until buildForm() sets them.
TillHost::TillHost(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    buildForm();
    if (inputs_.watchMains) {
        QPointer<TillHost> self(this);
        discovery_ = inputs_.watchMains([self](const std::vector<FoundMain>& mains) {
            if (self) self->heard(mains);
        });
    }
    onLookChanged(this, [this] {
        // The page around the form receives its words when it is constructed, so a change of look
        // needs a new page and not just render(). With a backend present nothing is rebuilt, since
        // that would replace the running counter and lose its state.
        if (!backend_) showPage();
    });
    showPage();
}

TillHost::~TillHost() {
    // Dropping the watch first stops announcements from reaching a host that is half torn down.
    discovery_.reset();
    // The counter reads the backend: it goes first; the session stays open on the Main.
    delete counter_;
    counter_ = nullptr;
    // dynamic_cast on a null pointer gives null, so a host that was never paired, or has logged
    // out, skips this.
    if (auto* lan = dynamic_cast<LanCounterBackend*>(backend_.get())) lan->close();
}

void TillHost::heard(const std::vector<FoundMain>& mains) {
    found_ = mains;
    // Host and port must both match, so another Main on the same host does not wake the counter.
    // pairedOrigin_ keeps its value after a logout; the test of counter_ below is what stops it
    // from mattering then.
    const auto paired = [this](const FoundMain& main) {
        return pairedOrigin_ && QString::fromStdString(main.host) == pairedOrigin_->host() &&
               main.port == pairedOrigin_->port();
    };
    if (counter_ && std::any_of(found_.begin(), found_.end(), paired)) counter_->mainHeard();
    // A lone Main fills an empty field and never replaces typed text. With two or more the choice
    // is left to the buttons from renderFound().
    if (isBlankText(address_->text()) && found_.size() == 1) {
        address_->setText(QString::fromStdString(found_.front().address()));
    }
    render();
}

// Labels are created empty because render() sets their words in the current language. The form
// outlives the pages that show it, which is how the typed address survives a logout.
void TillHost::buildForm() {
    form_ = new QWidget(this);
    form_->hide();
    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    formTitle_ = new TextView(QString(), TvTextStyle{20, QFont::Bold});
    formTitle_->setObjectName(QStringLiteral("till-pair-title"));
    column->addWidget(formTitle_);
    column->addSpacing(8);
    addressLabel_ = new TextView(QString(), fieldLabelStyle());
    address_ = new QLineEdit;
    address_->setObjectName(QStringLiteral("till-main-address"));
    // An address and a code read left to right even when the app is laid out for Arabic, so both
    // fields fix their direction.
    address_->setLayoutDirection(Qt::LeftToRight);
    address_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhUrlCharactersOnly);
    column->addWidget(addressLabel_);
    column->addWidget(address_);
    foundHolder_ = new QWidget;
    foundFlow_ = new WrapLayout(foundHolder_, 8);
    column->addWidget(foundHolder_);
    column->addSpacing(6);
    codeLabel_ = new TextView(QString(), fieldLabelStyle());
    code_ = new QLineEdit;
    code_->setObjectName(QStringLiteral("till-code"));
    code_->setLayoutDirection(Qt::LeftToRight);
    code_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    code_->setPlaceholderText(QStringLiteral("XXXX-XXXX-XXXX"));
    // textEdited fires for the user's edits but not for setText(), so the correction inside does
    // not call this handler again.
    connect(code_, &QLineEdit::textEdited, code_, [this](const QString& text) {
        // Typed in capitals, the cursor where it was.
        const int cursor = code_->cursorPosition();
        if (text != text.toUpper()) {
            // setText() moves the cursor to the end, hence the position saved above. Typing "d"
            // after the A of "ABC" gives "AdBC" with the cursor at 2; the text becomes "ADBC" and
            // the cursor goes back to 2, not 4.
            code_->setText(text.toUpper());
            code_->setCursorPosition(cursor);
        }
    });
    column->addWidget(codeLabel_);
    column->addWidget(code_);
    codeHint_ = noteText(QString(), QStringLiteral("till-code-hint"));
    column->addWidget(codeHint_);
    problemHolder_ = new QWidget;
    problemLayout_ = new QVBoxLayout(problemHolder_);
    problemLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(problemHolder_);
    column->addSpacing(6);
    QPointer<TillHost> self(this);
    pairButton_ = new BusyButton(QString(), TvButtonKind::primary, [self]() -> QCoro::Task<void> {
        if (self) co_await self->pair();
    });
    pairButton_->setButtonKey(QStringLiteral("till-pair"));
    column->addWidget(pairButton_);
    // Enter presses the button instead of calling pair() directly, so both ways of starting go
    // through the same BusyButton.
    connect(code_, &QLineEdit::returnPressed, pairButton_, [self] {
        if (self) static_cast<void>(self->pairButton_->press());
    });
    back_ = new TvButton(tvButton(TvButtonKind::ghost));
    back_->setObjectName(QStringLiteral("logout"));
    connect(back_, &QPushButton::clicked, this, [this] {
        // onBack may be left unset; calling an empty std::function would throw.
        if (inputs_.onBack) inputs_.onBack();
    });
    column->addWidget(back_, 0, Qt::AlignHCenter);
    note_ = noteText(QString(), QStringLiteral("till-pair-note"));
    column->addWidget(note_);
}

void TillHost::showPage() {
    // The form is a child of the page being replaced. Taking it back to the host first keeps it
    // from being deleted with that page.
    form_->hide();
    form_->setParent(this);
    if (backend_) {
        // The screen gets the backend by reference and owns nothing of it, so *backend_ must stay
        // alive until the screen is destroyed. The destructor and logout() each arrange this in
        // their own way.
        TillCounterScreen::Inputs inputs{
            .backend = *backend_,
            .refreshEvery = kRefreshEvery,
            .preferences = inputs_.preferences,
            .role = inputs_.role,
            .onLogout = [self = QPointer<TillHost>(this)]() -> QCoro::Task<void> {
                if (self) co_await self->logout();
            },
            .scheduler = inputs_.scheduler,
            .receiptPrinter = inputs_.receiptPrinter,
            .openPrinter = inputs_.openPrinter,
        };
        counter_ = new TillCounterScreen(std::move(inputs));
        replacePage(layout_, page_, counter_);
        return;
    }
    // Cleared before the old page is replaced, so heard() cannot call a counter that is on its way
    // out.
    counter_ = nullptr;
    const bool payment = isPayment(inputs_.role);
    // render() returns early while a backend is held, so after a logout the form may carry old
    // words or a disabled state until this call.
    render();
    form_->show();
    auto* page = new SplitAuthPage(
        SplitAuthSetup{
            .title = tillRoleWords(inputs_.role),
            .subtitle = payment ? ToveraLanguage::tr(QStringLiteral("Takes payment and closes approved orders."),
                                                     QStringLiteral("تحصّل الدفع وتغلق الطلبات المعتمدة."))
                                : ToveraLanguage::tr(QStringLiteral("Sells through Main on this network."),
                                                     QStringLiteral("تبيع عبر المحطة الرئيسية على هذه الشبكة.")),
            .points = {ToveraLanguage::tr(
                QStringLiteral("On Main, open Secondary and Payment terminals and choose Show pairing code for this "
                               "terminal. Orders and stock stay on Main."),
                QStringLiteral("على المحطة الرئيسية، افتح المحطات الثانوية ومحطات الدفع واختر عرض رمز الربط لهذه "
                               "المحطة. الطلبات والمخزون تبقى على المحطة الرئيسية."))},
            .bulletPoints = true,
            .form = form_,
            .titleKey = QStringLiteral("till-title"),
            .compact = true,
        },
        inputs_.preferences);
    page->setObjectName(QStringLiteral("child-disconnected"));
    replacePage(layout_, page_, page);
}

void TillHost::render() {
    if (backend_) return;
    // The app's style sheet gives every field 15 px text, over any font set on it: the code is typed larger.
    const QString codeSize = QStringLiteral("font-size: %1px; font-weight: 600;")
                                 .arg(TvTextStyle{20, QFont::DemiBold}.font().pixelSize());
    // Setting a style sheet makes Qt restyle the widget, so it is set just when the size differs;
    // render() runs on every announcement.
    if (code_->styleSheet() != codeSize) code_->setStyleSheet(codeSize);
    const bool payment = isPayment(inputs_.role);
    formTitle_->setText(payment ? ToveraLanguage::tr(QStringLiteral("Pair this Payment terminal"),
                                                     QStringLiteral("ربط محطة الدفع هذه"))
                                : ToveraLanguage::tr(QStringLiteral("Pair this Secondary terminal"),
                                                     QStringLiteral("ربط هذه المحطة الثانوية")));
    addressLabel_->setText(ToveraLanguage::tr(QStringLiteral("Main address"), QStringLiteral("عنوان المحطة الرئيسية")));
    address_->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("As shown on Main"),
                                                    QStringLiteral("كما يظهر على المحطة الرئيسية")));
    codeLabel_->setText(ToveraLanguage::tr(QStringLiteral("Pairing code"), QStringLiteral("رمز الربط")));
    codeHint_->setText(ToveraLanguage::tr(QStringLiteral("XXXX-XXXX-XXXX · works once"),
                                          QStringLiteral("XXXX-XXXX-XXXX · يعمل مرة واحدة")));
    codeHint_->setVisible(!problem_);
    pairButton_->setLabel(ToveraLanguage::tr(QStringLiteral("Pair with Main"), QStringLiteral("ربط بالمحطة الرئيسية")));
    pairButton_->setBusy(pairing_);
    back_->setText(ToveraLanguage::tr(QStringLiteral("Back"), QStringLiteral("رجوع")));
    note_->setText(ToveraLanguage::tr(QStringLiteral("The connection is encrypted and the code proves both sides are "
                                                     "real."),
                                      QStringLiteral("الاتصال مشفر ويثبت الرمز أن الطرفين حقيقيان.")));
    note_->setVisible(!problem_);
    address_->setEnabled(!pairing_);
    code_->setEnabled(!pairing_);
    back_->setEnabled(!pairing_);

    renderFound();

    // problem_ keeps both languages and is translated at each render, so the banner follows a
    // language change.
    const QString problemText = problem_ ? ToveraLanguage::tr(*problem_) : QString();
    auto* shownNotice = qobject_cast<NoticeBanner*>(problemShown_);
    if (!problem_) {
        delete problemShown_;
        problemShown_ = nullptr;
    } else if (shownNotice == nullptr || shownNotice->detail()->text() != problemText) {
        delete problemShown_;
        auto* notice = new NoticeBanner(TvTone::error, problemText);
        notice->setObjectName(QStringLiteral("till-pair-problem"));
        problemLayout_->addWidget(notice);
        announceAlert(notice, problemText);
        problemShown_ = notice;
    }
    problemHolder_->setVisible(problem_.has_value());
}

void TillHost::renderFound() {
    // Buttons appear from two Mains up. When the list shrinks from two to one, `shown` turns false
    // and both buttons go, the remaining Main's too.
    const bool shown = found_.size() > 1;
    // Mains no longer heard go; those still heard keep their buttons, and newcomers come last, as heard.
    std::erase_if(foundButtons_, [&](const auto& entry) {
        const bool heard = shown && std::any_of(found_.begin(), found_.end(), [&](const FoundMain& main) {
                               return main.address() == entry.first;
                           });
        // Deleting inside the predicate is sound because std::erase_if tests each entry once and
        // the entry is then dropped with its pointer.
        if (!heard) delete entry.second;
        return !heard;
    });
    // The conditional yields a temporary, a copy of found_ or an empty list, which lives as long
    // as the loop.
    for (const FoundMain& main : shown ? found_ : std::vector<FoundMain>{}) {
        const std::string key = main.address();
        auto entry = std::find_if(foundButtons_.begin(), foundButtons_.end(),
                                  [&](const auto& button) { return button.first == key; });
        if (entry == foundButtons_.end()) {
            const QString address = QString::fromStdString(key);
            auto* button = new TvButton(tvButton(TvButtonKind::secondary));
            button->setObjectName(QStringLiteral("till-found-") + address);
            // The address is captured by value: found_ is replaced at the next announcement, so a
            // reference to `main` would dangle by the time of a click.
            connect(button, &QPushButton::clicked, address_, [field = address_, address] { field->setText(address); });
            foundFlow_->addWidget(button);
            // Inserting may reallocate the vector, so `entry` is taken from insert() and not
            // reused from the search.
            entry = foundButtons_.insert(foundButtons_.end(), {key, button});
        }
        const QString address = QString::fromStdString(key);
        // A Main named "Front" at "till:9000" reads "Front · till:9000"; without a name the
        // address stands alone. Since the address is the key, a renamed Main keeps its button and
        // gets new text.
        const QString label =
            main.name.empty() ? address : QString::fromStdString(main.name) + QStringLiteral(" · ") + address;
        if (entry->second->text() != label) entry->second->setText(label);
        entry->second->setEnabled(!pairing_);
    }
    foundHolder_->setVisible(shown);
}

QCoro::Task<void> TillHost::pair() {
    // The address is checked before anything is sent. The code is not checked here, so a blank or
    // malformed one goes to pairWith as it is.
    const std::optional<QUrl> origin = tillOrigin(address_->text());
    if (!origin) {
        problem_ = Words{QStringLiteral("Enter the address Main shows under Secondary and Payment terminals."),
                         QStringLiteral("أدخل العنوان الذي تعرضه المحطة الرئيسية تحت المحطات الثانوية ومحطات الدفع.")};
        render();
        co_return;
    }
    QPointer<TillHost> self(this);
    // Set and rendered before the first wait, so the fields and Back are disabled while the Main
    // is asked.
    pairing_ = true;
    problem_.reset();
    render();
    // Copied into the coroutine's frame, along with openBackend, because the host and its inputs_
    // may be gone once the first co_await resumes.
    const std::string role = inputs_.role;
    OpenBackend openBackend = inputs_.openBackend;
    std::unique_ptr<CounterBackend> opened;
    std::exception_ptr failure;
    try {
        QCoro::Task<LanPairingResult> pairing =
            inputs_.pairWith(*origin, trimmedText(code_->text()).toStdString(), role);
        LanPairingResult result = co_await std::move(pairing);
        QCoro::Task<std::unique_ptr<CounterBackend>> opening = openBackend(*origin, std::move(result));
        opened = co_await std::move(opening);
    } catch (...) {
        // Kept for later because showing it touches members, and that must wait until `self` has
        // been checked. A failure of the pairing call and one of opening the backend both arrive
        // here.
        failure = std::current_exception();
    }
    if (!self) {
        // The page went while pairing: the new session must not stay open on the Main.
        if (opened) co_await logOutAndClose(std::move(opened));
        co_return;
    }
    // Cleared before either outcome is shown. On success showPage() does not render the form, and
    // a flag left set would lock it after the next logout.
    pairing_ = false;
    if (failure) {
        problem_ = pairingProblem(failure, role);
        render();
        co_return;
    }
    // The code works once, so it is emptied for the next pairing; the address is left for reuse.
    code_->clear();
    // Both members are set before showPage(), which picks the counter by backend_ and hands it a
    // reference to it.
    backend_ = std::move(opened);
    pairedOrigin_ = origin;
    showPage();
}

QCoro::Task<void> TillHost::logout() {
    QPointer<TillHost> self(this);
    if (auto* lan = dynamic_cast<LanCounterBackend*>(backend_.get())) {
        // An exception here leaves through the caller with backend_ and the counter untouched, so
        // the terminal stays on its counter and logout can be tried again.
        co_await lan->logout();
        // Tested before `lan` is used again: if the host was destroyed during the wait, its
        // backend went with it and the pointer dangles.
        if (!self) co_return;
        lan->close();
    }
    if (!self || !backend_) co_return;
    // The counter page goes after this event and reads the backend until then:
    // the backend goes with it. The address stays filled in.
    auto* keeper = new BackendKeeper(std::move(backend_));
    // Must precede showPage(), which sets counter_ to null. backend_ was emptied by the move
    // above, so showPage() now takes the pairing branch.
    keeper->setParent(counter_);
    showPage();
}

}  // namespace tovera
