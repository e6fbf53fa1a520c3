/*
 * Shows two switches for the pharmacy's medical features and saves a click on either of them.
 * Reading and saving both answer with the full `PharmacyMedicalFeatures`, so `run` handles both
 * and stores the answer in `features_`. `refresh` then sets the switches, spinners, lock lines and
 * banner from that and from `busy_`, `changing_`, `failure_` and `saved_`. A switch never shows a
 * value that was only clicked: it moves when an answer has been stored.
 */
#include "features/configuration/medical_features_panel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QPointer>

#include "features/auth/user_account_parts.h"
#include "protocol/core/failure_log.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr std::string_view kLogChannel = "medical_features_panel";

const Words kFailed = {"The setting could not be read or saved.", "تعذر قراءة الإعداد أو حفظه."};
const Words kSaved = {"Saved. Main and its Secondary terminals follow it within a few minutes once online.",
                      "تم الحفظ. تتبعه المحطة الرئيسية ومحطاتها الثانوية خلال دقائق متى كانت متصلة."};
const Words kLockedLine = {"Set by Tovera. Contact support to change it.", "محدّد من توفيرا. تواصل مع الدعم لتغييره."};

QString keyOf(MedicalFeature feature, const char* suffix) {
    return QStringLiteral("medical-") + QString::fromStdString(memberName(feature)) + QLatin1String(suffix);
}

// Both the status and the code must match; any other refusal with status 409 gets the general
// failure text.
bool lockRefusal(const ProblemDetails& problem) {
    return problem.status() == 409 && problem.code() == "FEATURE_LOCKED_BY_ADMIN";
}

}  // namespace

// Only the English text can come from the service. The Arabic one is the fixed sentence in either
// case.
Words MedicalFeaturesPanel::lockedByTovera(const ProblemDetails& problem) {
    const QString english = problem.hasServerDetail()
                                ? QString::fromStdString(problem.detail())
                                : QStringLiteral("Tovera set this for your pharmacy. Contact support to change it.");
    return {english, QStringLiteral("حدّد توفيرا هذا الإعداد لصيدليتك. تواصل مع الدعم لتغييره.")};
}

// The two blocks start with only their feature set and null widget pointers. `switchBlock` fills
// in the pointers, so both calls must come before the `refresh` at the end, which uses them all.
MedicalFeaturesPanel::MedicalFeaturesPanel(Operation read, Save save, QWidget* parent)
    : QWidget(parent),
      read_(std::move(read)),
      save_(std::move(save)),
      alternatives_{.feature = MedicalFeature::alternatives},
      warnings_{.feature = MedicalFeature::warnings},
      noticesLayout_(new QVBoxLayout) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(switchBlock(
        alternatives_, {"Suggest alternatives", "اقتراح البدائل"},
        {"When a product is out of stock, the counter can suggest in-stock products with the same active ingredients "
         "or the same effect.",
         "عند نفاد منتج، يمكن لشاشة البيع اقتراح منتجات متوفرة بنفس المادة الفعالة أو بنفس التأثير."}));
    column->addWidget(thinDivider(12));
    column->addWidget(switchBlock(warnings_, {"Interaction warnings", "تحذيرات التداخلات الدوائية"},
                                  {"Warn before approval when the medicines in one order interact.",
                                   "التحذير قبل الاعتماد عندما تتداخل الأدوية في طلب واحد."}));
    noticesLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(noticesLayout_);
    refresh();
}

// Builds one switch with its title, spinner, description and lock line, and stores the widgets
// that `refreshSwitch` needs in `block`. The block must be a member of the panel, since those
// pointers are used for as long as the panel lives.
QWidget* MedicalFeaturesPanel::switchBlock(SwitchBlock& block, const Words& title, const Words& description) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* titleView = new TextView(L::tr(title), {.size = 15, .weight = QFont::DemiBold});
    block.spinner = new TvSpinner(18, 2);
    block.box = new QCheckBox;
    block.box->setObjectName(keyOf(block.feature, "-switch"));
    block.box->setAccessibleName(titleView->text());
    block.locked = new TextView(L::tr(kLockedLine), {.size = 14, .weight = QFont::DemiBold});
    block.locked->setObjectName(keyOf(block.feature, "-locked"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(titleView, 1);
    row->addWidget(block.spinner);
    row->addWidget(block.box);
    column->addLayout(row);
    TextView* descriptionView = userMuted(L::tr(description));
    column->addWidget(descriptionView);
    column->addWidget(block.locked);
    const MedicalFeature feature = block.feature;
    // `clicked` comes only from the user, while `toggled` would also fire when `refresh` calls
    // `setChecked` and so start saves of its own. Qt has already flipped the box by now: with
    // "off" read, a click gives `on` as true, `refresh` puts the box back to off, and `change` is
    // asked for true.
    connect(block.box, &QCheckBox::clicked, this, [this, feature](bool on) {
        // The switch follows what was read until a change answers.
        refresh();
        if (!features_ || busy_) return;
        const MedicalFeatureSwitch& current =
            feature == MedicalFeature::alternatives ? features_->alternatives() : features_->warnings();
        // Nothing is sent for a locked switch or for a value that is already the one read.
        if (current.lockedByAdmin() || current.enabled() == on) return;
        change(feature, on);
    });
    // The words are captured as copies because the constructor passes temporaries, which are gone
    // when a later language change needs both versions again.
    onLookChanged(holder, [this, titleView, descriptionView, title, description, box = block.box, locked = block.locked] {
        titleView->setText(L::tr(title));
        box->setAccessibleName(titleView->text());
        descriptionView->setText(L::tr(description));
        locked->setText(L::tr(kLockedLine));
        refresh();
    });
    return holder;
}

// The first showing starts the read; later ones keep what was read.
void MedicalFeaturesPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    run(read_);
}

// Runs a read or a save and stores its answer. The panel may be gone after each await, so members
// are written only when `shown` still holds, and `reread` is copied beforehand for the second
// read. On failure `features_` keeps its last value, so the switches stay at what was last read.
QCoro::Task<void> MedicalFeaturesPanel::run(Operation operation) {
    const QPointer<MedicalFeaturesPanel> shown(this);
    const Operation reread = read_;
    busy_ = true;
    failure_.reset();
    refresh();
    // The errors are carried out of the handlers because C++ does not allow `co_await` inside a
    // catch block, and a lock refusal needs another read.
    std::optional<ProblemDetails> problem;
    std::exception_ptr other;
    try {
        QCoro::Task<PharmacyMedicalFeatures> running = operation();
        PharmacyMedicalFeatures answer = co_await std::move(running);
        if (shown) features_ = std::move(answer);
    } catch (const ProblemFailure& failure) {
        problem = failure.problem();
    } catch (...) {
        other = std::current_exception();
    }
    if (problem) {
        const bool locked = lockRefusal(*problem);
        // Set before the second read, so the lock text stays whether or not that read succeeds.
        if (shown) failure_ = locked ? lockedByTovera(*problem) : kFailed;
        if (locked) {
            // Read again so that the switch shows its lock.
            try {
                QCoro::Task<PharmacyMedicalFeatures> reading = reread();
                PharmacyMedicalFeatures newer = co_await std::move(reading);
                if (shown) features_ = std::move(newer);
            } catch (...) {
                // Only logged: the user already gets the lock refusal as the message.
                logFailure(kLogChannel, std::current_exception());
            }
        }
    } else if (other) {
        logFailure(kLogChannel, other);
        if (shown) failure_ = kFailed;
    }
    if (!shown) co_return;
    busy_ = false;
    refresh();
}

// Saves one switch through `run`. `changing_` must be set before it, since the refresh at the
// start of `run` uses it to choose which spinner turns.
QCoro::Task<void> MedicalFeaturesPanel::change(MedicalFeature feature, bool enabled) {
    const QPointer<MedicalFeaturesPanel> shown(this);
    saved_ = false;
    changing_ = feature;
    const Save save = save_;
    Operation operation = [save, feature, enabled] { return save(feature, enabled); };
    co_await run(std::move(operation));
    if (!shown) co_return;
    changing_.reset();
    // `run` clears `failure_` when it starts and sets it on an error, so an empty one here means
    // that this save succeeded. The extra `refresh` is needed to show the saved banner, as the one
    // in `run` came too early for it.
    if (!failure_) saved_ = true;
    refresh();
}

// Sets one block from what was read; none, before the first answer, gives an unchecked and
// disabled box.
void MedicalFeaturesPanel::refreshSwitch(SwitchBlock& block, const std::optional<MedicalFeatureSwitch>& read) {
    const bool locked = read && read->lockedByAdmin();
    // The first read has no `changing_`, so both spinners turn; while the warnings are being
    // changed, only theirs does.
    block.spinner->setVisible(busy_ && (!changing_ || *changing_ == block.feature));
    block.box->setChecked(read && read->enabled());
    // Both boxes are disabled while anything runs, so two changes cannot overlap.
    block.box->setEnabled(!busy_ && read && !locked);
    // Only a locked switch is dimmed; an effect left at full opacity would still repaint it through a pixmap.
    if (locked != (block.box->graphicsEffect() != nullptr)) {
        // The installed effect itself tells whether the box is dimmed, so repeated refreshes do
        // not make a new one. The box owns its effect, and setting null deletes it.
        QGraphicsOpacityEffect* dim = locked ? new QGraphicsOpacityEffect(block.box) : nullptr;
        if (dim != nullptr) dim->setOpacity(0.5);
        block.box->setGraphicsEffect(dim);
    }
    block.locked->setVisible(locked);
}

void MedicalFeaturesPanel::refresh() {
    refreshSwitch(alternatives_, features_ ? std::optional(features_->alternatives()) : std::nullopt);
    refreshSwitch(warnings_, features_ ? std::optional(features_->warnings()) : std::nullopt);
    QWidget* notices = nullptr;
    if (failure_ || saved_) {
        notices = new QWidget;
        auto* layout = new QVBoxLayout(notices);
        layout->setContentsMargins(0, 12, 0, 0);
        auto* banner = failure_ ? new NoticeBanner(TvTone::error, L::tr(*failure_)) : new NoticeBanner(TvTone::ok, L::tr(kSaved));
        // Only the error banner gets this name, so finding it means that a failure is shown.
        if (failure_) banner->setObjectName(QStringLiteral("medical-features-problem"));
        layout->addWidget(banner);
    }
    replaceHeld(noticesLayout_, notices_, notices);
}

}  // namespace tovera
