#include "platform/midi_services/jack_server_watch.h"

#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

namespace {
constexpr const char* kServerFolder = "/dev/shm";

std::string ServerName() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? name : "default";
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

bool JackServerWatch::OfTheServer(const char* file) const {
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
            if (event->len > 0 && OfTheServer(event->name))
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
