#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "ui/design/tv_tone.h"

namespace tovera {

class SentCallCenterRequest;
struct CallCenterPageState;

// The three panels of the call-centre page, drawn from the controller and
// the page's own state. `page` is the view the panels' sheets open over.
QWidget* callCenterCustomerPanel(CallCenterPageState& state);
QWidget* callCenterMedicinesPanel(CallCenterPageState& state, QWidget* page);
QWidget* callCenterOrderPanel(CallCenterPageState& state);

// "1 line", "3 lines"; in Arabic with its dual and plural forms.
QString callCenterLinesWords(int count);

// How a sent request's card shows its saved state.
struct CallCenterRequestState {
    QString chip;
    std::optional<QString> note;
    TvTone tone;
};
// `currency` is the request's branch's, which its amounts are shown in.
CallCenterRequestState callCenterRequestState(const SentCallCenterRequest& request, const std::string& currency);

}  // namespace tovera
