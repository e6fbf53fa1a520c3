#pragma once

#include <QString>

namespace tovera {

class NoticeBanner;

// "main-uploads-paused": the cloud service has paused uploads; work goes on.
NoticeBanner* uploadsPausedNotice();
QString uploadsPausedText();

}  // namespace tovera
