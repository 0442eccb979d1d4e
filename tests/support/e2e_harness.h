#pragma once
// End-to-end fixture pieces: a JACK server of the test run's own, MIDI ports of the
// test's own on it, and the real editor executable run offscreen from a folder of its
// own, with its INI file beside it. Everything started here is stopped by the
// destructors, also when a test fails half-way.
//
// Other programs may run JACK servers on the same machine. Clients of servers that
// share /dev/shm meet when their names are the same, so every client named here
// carries this process's id.
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

using MidiMessage = std::vector<uint8_t>;

// A JACK server with the dummy driver that is this test run's own: the one named by
// JACK_DEFAULT_SERVER when that runs (scripts/test starts one for each run), otherwise
// one started here under a name no other run uses, stopped again by the destructor.
// JACK_DEFAULT_SERVER names it meanwhile, for this process and the programs it starts.
// The machine's default server is never used: its owner may stop it at any moment.
class JackServer {
public:
    JackServer();
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool Running() const;
    const std::string& Name() const { return name; }

private:
    QProcess server;
    std::string name;
    QByteArray previousName;
};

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
    bool WaitFor(const std::string& sink,
                 const std::function<bool(const std::vector<MidiMessage>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct Sink;
    std::vector<std::pair<std::string, std::unique_ptr<RtMidiOut>>> sources;
    std::vector<std::unique_ptr<Sink>> sinks;
    Sink& FindSink(const std::string& name);
};

// The [MidiDevices] section of an INI file that chooses the four named devices.
std::string DevicesIni(const std::string& input, const std::string& output,
                       const std::string& ctrlInput, const std::string& ctrlOutput);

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

// Polls done every few milliseconds until it holds or the timeout passes.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
