/*
 * Loads a value in the background and shows how far that has got: a spinner, the built content, or
 * a failure panel with a retry. The first show, a new reload key and a retry all go through
 * reload, which records the outcome in the members; refresh then picks the view from them. The
 * last good value outlives a failed run, and only the latest run may record its outcome. The
 * widget can be deleted while a run waits, so its members are off limits after a wait until that
 * is checked.
 */
#include "features/accounting/common/loaded.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/state_panels.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/tv_spinner.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {
namespace {

QCoro::Task<void> runFromClick(QPointer<LoadedBody> body) {
    // The pointer turns null when the widget is deleted, which can happen before a queued retry
    // gets its turn.
    if (!body) co_return;
    QCoro::Task<void> running = body->reload();
    co_await std::move(running);
}

AccountingStatePanel* brokenPanel(const std::exception_ptr& error, std::function<void()> retry) {
    Words title{QStringLiteral("This page could not be read"), QStringLiteral("تعذرت قراءة هذه الصفحة")};
    try {
        // Throwing the stored error again is the way to learn its type. A LoadFailure brings its
        // own title in both languages; anything else keeps the general one.
        std::rethrow_exception(error);
    } catch (const LoadFailure& failure) {
        title = {failure.english(), failure.arabic()};
    } catch (...) {
    }
    return new AccountingStatePanel(
        {.key = QStringLiteral("accounting-load-failed"),
         .icon = QStringLiteral("warning"),
         .title = ToveraLanguage::tr(title),
         .text = ToveraLanguage::tr(QStringLiteral("Nothing was saved. Go back and open it again, or try again."),
                                    QStringLiteral("لم يُحفظ شيء. ارجع وافتحها مرة أخرى، أو حاول مرة أخرى.")),
         .actions = {retryButton(TvButtonKind::secondary, std::move(retry))},
         .tone = TvTone::warn});
}

}  // namespace

LoadFailure::LoadFailure(QString english, QString arabic)
    : ToveraFailure(english.toStdString()), english_(std::move(english)), arabic_(std::move(arabic)) {}

LoadedBody::LoadedBody(Load load, Build build, QWidget* parent)
    : QWidget(parent), load_(std::move(load)), build_(std::move(build)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

void LoadedBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget reappears, and only the first one loads.
    if (started_) return;
    started_ = true;
    static_cast<void>(runFromClick(this));
}

void LoadedBody::setReloadKey(const QString& key) {
    if (key == key_) return;
    key_ = key;
    // Before the first show the key is only stored, as showEvent will start the load anyway.
    if (started_) static_cast<void>(runFromClick(this));
}

QCoro::Task<void> LoadedBody::reload() {
    started_ = true;
    QPointer<LoadedBody> self(this);
    // Example: run 1 is still waiting when run 2 starts and raises the member to 2. When run 1
    // answers, its own 1 no longer matches, and it leaves the members to run 2.
    const int generation = ++generation_;
    // The copy keeps the function and what it captured alive while its task is suspended, even if
    // the widget goes away.
    const Load load = load_;
    failure_.reset();
    error_ = nullptr;
    busy_ = true;
    // Shown before the wait: content already built stays and turns busy, while a failure panel
    // gives way to the kept value or, without one, to the spinner.
    refresh(false);
    // The outcome stays in locals until the check below, since writing to members of a deleted
    // widget would be invalid.
    std::optional<std::any> value;
    std::optional<AccountingFailure> failure;
    std::exception_ptr error;
    try {
        QCoro::Task<std::any> running = load();
        value = co_await std::move(running);
    } catch (const AccountingFailure& failed) {
        failure = failed;
    } catch (...) {
        error = std::current_exception();
    }
    // Gone, or overtaken by a later run: this answer is not shown.
    if (!self || generation != generation_) co_return;
    busy_ = false;
    failure_ = failure;
    error_ = error;
    // After a failure the earlier value stays, ready to be shown again by the next run.
    if (value) value_ = std::move(value);
    refresh(value.has_value());
}

void LoadedBody::showView(QWidget* view) {
    replaceHeld(layout_, held_, view);
    // Null for a spinner or a failure panel, which is how refresh knows that no built content is
    // on show.
    content_ = qobject_cast<BusyBar*>(view);
}

void LoadedBody::refresh(bool rebuild) {
    // Queued: the press comes from a panel that the run replaces.
    const auto retry = [this] {
        QMetaObject::invokeMethod(
            this, [self = QPointer<LoadedBody>(this)] { static_cast<void>(runFromClick(self)); }, Qt::QueuedConnection);
    };
    if (failure_) return showView(failureView_ ? failureView_(*failure_, retry) : accountingFailurePanel(*failure_, retry));
    if (error_) return showView(brokenPanel(error_, retry));
    if (!value_) {
        auto* spinner = new QWidget;
        auto* centre = new QVBoxLayout(spinner);
        centre->setContentsMargins(48, 48, 48, 48);
        centre->addWidget(new TvSpinner, 0, Qt::AlignCenter);
        return showView(spinner);
    }
    // Content is built for a new value, or when a panel had replaced it; otherwise the widgets
    // stay and only the busy state changes.
    if (rebuild || !content_) {
        auto* bar = new BusyBar(build_(*value_, [self = QPointer<LoadedBody>(this)] { return runFromClick(self); }));
        bar->setBarKey(QStringLiteral("busy-bar"));
        showView(bar);
    }
    content_->setBusy(busy_);
}

}  // namespace tovera::accounting
