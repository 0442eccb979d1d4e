#include "platform/shell/application.h"
#include "platform/shell/dialogs.h"
#include "support/qt_test_main.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

// An event handler that fails. The exception leaves through the event's delivery
// alone: thrown through a signal it would also unwind through Qt's signal code, which
// Qt does not build to be unwound through (a click's guard of its button would leak).
class FailingReceiver : public QObject {
public:
    bool restOfHandlerRan = false;

protected:
    void customEvent(QEvent*) override {
        throw std::runtime_error("Port refused");
        restOfHandlerRan = true;
    }
};

TEST(ApplicationTest, ExceptionLeavingAHandlerIsShownInTheErrorBoxAndTheProgramGoesOn) {
    TestDialogs().Clear();
    FailingReceiver receiver;
    bool laterEventHandled = false;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QTimer::singleShot(0, [&] {
        laterEventHandled = true;
        TestApplication().quit();
    });

    EXPECT_EQ(TestApplication().Run(), 0);

    ASSERT_EQ(TestDialogs().shown.size(), 1u);
    EXPECT_EQ(TestDialogs().shown[0].kind, ShownKind::ErrorBox);
    EXPECT_EQ(TestDialogs().shown[0].text, "Port refused");
    EXPECT_FALSE(receiver.restOfHandlerRan);
    EXPECT_TRUE(laterEventHandled);
}

// A terminate request is final, so each case runs in a child process of its own.
TEST(ApplicationDeathTest, TerminateEndsTheLoopAtOnceOrAsSoonAsItStarts) {
    EXPECT_EXIT(
        {
            bool laterEventHandled = false;
            QTimer::singleShot(0, [] { TestApplication().Terminate(); });
            QTimer::singleShot(200, [&] { laterEventHandled = true; });
            QTimer::singleShot(1000, &TestApplication(), &QCoreApplication::quit);
            TestApplication().Run();
            std::exit(laterEventHandled ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            TestApplication().Terminate();
            bool eventHandled = false;
            QTimer::singleShot(0, [&] { eventHandled = true; });
            QTimer::singleShot(1000, &TestApplication(), &QCoreApplication::quit);
            TestApplication().Run();
            std::exit(TestApplication().Terminated() && !eventHandled ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A handler connected through the guard reports to the dialogs it was given, with or
// without an Application, and takes the signal's arguments when it asks for them.
TEST(GuardedTest, AnExceptionEndsTheHandlerAndReachesTheGivenDialogs) {
    ScriptedDialogs dialogs;
    bool restOfHandlerRan = false;
    QPushButton button;
    ConnectGuarded(dialogs, &button, &QPushButton::clicked, &button, [&] {
        throw std::runtime_error("Port refused");
        restOfHandlerRan = true;
    });
    button.click();
    QPushButton other;
    other.setCheckable(true);
    std::vector<bool> checked;
    ConnectGuarded(dialogs, &other, &QPushButton::clicked, &other, [&](bool on) {
        checked.push_back(on);
        throw 42;
    });
    other.click();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownKind::ErrorBox);
    EXPECT_EQ(dialogs.shown[0].text, "Port refused");
    EXPECT_EQ(dialogs.shown[1].text, "Unknown error");
    EXPECT_FALSE(restOfHandlerRan);
    EXPECT_EQ(checked, std::vector<bool>{true});
}

TEST(ApplicationTest, KnowsItsTitleAndExecutable) {
    EXPECT_EQ(TestApplication().Title(), "Quorvin");
    EXPECT_TRUE(Application::ExeName().endsWith("/test_platform"));
}

} // namespace
