#pragma once

namespace tovera {

class NoticeBanner;

// What the sign-in forms show in place of a working form when the build has
// no service address: an error notice ("service-address-missing").
NoticeBanner* serviceAddressMissingBanner();

}  // namespace tovera
