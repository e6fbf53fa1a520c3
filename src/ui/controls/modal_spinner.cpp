/*
 * Covers a window with a dimming layer and a spinner for as long as a scope object lives.
 * SpinnerRoute's constructor finds the context's top-level window and puts a SpinnerBarrier over
 * it; its destructor deletes that barrier. In between, the barrier watches the window's events to
 * follow its size and consumes key, mouse button and wheel events itself. Focus moves to the
 * barrier at the start and back to its earlier holder at the end.
 */
#include "ui/controls/modal_spinner.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/controls/tv_spinner.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString loadingWords() { return ToveraLanguage::tr(QStringLiteral("Loading"), QStringLiteral("جارٍ التحميل")); }

// Covers its window, follows its size and swallows input meant for what lies under it.
class SpinnerBarrier : public QWidget {
public:
    // The focus holder is read in the initialiser list, before setFocus below moves the focus
    // here; read after that, it would be the barrier itself.
    explicit SpinnerBarrier(QWidget* window)
        : QWidget(window), spinner_(new TvSpinner(36, 4, this)), enter_(new QVariantAnimation(this)),
          previousFocus_(window->focusWidget()) {
        spinner_->setObjectName(QStringLiteral("busy-spinner"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(spinner_, 0, Qt::AlignCenter);
        setFocusPolicy(Qt::StrongFocus);
        enter_->setDuration(120);
        enter_->setStartValue(0.0);
        enter_->setEndValue(1.0);
        connect(enter_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        onLookChanged(this, [this] { rename(); });
        rename();
        window->installEventFilter(this);
        setGeometry(window->rect());
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
        enter_->start();
    }
    ~SpinnerBarrier() override {
        // Null if there was no focus holder or it was destroyed meanwhile.
        if (previousFocus_) previousFocus_->setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // False lets the window handle the resize as well.
        return false;
    }
    bool event(QEvent* event) override {
        switch (event->type()) {
            // Accepting this one makes Qt deliver the key as a plain press instead of firing a
            // shortcut; accepting the others keeps them from passing up to the window.
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                event->accept();
                return true;
            default:
                return QWidget::event(event);
        }
    }
    // Keeps Tab from moving the focus to a covered widget.
    bool focusNextPrevChild(bool) override { return false; }
    void paintEvent(QPaintEvent*) override {
        QColor barrier = ToveraColors::of().background;
        // Fades in with enter_: halfway, at 60 ms, 0.6 * 0.5 gives an alpha of 0.3.
        barrier.setAlphaF(0.6 * enter_->currentValue().toReal());
        QPainter(this).fillRect(rect(), barrier);
    }

private:
    void rename() {
        setAccessibleName(loadingWords());
        spinner_->setAccessibleName(loadingWords());
    }

    TvSpinner* spinner_;
    QVariantAnimation* enter_;
    QPointer<QWidget> previousFocus_;
};

}  // namespace

SpinnerRoute::SpinnerRoute(QWidget* context) : barrier_(new SpinnerBarrier(context->window())) {}

// The barrier is a child of the window, which may have deleted it first; the QPointer is then null
// and delete does nothing.
SpinnerRoute::~SpinnerRoute() { delete barrier_.data(); }

}  // namespace tovera
