#include "support/jack_server.h"

#include "platform/midi_services/rtmidi_apis.h"
#include "support/tree_paths.h"
#include "support/wait.h"

#include <QFile>

#include <jack/jack.h>

#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString kJackScript = QString::fromStdString(SourcePath("scripts/lib/jack.sh"));
const QString kPipeWireScript = QString::fromStdString(SourcePath("scripts/lib/pipewire.sh"));

// Runs a function of a script of scripts/lib with the arguments given, in the place of a
// shell.
QStringList ScriptCall(const QString& function, const QStringList& args = {},
                       const QString& script = kJackScript) {
    return QStringList{"-c", ". \"$0\" && " + function + " \"$@\"", script} + args;
}

// What names the server to the clients that name none: JACK 2's library reads one
// variable, PipeWire's another.
const char* NameVariable() {
    return UnderPipeWire() ? "PIPEWIRE_REMOTE" : "JACK_DEFAULT_SERVER";
}

std::string OwnName() {
    QProcess shell;
    shell.start("bash", ScriptCall("quorvin_jack_own_name"));
    if (!shell.waitForFinished(10000) || shell.exitCode() != 0)
        throw std::runtime_error("scripts/lib/jack.sh names no server");
    return shell.readAllStandardOutput().trimmed().toStdString();
}

// Whether the named server answers, asked by a client whose name is this process's own.
bool ServerAnswers(const std::string& server) {
    const std::string client = "qvt-probe-" + std::to_string(getpid());
    jack_status_t status{};
    jack_client_t* probe =
        jack_client_open(client.c_str(), jack_options_t(JackNoStartServer | JackServerName),
                         &status, server.c_str());
    if (probe == nullptr)
        return false;
    jack_client_close(probe);
    return true;
}

} // namespace

JackServer::JackServer(Use use)
    : previousName(qgetenv(NameVariable())), hadName(qEnvironmentVariableIsSet(NameVariable())) {
    SilenceMidiLibraries();
    name = previousName.toStdString();
    if (use == Use::Shared && !name.empty() && name != "default" && ServerAnswers(name))
        return;
    name = OwnName();
    qputenv(NameVariable(), QByteArray::fromStdString(name));
    // Its output goes to a file: a pipe nobody reads would fill up and stop the server.
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(logFolder.filePath("server.log"), QIODevice::Append);
    // A test killed on its timeout takes its server with it.
    server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    Start();
}

JackServer::~JackServer() {
    Stop();
    if (hadName)
        qputenv(NameVariable(), previousName);
    else
        qunsetenv(NameVariable());
}

bool JackServer::Start() {
    if (Running())
        return true;
    if (server.state() == QProcess::NotRunning) {
        QStringList args{QString::fromStdString(name)};
        if (UnderPipeWire()) {
            server.start("bash", ScriptCall("quorvin_pipewire_exec", args, kPipeWireScript));
        } else {
            if (startedBefore)
                args << QStringLiteral("again");
            server.start("bash", ScriptCall("quorvin_jack_exec", args));
        }
    }
    startedBefore = true;
    const bool answers = WaitUntil("the server " + name + " to take clients", [this] {
        return Running() || server.state() == QProcess::NotRunning;
    });
    if (answers && Running())
        return true;
    Stop();
    return false;
}

void JackServer::Stop() {
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(2000);
    }
}

bool JackServer::Running() const {
    return ServerAnswers(name);
}

std::string JackServer::Output() const {
    QFile log(logFolder.filePath("server.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
}

bool UnderPipeWire() {
    return qgetenv("QUORVIN_MIDI_SERVER") == "pipewire";
}
