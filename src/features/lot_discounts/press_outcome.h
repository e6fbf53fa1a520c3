#pragma once

#include <exception>
#include <functional>
#include <optional>

#include "ui/controls/notice_banner.h"
#include "ui/tovera_language.h"

namespace tovera {

// How the last press of a lot form ended: its problem, or its saved words
// with the page's second line; hidden with neither. It stands under the
// form's buttons, so the one pressed stays where the pointer left it. Keyed
// `keyPrefix` + "problem" or "saved"; a problem is announced when newly said.
class PressOutcome : public NoticeBanner {
    Q_OBJECT
public:
    PressOutcome(QString keyPrefix, std::function<QString(const std::exception_ptr&)> problemText, Words savedLine,
                 QWidget* parent = nullptr);

    // The failure, when there is one, wins over the saved words.
    void tell(const std::exception_ptr& failure, const std::optional<Words>& saved);

private:
    QString keyPrefix_;
    std::function<QString(const std::exception_ptr&)> problemText_;
    Words savedLine_;
};

}  // namespace tovera
