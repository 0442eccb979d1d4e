#pragma once
// How a test starts a JACK server of its own, as scripts/lib/jack.sh does: the dummy
// driver, and realtime scheduling where this process may have it. Without it a client
// that the processor starves is late for its period, and MIDI written in that period is
// lost; a busy machine then fails tests over JACK that are right. Synchronous mode (-S):
// each cycle waits until every client has run, so a client late for its period delays
// the cycle instead of its far end reading its buffer of the cycle before once more.
#include <QString>
#include <QStringList>

#include <pthread.h>
#include <sched.h>

#include <string>
#include <thread>

inline constexpr int kJackRealtimePriority = 70;

// Whether a thread of this process may take the server's realtime priority.
inline bool JackRealtimeAllowed() {
    bool allowed = false;
    std::thread probe([&allowed] {
        sched_param param{};
        param.sched_priority = kJackRealtimePriority;
        allowed = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
    });
    probe.join();
    return allowed;
}

inline QStringList JackServerArgs(const std::string& name) {
    QStringList args{"-n", QString::fromStdString(name)};
    if (JackRealtimeAllowed())
        args << "-R"
             << "-P" << QString::number(kJackRealtimePriority);
    else
        args << "-r";
    args << "-S"
         << "-d"
         << "dummy"
         << "-r"
         << "48000"
         << "-p"
         << "128";
    return args;
}
