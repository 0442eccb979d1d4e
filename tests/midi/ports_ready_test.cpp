// The notice that ports just opened carry messages: at once when they do, once the last
// of them does while the event loop turns, and after a while when one never does.
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "midi/ports_ready.h"
#include "platform/loopback/loopback_midi_services.h"

#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

class PortsReady : public testing::Test {
protected:
    PortsReady() {
        services.AddInputDevice("Synth In");
        services.AddOutputDevice("Synth Out");
        input.SelectDevice("Synth In");
        input.Open();
        output.SelectDevice("Synth Out");
        output.Open();
    }

    LoopbackMidiServices services;
    TMidiInput input{services};
    TMidiOutput output{services};
    TPortsReady ready;
    int told = 0;
};

TEST_F(PortsReady, ToldAtOnceOnceTheLastIsReadyOrAtTheLatestAfterAWhile) {
    ready.Await({&input, &output}, [&] { ++told; });
    EXPECT_EQ(told, 1) << "both ready as opened";
    EXPECT_FALSE(ready.Waiting());

    // The output's connection made ready later: the notice waits for it, the loop turning.
    services.SetReady("Synth Out", false);
    ready.Await({&input, &output}, [&] { ++told; });
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(ready.Waiting());
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1);
    services.SetReady("Synth Out", true);
    EXPECT_TRUE(WaitUntil("the notice", [&] {
        QCoreApplication::processEvents();
        return told == 2;
    }));

    // Never ready: taken as it is after a while, being made.
    services.SetReady("Synth In", false);
    QElapsedTimer waited;
    waited.start();
    ready.Await({&input, &output}, [&] { ++told; });
    EXPECT_TRUE(WaitUntil("the notice", [&] {
        QCoreApplication::processEvents();
        return told == 3;
    }));
    EXPECT_GE(waited.elapsed(), TPortsReady::kMostMs);
}

TEST_F(PortsReady, ACancelledWaitTellsNothing) {
    services.SetReady("Synth In", false);
    ready.Await({&input}, [&] { ++told; });
    ready.Cancel();
    services.SetReady("Synth In", true);
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(ready.Waiting());
}

} // namespace
