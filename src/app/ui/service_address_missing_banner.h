#pragma once

namespace tovera {

class NoticeBanner;

// What the sign-in forms show in place of a working form when the build has
// no service origin, so there is no cloud client.
NoticeBanner* serviceAddressMissingBanner();

}  // namespace tovera
