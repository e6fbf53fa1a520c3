/*
 * Turns the end of a form press into the banner's object name, tone and words; tell() sets all of
 * them together, so one banner serves both outcomes.
 */
#include "features/lot_discounts/press_outcome.h"

#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera {

PressOutcome::PressOutcome(QString keyPrefix, std::function<QString(const std::exception_ptr&)> problemText,
                           Words savedLine, QWidget* parent)
    : NoticeBanner(TvTone::ok, QString(), {}, nullptr, parent),
      keyPrefix_(std::move(keyPrefix)),
      problemText_(std::move(problemText)),
      savedLine_(std::move(savedLine)) {
    hide();
}

void PressOutcome::tell(const std::exception_ptr& failure, const std::optional<Words>& saved) {
    if (failure) {
        const QString text = problemText_(failure);
        // Read before the setters below change the tone and the text it compares. The same problem
        // told twice in a row is announced once; after a saved notice it is announced again.
        const bool told = !isHidden() && tone() == TvTone::error && detail()->text() == text;
        setObjectName(keyPrefix_ + QStringLiteral("problem"));
        setTone(TvTone::error);
        setDetail(text);
        setReason(QString());
        if (!told) announceAlert(this, text);
    } else if (saved) {
        setObjectName(keyPrefix_ + QStringLiteral("saved"));
        setTone(TvTone::ok);
        setDetail(ToveraLanguage::tr(*saved));
        setReason(ToveraLanguage::tr(savedLine_));
    }
    setVisible(failure || saved);
}

}  // namespace tovera
