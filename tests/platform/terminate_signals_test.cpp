/*
 * Raises SIGINT and SIGTERM in this process and checks that the watched window is closed through
 * its close event, once, just as its close button would do it. A further test checks that the
 * SIGTERM handler in place before the watcher is back once the watcher has left scope.
 */
#include "platform/shell/terminate_signals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <csignal>
#include <gtest/gtest.h>

namespace {

class CountingWindow : public QWidget {
public:
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        QWidget::closeEvent(event);
    }
};

// The close arrives through the event loop, so events are run in 50 ms slices until the window
// hides or five seconds pass.
void WaitUntilHidden(const QWidget& window) {
    QDeadlineTimer deadline(5000);
    while (window.isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

class TerminateSignalsTest : public testing::TestWithParam<int> {};

TEST_P(TerminateSignalsTest, SignalClosesTheWindowAsItsCloseButtonDoes) {
    CountingWindow window;
    window.show();
    TerminateSignals watch;
    watch.SetWindow(window);

    ASSERT_EQ(raise(GetParam()), 0);
    WaitUntilHidden(window);

    EXPECT_FALSE(window.isVisible());
    // Exactly one close event shows that the window went through closeEvent and was not merely
    // hidden.
    EXPECT_EQ(window.closeEvents, 1);
}

INSTANTIATE_TEST_SUITE_P(IntAndTerm, TerminateSignalsTest, testing::Values(SIGINT, SIGTERM));

TEST(TerminateSignals, PreviousHandlerComesBackAfterwards) {
    // Passing a null new action only reads the handler that is current.
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    {
        QWidget window;
        TerminateSignals watch;
        watch.SetWindow(window);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
