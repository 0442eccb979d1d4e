#pragma once
// Keeps the editor's layout on the controller. When the controller's ports open (at
// start, when a controller switched off and on comes back, when the user chooses its
// ports) and before a send, it asks the controller for the names of its 32 memories, and
// for its edit buffer when one of them holds the layout. It acts on what it finds:
// nothing when the layout plays; the memory holding it selected, and the patch shown on
// it once the controller has set it up, when another preset plays; a note on the "Midi"
// page and a button offering the send when no memory holds it. It also chooses the
// memory a send stores the layout in, remembered in the settings file, and asks before
// that overwrites another preset.
#include "controller/layout_memory.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class Dialogs;
class QLabel;
class QPushButton;
class QWidget;
class TFeedbackSender;
class TMidiOutput;
class TSetupFileSend;

class TLayoutKeeper : public QObject {
public:
    // How long the controller has to answer a request, counted again from each of its
    // answers: its 32 names, or a preset's hundreds of lines, come within milliseconds.
    static constexpr int kAnswerWaitMs = 1000;
    // SysEx messages the controller's input holds until the window takes them: a preset
    // asked for comes as up to some 600 lines at once.
    static constexpr uint16_t kControllerSysexBuffers = 1024;

    struct Parts {
        QWidget& panel; // the "Midi" page's, for the note and the button
        TMidiOutput& out;
        std::function<bool()> inputOpen; // the controller's input
        TFeedbackSender& feedback;
        const TSetupFileSend& setupSend;
        std::function<int()> remembered; // the memory the layout was stored in, 0 for none
        std::function<void(int memory)> remember;
        std::function<void()> send; // the set-up file's send, as its button starts it
    };

    TLayoutKeeper(Parts parts, Dialogs& dialogs, QObject* parent);

    // The controller's input or output opened: the check follows once both are open, at
    // once, or, for ports that came back (a controller switched on), once it has had its
    // time to set up the preset it loaded.
    void PortOpened(bool cameBack);
    // Start-up is over: the ports it opened are checked now, after its own requests.
    void StartUpDone();
    // Asks the controller (when both its ports are open) and calls then with the answers
    // that came, once all came or the wait ran out; a survey running is joined. With
    // askAgain, a request left wholly unanswered is asked once more: a controller whose
    // PRESET button was just pressed ignores what comes while it loads the preset.
    void Survey(std::function<void(const LayoutSurvey&)> then, bool askAgain = false);
    // A SysEx message from the controller's input.
    void Received(std::span<const uint8_t> message);
    // Tells the finding on the "Midi" page, and selects the layout where it is stored and
    // another preset plays. The controller's output must be open.
    void Act(const LayoutFinding& finding);
    // The memory a send is to store the layout in: the one remembered, else the user's
    // choice among the names read; the user is asked before a preset of another name is
    // overwritten. None when the user declines.
    std::optional<int> ChooseMemory(const LayoutSurvey& survey);
    // The memory the settings file remembers, 0 for none.
    int Remembered() const { return parts.remembered(); }

    QLabel* lLayout = nullptr;           // what the last check found
    QPushButton* bStoreLayout = nullptr; // shown while the layout is missing

private:
    void Check();
    void AskNames();
    void TimedOut();
    void Finish();
    void Note(const QString& shortText, const QString& text, bool offerSend);

    Parts parts;
    Dialogs& dialogs;
    QTimer checkTimer;
    QTimer answerTimer;
    std::optional<LayoutSurvey> survey; // while one runs
    bool editBufferAsked = false;
    bool heard = false;    // an answer of this survey came
    bool askAgain = false; // its names are to be asked again when wholly unanswered
    bool startedUp = false;
    std::vector<std::function<void(const LayoutSurvey&)>> waiting;
};
