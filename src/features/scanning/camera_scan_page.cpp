/*
 * Shows the camera picture and ends the scan with one result. The scanner's signals drive the
 * page: pictures go straight to the view, detected reads go through reads_ until a code is
 * accepted, and a failure swaps the view for a message. An accepted code and both close buttons
 * meet in close(), where done_ lets only the first one through. refresh() sets every text, and
 * runs again whenever the look changes.
 */
#include "features/scanning/camera_scan_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/controls/icon_glyph.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {

// The live picture, cropped to cover, on black, with the aiming square and the
// hint under it; it takes no touches.
class CameraPictureView : public QWidget {
public:
    explicit CameraPictureView(QWidget* parent) : QWidget(parent), hint_(new TextView(this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hint_->setTextStyle({.size = 14, .weight = QFont::Medium, .color = white()});
        hint_->setAlignment(Qt::AlignHCenter);
    }

    // Hides QWidget::show() for callers that hold this type: it keeps the frame for the next paint
    // and does not change visibility.
    void show(const QImage& frame) {
        frame_ = frame;
        update();
    }
    void setHint(const QString& hint) {
        hint_->setText(hint);
        placeHint();
    }
    TextView* hint() const noexcept { return hint_; }

    // The aiming square: 60 % of the shorter side, centred.
    QRectF square() const {
        // In a 400 by 640 view the side is 240, with its top left corner at 80, 200.
        const qreal side = 0.6 * std::min(width(), height());
        return {(width() - side) / 2, (height() - side) / 2, side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), TvColor::fixed(Qt::black).resolve());
        if (!frame_.isNull()) {
            // Scaled until both sides are filled, keeping the proportions. A 640 by 480 frame in a
            // 400 by 600 view becomes 800 by 600 and is drawn from x = -200, so 200 pixels are cut
            // off at the left and the right.
            const QSize covered = frame_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered);
            painter.drawImage(target, frame_);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(white().resolve(), 2));
        painter.drawRoundedRect(square(), 12, 12);
    }
    void resizeEvent(QResizeEvent*) override { placeHint(); }

private:
    static TvColor white() { return TvColor::fixed(Qt::white); }

    // Runs on a resize and on a new text, since the hint's place follows the square and its height
    // follows how the text wraps.
    void placeHint() {
        const QRectF aim = square();
        // Leaves a margin of 16 on both sides; the lower bound keeps the width from going negative
        // in a view narrower than 32.
        const int hintWidth = std::max(0, width() - 32);
        hint_->setGeometry(16, static_cast<int>(aim.bottom()) + 16, hintWidth, hint_->heightForWidth(hintWidth));
    }

    QImage frame_;
    TextView* hint_;
};

namespace {

TvButton* iconButton(const QString& glyph, const QString& key, QWidget* parent) {
    auto* button = new TvButton(tvButton(TvButtonKind::ghost), {}, parent);
    button->setObjectName(key);
    button->setLeading(new IconGlyph(glyph, 24, &ToveraColors::text));
    return button;
}

}  // namespace

CameraScanPage::CameraScanPage(CameraScanner* scanner, QWidget* parent)
    : QWidget(parent),
      scanner_(scanner),
      title_(new TextView({}, {.size = 18, .weight = QFont::DemiBold}, this)),
      close_(iconButton(QStringLiteral("close"), QStringLiteral("camera-scan-close"), this)),
      torch_(iconButton(QStringLiteral("flashlight_on"), QStringLiteral("camera-scan-torch"), this)),
      picture_(new CameraPictureView(this)) {
    // The page owns the scanner from here on, so the two are destroyed together.
    scanner_->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->addWidget(close_);
    bar->addWidget(title_, 1, Qt::AlignVCenter);
    bar->addWidget(torch_);
    column->addLayout(bar);
    column->addWidget(picture_, 1);

    connect(close_, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(torch_, &QPushButton::clicked, this, [this] {
        // Holds what was last asked for; the scanner reports nothing back about its torch.
        torchOn_ = !torchOn_;
        scanner_->setTorch(torchOn_);
    });
    connect(scanner_, &CameraScanner::picture, picture_, &CameraPictureView::show);
    connect(scanner_, &CameraScanner::detected, this, &CameraScanPage::detected);
    connect(scanner_, &CameraScanner::failed, this, &CameraScanPage::showProblem);
    onLookChanged(this, [this] { refresh(); });
    refresh();
    // Comes last because a failure may be signalled before start() returns, and showProblem()
    // needs the connections, the layout and the picture view in place.
    scanner_->start();
}

void CameraScanPage::detected(const std::vector<CameraRead>& reads) {
    // Frames can still arrive after the page has closed; they are ignored.
    if (done_) return;
    if (const std::optional<std::string> code = reads_.frame(reads)) close(QString::fromStdString(*code));
}

void CameraScanPage::showProblem(CameraFailure failure) {
    // Only the first failure is shown; later ones would otherwise add a second message to the
    // page.
    if (problem_ != nullptr) return;
    failure_ = failure;
    problem_ = new QWidget(this);
    auto* column = new QVBoxLayout(problem_);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    problemMessage_ = new TextView(problem_);
    problemMessage_->setObjectName(QStringLiteral("camera-scan-problem"));
    problemMessage_->setAlignment(Qt::AlignHCenter);
    column->addWidget(problemMessage_);
    problemClose_ = new TvButton(tvButton(TvButtonKind::primary), {}, problem_);
    column->addWidget(problemClose_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(problemClose_, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    picture_->hide();
    // The cast holds because the constructor installed a QVBoxLayout. The message takes the
    // stretch that the hidden picture gave up.
    static_cast<QVBoxLayout*>(layout())->addWidget(problem_, 1);
    refresh();
}

void CameraScanPage::close(const std::optional<QString>& code) {
    if (done_) return;
    // Set before the signal, so a handler that leads back here cannot make the page close twice.
    done_ = true;
    emit closedWith(code);
}

void CameraScanPage::refresh() {
    const Words closeWords{QStringLiteral("Close"), QStringLiteral("إغلاق")};
    title_->setText(ToveraLanguage::tr(QStringLiteral("Point the camera at the code"),
                                       QStringLiteral("وجّه الكاميرا نحو الرمز")));
    close_->setToolTip(ToveraLanguage::tr(closeWords));
    torch_->setToolTip(ToveraLanguage::tr(QStringLiteral("Torch"), QStringLiteral("الكشاف")));
    picture_->setHint(ToveraLanguage::tr(QStringLiteral("Medicine 2D codes and box barcodes"),
                                         QStringLiteral("رموز الأدوية ثنائية الأبعاد وباركود العلب")));
    // failure_ also tells that the problem widgets exist: showProblem() creates both before it
    // calls refresh().
    if (failure_) {
        problemMessage_->setText(ToveraLanguage::tr(cameraProblemWords(*failure_)));
        problemClose_->setText(ToveraLanguage::tr(closeWords));
    }
}

}  // namespace tovera
