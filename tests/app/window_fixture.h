#pragma once
// A real main window built on a temporary folder, the loopback MIDI services and
// scripted dialogs.
#include "app/tf_midi.h"
#include "instrument_finder/instrument_finder.h"
#include "platform/loopback/loopback_midi_services.h"
#include "support/devices_ini.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <memory>

class WindowTest : public testing::Test {
protected:
    // The patch library lives in the test's own folder, never the user's.
    WindowTest() { qputenv("XDG_DATA_HOME", folder.Path().toUtf8()); }

    QString IniName() const { return IniFileNameFor(QCoreApplication::applicationFilePath()); }

    // One MIDI interface, so that start-up finds a device and asks nothing.
    void AddInterface() {
        midi.AddInputDevice("Interface In");
        midi.AddOutputDevice("Interface Out");
    }
    void Open() {
        window = std::make_unique<TfMidi>(
            TfMidiServices{dialogs, midi, folder.Path(), folder.Path(), dataFolder.Path()});
    }
    void Close() { window.reset(); }
    // Lets a search for the instruments (a start-up's, or one for a device that appeared)
    // run to its end, and the ports it found be chosen.
    void AwaitSearch() {
        Settle();
        EXPECT_TRUE(WaitUntil("the instruments' search to end",
                              [&] { return !window->Finder->Searching(); }));
        Settle();
    }

    TempFolder folder;     // the settings file's folder and the current folder
    TempFolder dataFolder; // the installed program's data
    ScriptedDialogs dialogs;
    LoopbackMidiServices midi;
    std::unique_ptr<TfMidi> window;
};

// A window on two instruments' four loopback devices: "DW In" and "DW Out" towards the
// synthesizer, "BCR In" and "BCR Out" towards the controller; the synthesizer's devices
// are row 0 of their lists, the controller's row 1.
class FourDevicesTest : public WindowTest {
protected:
    FourDevicesTest() {
        midi.AddInputDevice("DW In");
        midi.AddInputDevice("BCR In");
        midi.AddOutputDevice("DW Out");
        midi.AddOutputDevice("BCR Out");
    }

    // Remembers the four devices named (or "None") in the settings file.
    void Remember(const std::string& in, const std::string& out, const std::string& ctrlIn,
                  const std::string& ctrlOut) {
        folder.Write(IniName(), QByteArray::fromStdString(DevicesIni(in, out, ctrlIn, ctrlOut)));
    }
};
