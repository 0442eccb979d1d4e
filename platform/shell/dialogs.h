#pragma once
// Every dialog the program shows goes through this one interface, so tests can replace
// it with a scripted one that records what was shown and answers as told.
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

enum class DialogType { Error, Warning };
enum class DialogButtons { Ok, YesNo };
enum class DialogAnswer { Ok, Yes, No };

// One choice among items in one dialog: the text beside the list tells what the item
// chosen will do, and the check runs when the user confirms; a refusal shows inside the
// dialog, which stays open for another choice.
struct ChoiceRequest {
    QString caption; // the dialog's title and the list's accessible name
    QStringList items;
    int initial = 0;
    QString confirmText; // the confirming button
    std::function<QString(int)> describe;
    // Empty when the item can be taken, else why not.
    std::function<QString(int)> check;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message dialog; returns the button pressed (No when a Yes/No question is
    // closed without an answer).
    virtual DialogAnswer MessageDlg(const QString& text, DialogType type,
                                    DialogButtons buttons) = 0;
    // A plain message box whose caption is the application title.
    virtual void ShowMessage(const QString& text) = 0;
    // The application's error box for an exception that reached the event loop.
    virtual void ShowErrorBox(const QString& message) = 0;

    // Choosing a file to read or to write; empty when cancelled. filter is a file
    // dialog's filter ("SysEx files (*.syx)"). Dialogs that never ask a user cancel.
    virtual QString OpenFileName(const QString& caption, const QString& filter);
    virtual QString SaveFileName(const QString& caption, const QString& suggested,
                                 const QString& filter);
    // The index of the item chosen and confirmed; none when cancelled.
    virtual std::optional<int> Choose(const ChoiceRequest& request);
};

// The real dialogs, as modal QMessageBoxes over the active window.
class QtDialogs : public Dialogs {
public:
    DialogAnswer MessageDlg(const QString& text, DialogType type, DialogButtons buttons) override;
    void ShowMessage(const QString& text) override;
    void ShowErrorBox(const QString& message) override;
    QString OpenFileName(const QString& caption, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& suggested,
                         const QString& filter) override;
    std::optional<int> Choose(const ChoiceRequest& request) override;
};

// The one road to the error box for an exception that ended an event handler.
void ShowException(Dialogs& dialogs, const std::exception_ptr& error);

// Wraps an event handler that is connected to a signal: an exception it raises ends
// the handler and reaches the error box here, so it never unwinds through Qt's signal
// code (which is not built to be unwound through). The handler takes the signal's
// arguments, or none. The dialogs must outlive the connection.
template <typename Handler> struct GuardedHandler {
    // Callable with the arguments the handler takes, or with any when it takes none: Qt
    // tries the call with fewer of the signal's arguments until one fits.
    template <typename... Args>
    requires std::is_invocable_v<const Handler&, Args...> || std::is_invocable_v<const Handler&>
    void operator()(Args&&... args) const {
        try {
            if constexpr (std::is_invocable_v<const Handler&, Args...>)
                handler(std::forward<Args>(args)...);
            else
                handler();
        } catch (...) {
            ShowException(dialogs, std::current_exception());
        }
    }

    Dialogs& dialogs;
    Handler handler;
};

template <typename Handler> GuardedHandler<Handler> Guarded(Dialogs& dialogs, Handler handler) {
    return {dialogs, std::move(handler)};
}

// The one way the program connects a handler of its own to a signal: through Guarded, so
// that no connection can leave the guard out. The handler runs on context's thread and
// goes with it.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection ConnectGuarded(Dialogs& dialogs, const Sender* sender, Signal signal,
                                       const QObject* context, Handler handler) {
    return QObject::connect(sender, signal, context, Guarded(dialogs, std::move(handler)));
}
