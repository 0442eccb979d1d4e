/*
 * Builds the end-to-end fixture: virtual JACK ports of the test's own through RtMidi, and a copy
 * of the editor run as a child process. A sink's callback puts each arriving message into its ring
 * on JACK's thread. Received drains the ring into the sink's list on the test's thread, and
 * WaitFor polls that list until a predicate holds. The editor is copied into its temporary folder
 * when constructed, its INI is written there before Start, and it is killed on destruction if
 * still running. The process helpers send SIGTERM first and fall back to SIGKILL.
 */
#include "e2e_harness.h"

#include "platform/midi_services/rtmidi_apis.h"
#include "platform/midi_services/rtmidi_output_close.h"
#include "sim/message_ring.h"
#include "support/tree_paths.h"

#include <QFile>
#include <QProcessEnvironment>

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

std::vector<std::string> JackConnections(const std::string& port) {
    std::vector<std::string> names;
    jack_status_t status{};
    // A short-lived probe client named after the pid; if no server answers or the port is unknown,
    // the list comes back empty.
    const std::string client = "qv-lsp-" + std::to_string(getpid());
    jack_client_t* probe = jack_client_open(client.c_str(), JackNoStartServer, &status);
    if (probe == nullptr)
        return names;
    if (jack_port_t* p = jack_port_by_name(probe, port.c_str())) {
        if (const char** connected = jack_port_get_all_connections(probe, p)) {
            for (const char** c = connected; *c != nullptr; ++c)
                names.emplace_back(*c);
            // The array is allocated by libjack and must be released through jack_free.
            jack_free(connected);
        }
    }
    jack_client_close(probe);
    return names;
}

struct TestMidiPorts::Sink {
    std::string name;
    // Filled on JACK's process thread, which must not wait for the test's thread; taken
    // into `messages` on the test's.
    MessageRing arrived{1 << 20};
    std::vector<MidiMessage> messages;
    // Last, so it goes first: its callback runs on the JACK thread until it is gone.
    std::unique_ptr<RtMidiIn> port;

    // Runs on JACK's process thread, so it only copies the bytes into the ring and takes no lock.
    static void Arrive(double, std::vector<unsigned char>* message, void* self) {
        static_cast<Sink*>(self)->arrived.Put(message->data(), message->size());
    }
};

namespace {
std::string NextClient() {
    static std::atomic<int> next{0};
    // The counter keeps several ports of one process apart, e.g. pid 4242 gives "qvt4242-0", then
    // "qvt4242-1".
    return "qvt" + std::to_string(getpid()) + "-" + std::to_string(next++);
}
} // namespace

TestMidiPorts::TestMidiPorts() = default;

// Every sink's port is closed before the sinks are freed, so no callback can still be writing into
// a ring that is gone.
TestMidiPorts::~TestMidiPorts() {
    for (auto& sink : sinks)
        sink->port->closePort();
    for (auto& source : sources)
        CloseRtMidiOutput(*source.second);
}

std::string TestMidiPorts::AddSource(const std::string& name) {
    const std::string client = NextClient();
    auto port = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, client);
    port->openVirtualPort(name);
    // The name the editor sees, e.g. "qvt4242-0:synth-out".
    const std::string full = client + ":" + name;
    sources.emplace_back(full, std::move(port));
    return full;
}

std::string TestMidiPorts::AddSink(const std::string& name) {
    const std::string client = NextClient();
    auto sink = std::make_unique<Sink>();
    sink->name = client + ":" + name;
    sink->port = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, client);
    // Keeps SysEx and drops timing and active-sensing messages.
    sink->port->ignoreTypes(false, true, true);
    // The callback is set before the port opens, so a message cannot arrive before it is in place.
    sink->port->setCallback(&Sink::Arrive, sink.get());
    sink->port->openVirtualPort(name);
    sinks.push_back(std::move(sink));
    return sinks.back()->name;
}

void TestMidiPorts::Send(const std::string& source, const MidiMessage& message) {
    for (auto& [name, port] : sources)
        if (name == source) {
            port->sendMessage(&message);
            return;
        }
    // An unknown source throws instead of silently dropping the message.
    throw std::invalid_argument("no test source " + source);
}

TestMidiPorts::Sink& TestMidiPorts::FindSink(const std::string& name) {
    for (auto& sink : sinks)
        if (sink->name == name)
            return *sink;
    throw std::invalid_argument("no test sink " + name);
}

std::vector<MidiMessage> TestMidiPorts::Received(const std::string& sink) {
    Sink& s = FindSink(sink);
    // Messages accumulate, so each call returns everything the sink got since AddSink, not just
    // what is new.
    for (std::vector<uint8_t> message; s.arrived.Take(message);)
        s.messages.emplace_back(message.begin(), message.end());
    return s.messages;
}

testing::AssertionResult
TestMidiPorts::WaitFor(const std::string& sink,
                       const std::function<bool(const std::vector<MidiMessage>&)>& done,
                       std::chrono::milliseconds timeout) {
    // Received is called on every poll, so done always sees the whole history so far.
    return WaitUntil(
        "the messages awaited at " + sink, [&] { return done(Received(sink)); }, timeout);
}

EditorProcess::EditorProcess() {
    const QString binary = QString::fromStdString(BinaryPath("quorvin"));
    // Without a valid folder or a successful copy there is nothing to run, so construction fails.
    if (!folder.isValid() || !QFile::copy(binary, folder.filePath("quorvin")))
        throw std::runtime_error("cannot copy the editor into a test folder");
    // The copy is made executable for its owner alone.
    QFile::setPermissions(folder.filePath("quorvin"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

EditorProcess::~EditorProcess() {
    if (editor.state() != QProcess::NotRunning) {
        editor.kill();
        editor.waitForFinished(2000);
    }
}

QString EditorProcess::IniPath() const {
    return folder.filePath("quorvin.INI");
}

void EditorProcess::WriteIni(const std::string& text) {
    QFile file(IniPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + IniPath().toStdString());
    file.write(text.data(), qint64(text.size()));
}

std::string EditorProcess::ReadIni() const {
    QFile file(IniPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void EditorProcess::Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Runtime files the editor makes land in the test's folder instead of the user's.
    env.insert("XDG_RUNTIME_DIR", folder.path());
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(folder.path());
    editor.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before exec: the editor gets SIGKILL if the test process dies first.
    editor.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    editor.start(folder.filePath("quorvin"), {});
    if (!editor.waitForStarted(5000))
        throw std::runtime_error("the editor did not start");
}

bool EditorProcess::IsRunning() const {
    return editor.state() == QProcess::Running;
}

void StopProcess(QProcess& process) {
    process.terminate();
    // Waits once more after the kill so the process is reaped.
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(1000);
}

int TerminateProcess(QProcess& process, std::chrono::milliseconds timeout) {
    // An editor that already ended reports its last exit code.
    if (process.state() == QProcess::NotRunning)
        return process.exitCode();
    ::kill(pid_t(process.processId()), SIGTERM);
    // A crash counts like a timeout: kill, which does nothing to an ended process, and -1.
    if (process.waitForFinished(int(timeout.count())) &&
        process.exitStatus() == QProcess::NormalExit)
        return process.exitCode();
    process.kill();
    process.waitForFinished(2000);
    return -1;
}

int EditorProcess::Terminate(std::chrono::milliseconds timeout) {
    return TerminateProcess(editor, timeout);
}

// The sources take their clients' numbers before the sinks, following the initializer order.
EditorPorts::EditorPorts(TestMidiPorts& ports)
    : fromSynth(ports.AddSource("synth-out")), fromController(ports.AddSource("bcr-out")),
      toSynth(ports.AddSink("synth-in")), toController(ports.AddSink("bcr-in")) {}

std::string EditorProcess::Output() {
    // readAll empties QProcess's buffer, so output keeps what earlier calls read.
    output += editor.readAll().toStdString();
    return output;
}
