/*
 * Polls a condition until a deadline, pumping Qt events or sleeping between checks. SendUntil
 * repeats a send around one-second waits. Settle flushes pending events.
 */
#include "support/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

testing::AssertionResult WaitUntil(const std::string& what, const std::function<bool()>& done,
                                   std::chrono::milliseconds patience,
                                   std::chrono::milliseconds between) {
    const auto end = std::chrono::steady_clock::now() + patience;
    // Without a QCoreApplication there is no event loop, so the thread sleeps instead.
    const bool loop = QCoreApplication::instance() != nullptr;
    QTimer wake;
    // The timer wakes WaitForMoreEvents every `between`, which otherwise blocks until an event
    // comes.
    if (loop)
        wake.start(between);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return testing::AssertionFailure()
                   << "waited " << patience.count() << " ms for " << what << " in vain";
        if (loop)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            std::this_thread::sleep_for(between);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult SendUntil(const std::string& what, const std::function<void()>& send,
                                   const std::function<bool()>& done) {
    constexpr int kSends = 5;
    // Giving up takes about five seconds. Either way the result notes the sends, as in "(sent 3
    // times)".
    for (int sent = 1;; ++sent) {
        send();
        testing::AssertionResult waited = WaitUntil(what, done, std::chrono::seconds(1));
        if (waited || sent == kSends)
            return waited << " (sent " << sent << " times)";
    }
}

void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
