// Devices that come and go, as the port layer sees them: the services' notice reaching
// the main thread, devices chosen by name in a listing that has changed, and a port
// whose device went away.
#include "midi/midi_device_watch.h"
#include "midi/midi_input.h"
#include "midi/midi_output.h"
#include "platform/loopback/loopback_midi_services.h"

#include "support/error_of.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DeviceWatch, NoticesFromManyThreadsReachTheMainThreadMerged) {
    LoopbackMidiServices services;
    auto watch = std::make_unique<TMidiDeviceWatch>(services);
    int heard = 0;
    watch->OnDevicesChanged = [&](QObject*) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++heard;
    };
    std::vector<std::thread> plugging;
    for (int t = 0; t < 4; ++t)
        plugging.emplace_back([&services, t] {
            for (int i = 0; i < 50; ++i)
                services.AddInputDevice("In " + std::to_string(t) + "." + std::to_string(i));
        });
    for (std::thread& thread : plugging)
        thread.join();
    Settle();
    EXPECT_GE(heard, 1);
    EXPECT_LT(heard, 200);

    // Handled, the next notice brings another turn.
    const int before = heard;
    services.RemoveInputDevice("In 0.0");
    Settle();
    EXPECT_EQ(heard, before + 1);

    // Gone, it hears nothing more, while devices go on coming from another thread.
    std::thread late([&services] {
        for (int i = 0; i < 200; ++i)
            services.AddOutputDevice("Out " + std::to_string(i));
    });
    watch.reset();
    late.join();
    Settle();
}

TEST(DeviceWatch, AnErrorOfItsHandlerGoesToOnError) {
    LoopbackMidiServices services;
    TMidiDeviceWatch watch(services);
    watch.OnDevicesChanged = [](QObject*) { throw EMidiInputError("listing failed"); };
    std::string reported;
    watch.OnError = [&](QObject*, const std::exception_ptr& error) { reported = MessageOf(error); };
    services.AddInputDevice("In");
    Settle();
    EXPECT_EQ(reported, "listing failed");
}

class DevicesThatGo : public testing::Test {
protected:
    DevicesThatGo() {
        for (const char* name : {"First", "Second", "Third"}) {
            services.AddInputDevice(name);
            services.AddOutputDevice(name);
        }
    }
    LoopbackMidiServices services;
};

TEST_F(DevicesThatGo, APortSelectsTheDeviceOfItsNameInTheListingOfNow) {
    TMidiInput input(services);
    TMidiOutput output(services);
    services.RemoveInputDevice("First");
    services.RemoveOutputDevice("First");
    // By number, the old listing's "Third" is now past the end; by name it is found.
    input.SelectDevice("Third");
    output.SelectDevice("Third");
    EXPECT_EQ(input.DeviceID(), 1u);
    EXPECT_EQ(output.DeviceID(), 1u);
    EXPECT_EQ(input.ProductName(), "Third");
    input.OpenAndStart();
    EXPECT_TRUE(output.Open());

    // Listed while open, the port keeps its device.
    EXPECT_EQ(input.DeviceNames(), (std::vector<std::string>{"Second", "Third"}));
    EXPECT_EQ(output.DeviceNames(), (std::vector<std::string>{"Second", "Third"}));
    EXPECT_EQ(input.DeviceID(), 1u);

    input.StopAndClose();
    output.Close();
    EXPECT_EQ(ErrorOf<EMidiInputError>([&] { input.SelectDevice("First"); }),
              "MIDI Input Device First not installed ");
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { output.SelectDevice("First"); }),
              "MIDI output Device First not installed");
    EXPECT_EQ(input.ProductName(), "Third");
}

TEST_F(DevicesThatGo, APortWhoseDeviceWentIsLostUntilClosed) {
    TMidiInput input(services);
    TMidiOutput output(services);
    input.SelectDevice("Second");
    output.SelectDevice("Second");
    input.OpenAndStart();
    output.Open();
    EXPECT_FALSE(input.DeviceLost());
    EXPECT_FALSE(output.DeviceLost());

    // Back under its name, it is another device: the ports stay lost.
    services.RemoveInputDevice("Second");
    services.RemoveOutputDevice("Second");
    services.AddInputDevice("Second");
    services.AddOutputDevice("Second");
    EXPECT_TRUE(input.DeviceLost());
    EXPECT_TRUE(output.DeviceLost());
    output.PutShort(0xB0, 1, 2);

    input.StopAndClose();
    EXPECT_TRUE(output.Close());
    EXPECT_FALSE(input.DeviceLost());
    EXPECT_FALSE(output.DeviceLost());
    input.SelectDevice("Second");
    input.OpenAndStart();
    EXPECT_FALSE(input.DeviceLost());
    services.Inject("Second", {0x90, 60, 1});
    services.WaitDelivered("Second");
    Settle();
    EXPECT_EQ(input.GetEventCount(), 1);
}

} // namespace
