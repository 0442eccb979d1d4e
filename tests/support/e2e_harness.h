#pragma once
// End-to-end fixture pieces: MIDI ports of the test's own on the test's JACK server
// (support/jack_server.h), and the real editor executable run offscreen from a folder of
// its own, with its INI file beside it. Everything started here is stopped by the
// destructors, also when a test fails half-way.
//
// Other programs may run JACK servers on the same machine. Clients of servers that
// share /dev/shm meet when their names are the same, so every client named here
// carries this process's id.
#include "support/devices_ini.h"
#include "support/jack_server.h"
#include "support/wait.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

using MidiMessage = std::vector<uint8_t>;

// Full names ("client:port") of the ports connected to the named JACK port.
std::vector<std::string> JackConnections(const std::string& port);

// Ports of the test's own on JACK: sources the editor reads from, sinks it writes to.
// Each port is its own JACK client, named after the process and numbered within it.
class TestMidiPorts {
public:
    TestMidiPorts();
    ~TestMidiPorts();

    // Both return the port's full name as the editor lists it.
    std::string AddSource(const std::string& name);
    std::string AddSink(const std::string& name);

    void Send(const std::string& source, const MidiMessage& message);
    std::vector<MidiMessage> Received(const std::string& sink);
    // Waits until the sink's messages satisfy done, or the timeout passes.
    testing::AssertionResult
    WaitFor(const std::string& sink,
            const std::function<bool(const std::vector<MidiMessage>&)>& done,
            std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct Sink;
    std::vector<std::pair<std::string, std::unique_ptr<RtMidiOut>>> sources;
    std::vector<std::unique_ptr<Sink>> sinks;
    Sink& FindSink(const std::string& name);
};

// Four ports of the test's own for an editor: from and to the synthesizer, from and to
// the controller.
struct EditorPorts {
    explicit EditorPorts(TestMidiPorts& ports);
    // The INI file's section choosing the four.
    std::string Ini() const { return DevicesIni(fromSynth, toSynth, fromController, toController); }

    std::string fromSynth, fromController, toSynth, toController;
};

// Ends a server started for a test: SIGTERM, and SIGKILL when it has not ended in five
// seconds.
void StopProcess(QProcess& process);

// Sends SIGTERM to a started program and waits for its end: its exit code, or -1 when it
// had to be killed.
int TerminateProcess(QProcess& process, std::chrono::milliseconds timeout);

// The real quorvin executable, copied into a temporary folder so that its INI file
// (beside the executable) is the test's own.
class EditorProcess {
public:
    EditorProcess();
    ~EditorProcess();

    QString Folder() const { return folder.path(); }
    QString IniPath() const;
    void WriteIni(const std::string& text);
    std::string ReadIni() const;

    void Start();
    bool IsRunning() const;
    qint64 Pid() const { return editor.processId(); }
    // Sends SIGTERM and waits for the end; returns the exit code, or -1 when the
    // editor had to be killed.
    int Terminate(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // What the editor wrote on stdout and stderr so far.
    std::string Output();

private:
    QTemporaryDir folder;
    QProcess editor;
    std::string output;
};

// The real editor (offscreen, not yet started) with four ports of the test's own on the
// test's JACK server chosen in its settings: the fixture of the tests of the editor alone.
class EditorOverJack : public testing::Test {
protected:
    EditorOverJack() : four(ports) { editor.WriteIni(four.Ini()); }

    JackServer jack;
    TestMidiPorts ports;
    const EditorPorts four;
    EditorProcess editor;
};
