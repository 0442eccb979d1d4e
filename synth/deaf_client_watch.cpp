/*
 * Keeps a baseline of counts: anything heard or a closed port resets it, and unanswered requests
 * start the quiet clock.
 */
#include "synth/deaf_client_watch.h"

bool DeafClientWatch::Deaf(Counts now, bool portsOpen, int64_t nowMs) {
    if (now.heard != since.heard)
        renewed = false;
    if (now.heard != since.heard || !portsOpen) {
        since = now;
        asked = false;
        return false;
    }
    if (now.requests == since.requests)
        return false;
    if (!asked) {
        asked = true;
        firstAskedMs = nowMs;
    }
    // Example: requests 5 to 7 from a baseline of 5, first asked at 1000 ms, is deaf at 4000 ms.
    if (renewed || now.requests - since.requests < kRequests || nowMs - firstAskedMs < kQuietMs)
        return false;
    renewed = true;
    since = now;
    asked = false;
    return true;
}
