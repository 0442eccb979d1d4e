/*
 * Finds out whether the controller holds and plays the editor's layout, and says so on the Midi
 * panel, with a button to store it. A survey asks for the preset names, and for the edit buffer
 * only when a memory holds the layout. Each answer restarts a wait, and the survey ends when it is
 * complete, when the wait runs out, or as soon as the names show the layout missing. Each Survey
 * caller queues a continuation, and at Finish they all get the same answers; a request made while
 * a survey runs joins it.
 */
#include "controller/layout_keeper.h"

#include "controller/feedback_sender.h"
#include "controller/setup_file_send.h"
#include "midi/midi_output.h"
#include "platform/shell/dialogs.h"

#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {

// "3  Quorvin DW-6000 v1": a memory and its name as read, for the choice of memory.
QString MemoryItem(int memory, const std::optional<std::string>& name) {
    // A name not read and an empty name are told apart: "3  (name not read)" and "3  (no name)".
    const QString text = !name           ? QStringLiteral("(name not read)")
                         : name->empty() ? QStringLiteral("(no name)")
                                         : QString::fromStdString(*name);
    return QStringLiteral("%1  %2").arg(memory).arg(text);
}

void Send(TMidiOutput& out, const std::vector<uint8_t>& message) {
    out.PutLong(message.data(), static_cast<uint16_t>(message.size()));
}

} // namespace

TLayoutKeeper::TLayoutKeeper(Parts parts_, Dialogs& dialogs_, QObject* parent)
    : QObject(parent), parts(std::move(parts_)), dialogs(dialogs_) {
    // Beside the captions of the controller's lists, whose right halves are free.
    lLayout = new QLabel(&parts.panel);
    lLayout->setObjectName(QStringLiteral("lLayout"));
    lLayout->setGeometry(92, 219, 94, 15);
    lLayout->setAccessibleName(QStringLiteral("The controller's layout"));
    // As the page's other notes: a font and a colour of its own, which follow the
    // window's scale.
    QFont small = lLayout->font();
    small.setPointSize(7);
    small.setBold(true);
    lLayout->setFont(small);
    QPalette yellow = lLayout->palette();
    yellow.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0x00));
    lLayout->setPalette(yellow);
    lLayout->hide();
    bStoreLayout = new QPushButton(QStringLiteral("Store layout"), &parts.panel);
    bStoreLayout->setObjectName(QStringLiteral("bStoreLayout"));
    bStoreLayout->setGeometry(92, 322, 94, 19);
    bStoreLayout->setAccessibleName(QStringLiteral("Send the layout to the BCR and store it"));
    bStoreLayout->hide();
    ConnectGuarded(dialogs, bStoreLayout, &QPushButton::clicked, this, [this] { parts.send(); });

    checkTimer.setSingleShot(true);
    ConnectGuarded(dialogs, &checkTimer, &QTimer::timeout, this, [this] { Check(); });
    answerTimer.setSingleShot(true);
    ConnectGuarded(dialogs, &answerTimer, &QTimer::timeout, this, [this] { TimedOut(); });
}

void TLayoutKeeper::StartUpDone() {
    startedUp = true;
    Check();
}

void TLayoutKeeper::PortOpened(bool cameBack) {
    if (!startedUp)
        return;
    // A port that came back is checked only after kControllerBusyMs. A plain open checks at once,
    // unless that wait is still running, in which case the timer's check serves both.
    if (cameBack) {
        checkTimer.start(kControllerBusyMs);
        return;
    }
    if (!checkTimer.isActive())
        Check();
}

void TLayoutKeeper::Check() {
    // A send under way finds out for itself; it stores the layout.
    if (parts.setupSend.Running() || parts.out.PortState() == mosClosed || !parts.inputOpen())
        return;
    // A request that cannot go is shown; the port that opened stays open.
    try {
        Survey([this](const LayoutSurvey& answers) {
            // The answers may arrive after the port has closed or a set-up send has begun; Act is
            // then skipped.
            if (parts.out.PortState() != mosClosed && !parts.setupSend.Running())
                Act(answers.Finding(parts.remembered()));
        });
    } catch (...) {
        ShowException(dialogs, std::current_exception());
    }
}

void TLayoutKeeper::Survey(std::function<void(const LayoutSurvey&)> then, bool askAgain_) {
    waiting.push_back(std::move(then));
    // A survey under way can only gain askAgain: one caller asking for a second try is enough, and
    // Finish clears it.
    askAgain = askAgain || askAgain_;
    if (survey)
        return;
    // With no port to ask, the survey finishes at once, and every waiting caller hears a fresh
    // survey's answers now.
    if (parts.out.PortState() == mosClosed || !parts.inputOpen()) {
        survey.emplace();
        Finish();
        return;
    }
    survey.emplace();
    // heard lets TimedOut tell a controller that said nothing from one that stopped partway.
    editBufferAsked = false;
    heard = false;
    AskNames();
}

void TLayoutKeeper::AskNames() {
    try {
        Send(parts.out, PresetNamesRequest());
    } catch (...) {
        // Unasked, the controller answers nothing; whoever waits hears so at once.
        Finish();
        // The waiting callers are released first; the exception then goes on to Check, which shows
        // it.
        throw;
    }
    answerTimer.start(kAnswerWaitMs);
}

void TLayoutKeeper::Received(std::span<const uint8_t> message) {
    // Messages outside a survey, or not taken by it, leave the wait running.
    if (!survey || !survey->Received(message))
        return;
    heard = true;
    // The edit buffer, some hundreds of lines, is asked for only when a memory holds the
    // layout: whether it plays is then the question.
    if (survey->NamesComplete() && !editBufferAsked) {
        if (survey->Finding(parts.remembered()).kind == LayoutFinding::Missing) {
            Finish();
            return;
        }
        // Marked as asked even when the port has closed and nothing went, so the request is made
        // at most once per survey; completion or the timeout then ends it.
        editBufferAsked = true;
        if (parts.out.PortState() != mosClosed)
            Send(parts.out, EditBufferRequest());
    }
    // Each answer taken restarts the wait, so a long edit buffer reply times out only after
    // kAnswerWaitMs with nothing heard.
    if (survey->Complete())
        Finish();
    else
        answerTimer.start(kAnswerWaitMs);
}

void TLayoutKeeper::TimedOut() {
    // One more try is made only when nothing at all was heard and a caller asked for it; askAgain
    // is cleared first, so the retry cannot retry again.
    if (heard || !askAgain || parts.out.PortState() == mosClosed) {
        Finish();
        return;
    }
    askAgain = false;
    AskNames();
}

void TLayoutKeeper::Finish() {
    answerTimer.stop();
    askAgain = false;
    // The survey is reset and the waiting list taken before any continuation runs, so a
    // continuation may start a new survey.
    const LayoutSurvey answers = std::move(*survey);
    survey.reset();
    for (const auto& then : std::exchange(waiting, {}))
        then(answers);
}

void TLayoutKeeper::Act(const LayoutFinding& finding) {
    const QString memory = QString::number(finding.memory);
    switch (finding.kind) {
    case LayoutFinding::Active:
        Note(QStringLiteral("Layout: memory %1").arg(memory),
             QStringLiteral("The BCR2000 plays the editor's layout, kept in its memory %1.")
                 .arg(memory),
             false);
        break;
    case LayoutFinding::Stored:
        // The memory holding the layout is selected, every row goes once the controller has set it
        // up, and that memory becomes the remembered one.
        Send(parts.out, SelectPresetMessage(finding.memory));
        parts.feedback.SendPatchAfterBusy();
        if (parts.remembered() != finding.memory)
            parts.remember(finding.memory);
        Note(QStringLiteral("Layout: memory %1").arg(memory),
             QStringLiteral("The BCR2000 played another preset: the editor's layout was "
                            "selected from its memory %1.")
                 .arg(memory),
             false);
        break;
    case LayoutFinding::Missing:
        Note(QStringLiteral("Layout not stored"),
             QStringLiteral("No memory of the BCR2000 holds this editor's layout (one an older "
                            "editor stored is replaced): its controls may edit the wrong "
                            "parameters. Store layout sends it and keeps it in a memory."),
             true);
        break;
    case LayoutFinding::NoAnswer:
        Note(QStringLiteral("Layout unknown"),
             QStringLiteral("The BCR2000 did not answer when asked for its presets, so whether "
                            "it holds the editor's layout is unknown. Check its input and "
                            "output ports; Store layout sends the layout and keeps it in a "
                            "memory."),
             true);
        break;
    }
}

void TLayoutKeeper::Note(const QString& shortText, const QString& text, bool offerSend) {
    lLayout->setText(shortText);
    lLayout->setToolTip(text);
    lLayout->setAccessibleDescription(text);
    lLayout->show();
    bStoreLayout->setToolTip(text);
    // Only Missing and NoAnswer offer Store layout; a later Active or Stored finding hides it
    // again.
    bStoreLayout->setVisible(offerSend);
}

std::optional<int> TLayoutKeeper::ChooseMemory(const LayoutSurvey& answers) {
    const LayoutSurvey::Names& names = answers.MemoryNames();
    // A remembered memory within 1 to kBcrMemoryCount is used as it is; otherwise the user chooses
    // one.
    int memory = parts.remembered();
    if (memory < 1 || memory > kBcrMemoryCount) {
        ChoiceRequest request;
        request.caption = QStringLiteral("The BCR2000's memory for the layout");
        for (int m = 1; m <= kBcrMemoryCount; ++m)
            request.items.push_back(MemoryItem(m, names[static_cast<std::size_t>(m - 1)]));
        // Choice items count from 0 and memories from 1: memory 3 is item 2, and item 2 chosen
        // gives memory 3.
        request.initial = SuggestedMemory(names, 0) - 1;
        request.confirmText = QStringLiteral("Store here");
        request.describe = [&names](int item) {
            const std::optional<std::string>& name = names[static_cast<std::size_t>(item)];
            const QString what =
                !name ? QStringLiteral("Its name could not be read; what it holds is replaced.")
                : HoldsOtherPreset(name) ? QStringLiteral("It holds \"%1\", which is replaced.")
                                               .arg(QString::fromStdString(*name))
                                         : QStringLiteral("It holds no other preset.");
            return QStringLiteral("The layout is stored in memory %1 of the BCR2000 and "
                                  "selected from there whenever another preset plays. %2")
                .arg(item + 1)
                .arg(what);
        };
        request.check = [](int) { return QString(); };
        const std::optional<int> chosen = dialogs.Choose(request);
        if (!chosen)
            return std::nullopt;
        memory = *chosen + 1;
    }
    const std::optional<std::string>& name = names[static_cast<std::size_t>(memory - 1)];
    // A memory holding another preset is replaced only on Yes; any other answer stores nothing and
    // leaves the remembered memory as it was.
    if (HoldsOtherPreset(name) &&
        dialogs.MessageDlg(QStringLiteral("Memory %1 of the BCR2000 holds the preset \"%2\". "
                                          "Replace it with the editor's layout?")
                               .arg(memory)
                               .arg(QString::fromStdString(*name)),
                           DialogType::Warning, DialogButtons::YesNo) != DialogAnswer::Yes)
        return std::nullopt;
    if (parts.remembered() != memory)
        parts.remember(memory);
    return memory;
}
