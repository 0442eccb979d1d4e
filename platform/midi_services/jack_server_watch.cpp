#include "platform/midi_services/jack_server_watch.h"

#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

namespace {
constexpr const char* kServerFolder = "/dev/shm";

std::string Variable(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

std::string ServerName() {
    return Variable("JACK_DEFAULT_SERVER", "default");
}

// PipeWire's JACK library reaches the server by its socket, named after the server, in
// PipeWire's runtime folder.
std::string PipeWireFolder() {
    return Variable("PIPEWIRE_RUNTIME_DIR", Variable("XDG_RUNTIME_DIR", "").c_str());
}
} // namespace

JackServerWatch::JackServerWatch(DeviceChangeNotice& notice) : notice_(notice) {
    const std::string server = ServerName();
    const std::string uid = std::to_string(getuid());
    socketPrefix_ = "jack_" + server + "_" + uid + "_";
    semaphorePrefix_ = "jack_sem." + uid + "_" + server + "_";
    folder_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (folder_ < 0)
        return;
    // PipeWire's folder may be missing; /dev/shm is watched whichever library runs.
    pipewireSocket_ = Variable("PIPEWIRE_REMOTE", "pipewire-0");
    if (const std::string pipewire = PipeWireFolder(); !pipewire.empty())
        pipewireWatch_ = inotify_add_watch(folder_, pipewire.c_str(), IN_CREATE | IN_MOVED_TO);
    if (inotify_add_watch(folder_, kServerFolder, IN_CREATE | IN_MOVED_TO) < 0 ||
        !thread_.Start({folder_}, [this] { ReadNews(); })) {
        close(folder_);
        folder_ = -1;
    }
}

JackServerWatch::~JackServerWatch() {
    thread_.Stop();
    if (folder_ >= 0)
        close(folder_);
}

bool JackServerWatch::OfTheServer(int watch, const char* file) const {
    if (watch == pipewireWatch_)
        return file == pipewireSocket_;
    return std::strncmp(file, socketPrefix_.c_str(), socketPrefix_.size()) == 0 ||
           std::strncmp(file, semaphorePrefix_.c_str(), semaphorePrefix_.size()) == 0;
}

void JackServerWatch::ReadNews() {
    alignas(inotify_event) char buffer[4096];
    bool news = false;
    for (;;) {
        const ssize_t got = read(folder_, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && OfTheServer(event->wd, event->name))
                news = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // The server may not take clients yet when its first file appears; its later
    // files (its own clients' semaphores) bring the news again.
    if (news && armed_.load())
        notice_.Notify();
}
#else
// No folder to watch here: a server that starts later is found by the next listing.
JackServerWatch::JackServerWatch(DeviceChangeNotice& notice) : notice_(notice) {}
JackServerWatch::~JackServerWatch() = default;
#endif
