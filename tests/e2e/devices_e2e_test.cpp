// The real editor over JACK while the instruments come and go, seen from their side:
// a device remembered but absent at start-up is kept and opened when it appears, an
// instrument switched off and on again is opened again (the port it shows, even after
// another port took an earlier place in the listing), and the JACK server ending and
// starting again under the editor brings its ports back.
#include "midi/midi_input.h"
#include "platform/midi_services/rtmidi_services.h"
#include "support/e2e_harness.h"
#include "support/jack_far_end.h"
#include "support/jack_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

testing::AssertionResult Connected(const std::string& port) {
    return WaitUntil("the editor to connect " + port,
                     [&] { return !JackConnections(port).empty(); });
}

class DevicesOverJack : public testing::Test {
protected:
    const std::string synthName = "qvd" + std::to_string(getpid()) + "-dw";
    const std::string controllerName = "qvd" + std::to_string(getpid()) + "-bcr";
    const std::string devices = DevicesIni(synthName + "-tx:out", synthName + "-rx:in",
                                           controllerName + "-tx:out", controllerName + "-rx:in");
    EditorProcess editor;

    void ExpectEndedCleanly() {
        EXPECT_EQ(editor.Terminate(), 0) << editor.Output();
        EXPECT_EQ(editor.Output(), "");
        EXPECT_EQ(editor.ReadIni().substr(0, devices.size()), devices);
    }
};

TEST_F(DevicesOverJack, ARememberedControllerAbsentAtStartUpIsKeptAndOpenedWhenItAppears) {
    JackServer jack;
    ASSERT_TRUE(jack.Running());
    FarEnd synth(synthName);
    editor.WriteIni(devices);
    editor.Start();
    ASSERT_TRUE(Connected(synth.Source())) << editor.Output();
    ASSERT_TRUE(Connected(synth.Sink()));
    // The editor may be writing the file as the ports open; it holds the four in the end.
    EXPECT_TRUE(WaitUntil("the settings file to keep the four devices", [&] {
        return editor.ReadIni().substr(0, devices.size()) == devices;
    })) << editor.ReadIni();

    FarEnd controller(controllerName);
    EXPECT_TRUE(Connected(controller.Source())) << editor.Output();
    EXPECT_TRUE(Connected(controller.Sink()));
    ExpectEndedCleanly();
}

TEST_F(DevicesOverJack, AnInstrumentSwitchedOffAndOnIsOpenedAgainOnThePortItShows) {
    JackServer jack;
    ASSERT_TRUE(jack.Running());
    // Ports that go before the instruments', so that their places come free early in the
    // listing: three, as a server may give a freed place to another object of the next
    // client first (PipeWire does).
    std::vector<std::unique_ptr<FarEnd>> gaps;
    for (int k = 0; k < 3; ++k)
        gaps.push_back(std::make_unique<FarEnd>("qvd" + std::to_string(getpid()) + "-gap" +
                                                std::to_string(k)));
    auto synth = std::make_unique<FarEnd>(synthName);
    FarEnd controller(controllerName);
    editor.WriteIni(devices);
    editor.Start();
    ASSERT_TRUE(Connected(synth->Source())) << editor.Output();
    ASSERT_TRUE(Connected(controller.Sink()));
    gaps.clear();

    // A newcomer that takes a place before the synthesizer's; while the one made last
    // lists after it, another is made. Listed as the editor lists them: a port's place is
    // its device number.
    RtMidiServices listing("qvd-list-" + std::to_string(getpid()));
    const auto place = [&](const std::string& port) {
        std::vector<std::string> names;
        WaitUntil("the port listed", [&] {
            names = TMidiInput(listing).DeviceNames();
            return std::find(names.begin(), names.end(), port) != names.end();
        });
        return std::find(names.begin(), names.end(), port) - names.begin();
    };
    std::vector<std::unique_ptr<FarEnd>> newcomers;
    do
        newcomers.push_back(std::make_unique<FarEnd>("qvd" + std::to_string(getpid()) + "-new" +
                                                     std::to_string(newcomers.size())));
    while (place(newcomers.back()->Source()) > place(synth->Source()) && newcomers.size() < 4);
    // PipeWire hands out its objects' numbers, and so the ports' order, as it sees fit:
    // where no place before the synthesizer's came free, this case cannot be set up there.
    if (place(newcomers.back()->Source()) > place(synth->Source()) &&
        std::getenv("PIPEWIRE_REMOTE") != nullptr)
        GTEST_SKIP() << "PipeWire gave no new port a place before the synthesizer's";
    ASSERT_LT(place(newcomers.back()->Source()), place(synth->Source()));

    synth.reset();
    synth = std::make_unique<FarEnd>(synthName);
    EXPECT_TRUE(Connected(synth->Source())) << editor.Output();
    EXPECT_TRUE(Connected(synth->Sink()));
    // Back, it is asked for its patch again.
    const std::vector<uint8_t> dumpRequest = {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
    EXPECT_TRUE(WaitUntil("a dump request at the synthesizer", [&] {
        const auto received = synth->Received();
        return std::find(received.begin(), received.end(), dumpRequest) != received.end();
    }));
    for (const auto& newcomer : newcomers) {
        EXPECT_TRUE(JackConnections(newcomer->Source()).empty());
        EXPECT_TRUE(JackConnections(newcomer->Sink()).empty());
    }
    EXPECT_FALSE(JackConnections(controller.Source()).empty());
    ExpectEndedCleanly();
}

TEST_F(DevicesOverJack, TheServerEndingAndStartingAgainUnderTheEditorBringsThePortsBack) {
    JackServer server{JackServer::Use::Own};
    ASSERT_TRUE(server.Start()) << server.Output();
    auto synth = std::make_unique<FarEnd>(synthName);
    auto controller = std::make_unique<FarEnd>(controllerName);
    editor.WriteIni(devices);
    editor.Start();
    for (const std::string& port :
         {synth->Source(), synth->Sink(), controller->Source(), controller->Sink()})
        ASSERT_TRUE(Connected(port)) << port << ": " << editor.Output();

    server.Stop();
    // This process's clients of the ended server go before any of the new one is made.
    synth.reset();
    controller.reset();
    ASSERT_TRUE(server.Start()) << server.Output();
    EXPECT_TRUE(editor.IsRunning()) << editor.Output();
    synth = std::make_unique<FarEnd>(synthName);
    controller = std::make_unique<FarEnd>(controllerName);
    for (const std::string& port :
         {synth->Source(), synth->Sink(), controller->Source(), controller->Sink()})
        EXPECT_TRUE(Connected(port)) << port << ": " << editor.Output();
    ExpectEndedCleanly();
}

} // namespace
