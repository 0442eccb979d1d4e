/*
 * Tests TMidiOutput against loopback MIDI services that record every message sent to each device
 * name and can be told to fail the next call of a given kind. Each test builds a port on the
 * fixture's two output devices, picks a device by number, name or technology, opens it, and checks
 * three things: the bytes the loopback recorded, the port's state, and the text of any
 * EMidiOutputError it raises. Error texts come from a table keyed by context and code, falling
 * back to the platform's text. Long messages are copied and counted in flight until the services
 * report them done through OnMidiOutput. A last test checks the name lookup tables.
 */
#include "midi/midi_output.h"
#include "platform/loopback/loopback_midi_services.h"

#include "support/error_of.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// Each test gets fresh loopback services with two output devices. "Synth Out" is added with
// defaults; later tests show it reports technology opt_MidiPort and no features. "Controller Out"
// is added with synth technology, volume and caching.
class OutputPort : public testing::Test {
protected:
    OutputPort() {
        // The order of the AddOutputDevice calls fixes the numbers the tests pass to SetDeviceID:
        // this device is 0 and the next is 1.
        services.AddOutputDevice("Synth Out");
        services.AddOutputDevice("Controller Out", MidiTechnology::kSynth,
                                 MidiSupport::kVolume | MidiSupport::kCaching);
    }
    // Strips each recorded message down to its bytes, kept in sending order, so a test can compare
    // one device's whole history with a plain vector literal.
    std::vector<Bytes> Sent(const std::string& name) {
        std::vector<Bytes> bytes;
        for (auto& message : services.Sent(name))
            bytes.push_back(message.bytes);
        return bytes;
    }

    // Ports built in a test body are destroyed before this fixture member, so the services outlive
    // every port that holds them.
    LoopbackMidiServices services;
};

// Texts are looked up per context and code. A listed pair gets its context prefix and its own
// sentence. An unlisted code the platform knows gets the platform's text with no prefix. Any other
// code gets the out-of-range text. For example, ecPutShort with 11 has no row, so it yields
// MidiResultText(11) rather than the ecPutLong wording for 11.
TEST_F(OutputPort, ErrorTextsByContextAndCode) {
    TMidiOutput port(services);
    struct Case {
        TMIDIErrorContext context;
        uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {ecCaching, 5, "(Caching) The specified device handle is invalid."},
        {ecCaching, 7,
         "(Caching) The device does not have enough memory to cache all of the requested "
         "patches."},
        {ecCaching, 8, "(Caching) The specified device does not support patch caching."},
        {ecCaching, 10, "(Caching) The flag specified by wFlags is invalid."},
        {ecCaching, 11, "(Caching) The array pointed to by lpPatchArray is invalid."},
        {ecPutShort, 5, "(Short Msg) The specified device handle is invalid."},
        {ecPutShort, 67, "(Short Msg) The hardware is busy with other data."},
        {ecPutShort, 70,
         "(Short Msg) The application sent a message without a status byte to a stream "
         "handle."},
        {ecPutLong, 5, "(Long Msg) The specified device handle is invalid."},
        {ecPutLong, 11, "(Long Msg) The specified pointer or structure is invalid."},
        {ecPutLong, 64, "(Long Msg) The buffer pointed to by lpMidiOutHdr has not been prepared."},
        {ecPutLong, 67, "(Long Msg) The hardware is busy with other data."},
        {ecOutPrepareHeader, 5, "(Prep Header) The specified device handle is invalid."},
        {ecOutPrepareHeader, 7, "(Prep Header) The system is unable to allocate or lock memory."},
        {ecOutPrepareHeader, 11,
         "(Prep Header) The specified address is invalid or the given stream buffer is greater "
         "than 64K."},
        // Without an entry of its own a code gets the platform's text...
        {ecGeneric, 5, MidiResultText(5)},
        {ecPutShort, 11, MidiResultText(11)},
        {ecCaching, 67, MidiResultText(67)},
        // ...and a code the platform does not know gets the out-of-range text.
        {ecGeneric, 999, "Specified error number is out of range"},
        {ecPutLong, 12, "Specified error number is out of range"},
    };
    // The streamed context and code identify the failing row, since the assertion alone would only
    // show the two mismatching strings.
    for (const Case& c : cases)
        EXPECT_EQ(port.MidiOutErrorString(c.code, c.context), c.text)
            << int(c.context) << "/" << c.code;
}

// A new port reports device 0 and an empty name without having looked the device up. NumDevs
// counts only the two devices the fixture added; the mapper, selectable through kMidiMapper, is
// not among them.
TEST_F(OutputPort, ConstructedClosedWithNoDeviceChosen) {
    TMidiOutput port(services);
    EXPECT_EQ(port.PortState(), mosClosed);
    EXPECT_EQ(port.DeviceID(), 0u);
    EXPECT_EQ(port.ProductName(), "");
    EXPECT_EQ(port.NumDevs(), 2);
}

// Each call is recorded with only as many bytes as its status needs: three for note, aftertouch
// and controller messages, two for program change and channel aftertouch, one for 0xF8. Data
// arguments beyond that length are dropped.
TEST_F(OutputPort, SendsShortMessagesWithTheLengthOfTheirStatus) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    ASSERT_TRUE(port.Open());
    // 0x11 modulo 16 is channel 1, so the status becomes 0xB0 | 1 = 0xB1, as the first expected
    // message shows.
    port.ControllerChange(0x11, 37, 40); // the channel is taken modulo 16
    port.ProgramChange(2, 5);
    port.NoteOn(0, 60, 100);
    port.NoteOff(0, 60, 0);
    port.NoteAftertouch(3, 61, 7);
    port.ChannelAftertouch(4, 9);
    // ChangeInstrument is sent as a program change, so patch 81 on channel 5 arrives as 0xC5, 81.
    port.ChangeInstrument(5, TGMInstrumentPatch{81});
    // A one-byte system status: the two zero data arguments are not sent.
    port.PutShort(0xF8, 0, 0);
    // 0xF2 takes two data bytes, so all three bytes reach the device.
    port.PutShort(0xF2, 0x10, 0x20);
    EXPECT_EQ(Sent("Synth Out"), (std::vector<Bytes>{{0xB1, 37, 40},
                                                     {0xC2, 5},
                                                     {0x90, 60, 100},
                                                     {0x80, 60, 0},
                                                     {0xA3, 61, 7},
                                                     {0xD4, 9},
                                                     {0xC5, 81},
                                                     {0xF8},
                                                     {0xF2, 0x10, 0x20}}));
}

// PutLong takes its own copy of the bytes before returning, and the copy counts in
// LongMessagesInFlight until the services report the send done. At that point OnMidiOutput fires
// with the port as sender and the count falls.
TEST_F(OutputPort, PutLongCopiesAtOnceAndFreesItsCopyWhenReportedDone) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    ASSERT_TRUE(port.Open());
    int done = 0;
    // Counts the completion notices, checking that each names this port as sender.
    port.OnMidiOutput = [&](QObject* sender) {
        EXPECT_EQ(sender, &port);
        ++done;
    };
    {
        uint8_t message[6] = {0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7};
        port.PutLong(message, sizeof message);
        // Zeroing the caller's buffer right after the call proves the send used PutLong's copy:
        // the recording still holds the original six bytes.
        std::fill(std::begin(message), std::end(message), 0);
    }
    // The temporary vector dies at the end of this statement, before the send is reported done,
    // which works only because the port keeps a copy.
    port.PutLong(Bytes{0xF0, 0x7D, 0xF7}.data(), 3);
    // Completion is reported after PutLong returns, so both copies are still held here.
    EXPECT_EQ(port.LongMessagesInFlight(), 2u);
    // Completion arrives later, so the test polls for both notices instead of checking at once.
    EXPECT_TRUE(WaitUntil("both sends done", [&] { return done == 2; }));
    EXPECT_EQ(port.LongMessagesInFlight(), 0u);
    EXPECT_EQ(Sent("Synth Out"),
              (std::vector<Bytes>{{0xF0, 0x42, 0x30, 0x04, 0x10, 0xF7}, {0xF0, 0x7D, 0xF7}}));
}

// A zero length is accepted as a no-op: nothing reaches the device, nothing is held in flight and
// no exception escapes.
TEST_F(OutputPort, EmptyLongMessageSendsNothingAndRaisesNothing) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    ASSERT_TRUE(port.Open());
    uint8_t none = 0;
    EXPECT_NO_THROW(port.PutLong(&none, 0));
    EXPECT_TRUE(Sent("Synth Out").empty());
    EXPECT_EQ(port.LongMessagesInFlight(), 0u);
}

// Without Open, every send raises EMidiOutputError and none records anything. The short and long
// paths raise their context-prefixed "Device not opened" texts, while PutMidiEvent raises a
// message of its own without a prefix.
TEST_F(OutputPort, ClosedPortRaisesAndSendsNothing) {
    TMidiOutput port(services);
    // Selecting a device does not open it.
    port.SetDeviceID(0);
    uint8_t bytes[3] = {0xF0, 0x01, 0xF7};
    TMyMidiEvent event;
    event.StatusByte = 0x90;
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.PutShort(0x90, 60, 1); }),
              "(Short Msg) Device not opened.");
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.ControllerChange(0, 1, 2); }),
              "(Short Msg) Device not opened.");
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.PutLong(bytes, 3); }),
              "(Long Msg) Device not opened.");
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.PutMidiEvent(event); }),
              "MIDI Output device not open");
    EXPECT_TRUE(Sent("Synth Out").empty());
}

// An event with status 0xF0 goes out as its SysexSize bytes of SysexData. Any other status goes
// out as a short message of the status and its two data bytes.
TEST_F(OutputPort, PutMidiEventSendsSysexLongAndTheRestShort) {
    TMidiOutput port(services);
    // Device 1 is chosen so the recording shows the messages went to "Controller Out", not to
    // device 0.
    port.SetDeviceID(1);
    ASSERT_TRUE(port.Open());
    TMyMidiEvent shortEvent;
    shortEvent.StatusByte = 0xB0;
    shortEvent.DataByte1 = 7;
    shortEvent.DataByte2 = 99;
    TMyMidiEvent sysex;
    sysex.StatusByte = 0xF0;
    sysex.SysexSize = 3;
    sysex.SysexData.reset(new uint8_t[3]{0xF0, 0x11, 0xF7});
    port.PutMidiEvent(shortEvent);
    port.PutMidiEvent(sysex);
    EXPECT_EQ(Sent("Controller Out"), (std::vector<Bytes>{{0xB0, 7, 99}, {0xF0, 0x11, 0xF7}}));
}

// A failure injected for the next call of one kind surfaces as the table text for the stage that
// failed: sending a short message, preparing a long buffer (ecOutPrepareHeader), or sending it
// (ecPutLong). A long message whose prepare or send failed is not left counted in flight.
TEST_F(OutputPort, PlatformFailuresRaiseTheirContextText) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    ASSERT_TRUE(port.Open());
    uint8_t bytes[2] = {0xF0, 0xF7};
    services.FailNext(LoopbackCall::SendShort, 67);
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.PutShort(0x90, 1, 1); }),
              "(Short Msg) The hardware is busy with other data.");
    // Error() keeps the platform code of the last failure, 67 here, next to the text.
    EXPECT_EQ(port.Error(), 67u);
    // The same two-byte buffer fails first at preparation, then at sending.
    services.FailNext(LoopbackCall::PrepareOutput, 7);
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.PutLong(bytes, 2); }),
              "(Prep Header) The system is unable to allocate or lock memory.");
    services.FailNext(LoopbackCall::SendLong, 64);
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.PutLong(bytes, 2); }),
              "(Long Msg) The buffer pointed to by lpMidiOutHdr has not been prepared.");
    EXPECT_EQ(port.LongMessagesInFlight(), 0u);
    EXPECT_TRUE(Sent("Synth Out").empty());
}

// A failed Open reports false instead of throwing, keeps the port closed and stores the code.
// FailNext affects one call only, so the second Open succeeds.
TEST_F(OutputPort, FailedOpenReturnsFalseAndStaysClosed) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    services.FailNext(LoopbackCall::OpenOutput, MidiResult::kAllocated);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.PortState(), mosClosed);
    EXPECT_EQ(port.Error(), MidiResult::kAllocated);
    EXPECT_TRUE(port.Open());
}

// A second Open throws but keeps the first handle, so the port still sends on the device it
// opened: one message is recorded afterwards.
TEST_F(OutputPort, OpenOnAnOpenPortIsRefusedAndKeepsTheDevice) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    ASSERT_TRUE(port.Open());
    const MidiHandle handle = port.DeviceHandle();
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.Open(); }), "Open while device was open");
    EXPECT_EQ(port.DeviceHandle(), handle);
    port.PutShort(0xFE, 0, 0);
    EXPECT_EQ(Sent("Synth Out").size(), 1u);
}

// Close on a closed port returns false without raising. When the platform refuses to close, the
// exception carries the platform's text and the port stays open with its handle, so a later Close
// can still succeed and release the device in the services.
TEST_F(OutputPort, CloseReportsWhetherItClosedAndKeepsAFailedDeviceOpen) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    EXPECT_FALSE(port.Close());
    ASSERT_TRUE(port.Open());
    services.FailNext(LoopbackCall::CloseOutput, MidiResult::kNotReady);
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.Close(); }),
              MidiResultText(MidiResult::kNotReady));
    EXPECT_EQ(port.PortState(), mosOpen);
    EXPECT_NE(port.DeviceHandle(), 0u);
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(port.PortState(), mosClosed);
    EXPECT_FALSE(services.IsOpen("Synth Out"));
}

// SetDeviceID fills ProductName and Technology from the chosen device, and an out-of-range number
// raises and keeps the previous choice. SetProductName refuses the lowercase spelling of an
// installed name. SetTechnology picks a device of that technology. OnDeviceChanged fires once per
// accepted change, four in all; refused calls add none.
TEST_F(OutputPort, DeviceIdAndNameSelection) {
    TMidiOutput port(services);
    int changed = 0;
    port.OnDeviceChanged = [&](QObject*) { ++changed; };
    port.SetDeviceID(1);
    EXPECT_EQ(port.ProductName(), "Controller Out");
    EXPECT_EQ(port.Technology(), opt_Synth);
    // kMidiMapper is accepted besides the numbered devices and reports "MIDI Mapper" with
    // technology opt_Mapper.
    port.SetDeviceID(kMidiMapper);
    EXPECT_EQ(port.ProductName(), "MIDI Mapper");
    EXPECT_EQ(port.Technology(), opt_Mapper);
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.SetDeviceID(2); }), "Invalid device ID");
    EXPECT_EQ(port.DeviceID(), kMidiMapper);
    port.SetProductName("Controller Out");
    EXPECT_EQ(port.DeviceID(), 1u);
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.SetProductName("controller out"); }),
              "MIDI output Device controller out not installed");
    EXPECT_EQ(port.ProductName(), "Controller Out");
    // Device 1 is the only device added with synth technology, so the choice stays on it, yet the
    // call still counts as a change.
    port.SetTechnology(opt_Synth);
    EXPECT_EQ(port.DeviceID(), 1u);
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.SetTechnology(opt_FMSynth); }),
              "MIDI output technology FM Synth not installed");
    EXPECT_EQ(changed, 4);
}

// A name search queries the mapper's capabilities before the numbered devices, so the mapper's
// name resolves to kMidiMapper. Failing that first query ends the search with the platform's text
// even though "Synth Out" is installed.
TEST_F(OutputPort, NameSearchAsksTheMapperFirst) {
    TMidiOutput port(services);
    port.SetProductName("MIDI Mapper");
    EXPECT_EQ(port.DeviceID(), kMidiMapper);
    services.FailNext(LoopbackCall::OutputCaps, MidiResult::kNoMemory);
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.SetProductName("Synth Out"); }),
              MidiResultText(MidiResult::kNoMemory));
}

// On an open port, each of the three setters raises a message naming its property and leaves the
// device, name, technology and open state as they were.
TEST_F(OutputPort, RefusedChangesOnAnOpenPortLeaveItAsItWas) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    ASSERT_TRUE(port.Open());
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.SetDeviceID(1); }),
              "Change to DeviceID while device was open");
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.SetProductName("Controller Out"); }),
              "Change to ProductName while device was open");
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { port.SetTechnology(opt_Synth); }),
              "Change to Product Technology while device was open");
    EXPECT_EQ(port.DeviceID(), 0u);
    EXPECT_EQ(port.ProductName(), "Synth Out");
    // Device 0 was added without a technology, so it reports opt_MidiPort.
    EXPECT_EQ(port.Technology(), opt_MidiPort);
    EXPECT_EQ(port.PortState(), mosOpen);
}

// While loading, SetProductName neither looks the name up nor stores it, so the name stays empty.
TEST_F(OutputPort, LoadingIgnoresTheProductName) {
    TMidiOutput port(services);
    port.SetLoading(true);
    port.SetProductName("Controller Out");
    EXPECT_EQ(port.ProductName(), "");
    port.SetLoading(false);
}

// ChangeDevice closes the current device, selects the new number and reopens only when asked. With
// true, "Synth Out" is released and "Controller Out" opened. With false, the call returns false
// and the port ends closed on device 0.
TEST_F(OutputPort, ChangeDeviceClosesSwitchesAndReopens) {
    TMidiOutput port(services);
    port.SetDeviceID(0);
    ASSERT_TRUE(port.Open());
    EXPECT_TRUE(port.ChangeDevice(1, true));
    EXPECT_FALSE(services.IsOpen("Synth Out"));
    EXPECT_TRUE(services.IsOpen("Controller Out"));
    EXPECT_FALSE(port.ChangeDevice(0, false));
    EXPECT_EQ(port.PortState(), mosClosed);
    EXPECT_EQ(port.DeviceID(), 0u);
}

// Features follow the selected device's capabilities and need no open port. Device 0 reports none,
// so GetVolume raises the platform's not-supported text, CachePatches returns false with that code
// in Error(), and DriverMidiMessage returns the code instead of raising.
TEST_F(OutputPort, FeaturesVolumeAndCachingFollowTheDevice) {
    TMidiOutput plain(services);
    plain.SetDeviceID(0);
    EXPECT_EQ(plain.GetFeaturesAsSet(), TFeatureSet{});
    EXPECT_EQ(ErrorOf<EMidiOutputError>([&] { plain.GetVolume(); }),
              MidiResultText(MidiResult::kNotSupported));
    ASSERT_TRUE(plain.Open());
    TPatchArray patches{};
    EXPECT_FALSE(plain.CachePatches(0, patches, 0));
    EXPECT_EQ(plain.Error(), MidiResult::kNotSupported);
    EXPECT_EQ(plain.DriverMidiMessage(0x800, 0, 0), MidiResult::kNotSupported);

    TMidiOutput synth(services);
    synth.SetDeviceID(1);
    EXPECT_EQ(synth.GetFeaturesAsSet(), (TFeatureSet{ftVolume, ftCaching}));
    EXPECT_TRUE(synth.GetSupportsVolControl());
    EXPECT_FALSE(synth.GetSupportsLRVolCtrl());
    // Without stereo volume the second channel follows the first both ways.
    synth.SetVolume(0x1234, 0x5678);
    uint16_t first = 0, second = 0;
    synth.GetVolume(first, second);
    EXPECT_EQ(first, 0x1234);
    EXPECT_EQ(second, 0x1234);
    ASSERT_TRUE(synth.Open());
    // Entry 5 is set to 0x0001; a successful CachePatches on the caching device leaves it reading
    // 0x0001.
    SetPatchChannels(patches, 5, 0x0001);
    EXPECT_TRUE(synth.CachePatches(0, patches, 0));
    EXPECT_EQ(patches[5], 0x0001);
}

// MidiMessageToStr ignores the channel nibble, so 0xB3 reads as a controller change, and names any
// byte below 0x80 a data byte. Patches 0 and 127 are the two ends of the instrument table.
TEST(MidiNames, LookupTables) {
    EXPECT_EQ(TechNameMap[opt_SQSynth], "Square Wave Synth");
    EXPECT_EQ(MIDIInstrumentToStr(TGMInstrumentPatch{0}), "Acoustic Grand Piano");
    EXPECT_EQ(MIDIInstrumentToStr(TGMInstrumentPatch{81}), "Lead 2 (sawtooth)");
    EXPECT_EQ(MIDIInstrumentToStr(TGMInstrumentPatch{127}), "Gunshot");
    EXPECT_EQ(MidiMessageToStr(0xB3), "Controller Change");
    EXPECT_EQ(MidiMessageToStr(0xF8), "Timing Clock");
    EXPECT_EQ(MidiMessageToStr(0x40), "Data Byte");
}
} // namespace
