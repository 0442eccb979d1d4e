#pragma once
// The main window: the front-panel picture with a value label over every control, and
// the page control with the "Edit", "Midi" and "Lib" pages. It owns everything
// the program has: the controls, the settings file and the parameter table. Its
// operations live in the folder of the subsystem that owns each of them.
#include "history/edit_history.h"
#include "port_choices/port_choices.h"
#include "session/patch_session.h"
#include "synth/cc_param.h"
#include "synth/dw6000_sysex.h"
#include "synth/patch_bytes.h"
#include "synth/synth_sysex_stage.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class Dialogs;
class IniFile;
class MidiServices;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeView;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class THistoryControls;
class TMorphControls;
class TBrowseControls;
class TMidiDeviceWatch;
class TMidiInput;
class TMidiOutput;
class TFeedbackSender;
class TSetupFileSend;
class TLayoutKeeper;
class LayoutSurvey;
class TSynthChannel;
class TPanelFollow;
class TSynthPort;
class SynthLink;
class TScreenEdit;
class TWindowScale;
class TPatchLibrary;
class TControllerFace;
class TInstrumentFinder;
class TControllerLoop;
struct FoundPorts;
class Tmbadsr2;
class Tmbgrafsw;

// What the window is given instead of reaching for the platform itself, so tests can
// build a real window with services of their own.
struct TfMidiServices {
    Dialogs& dialogs;
    MidiServices& midiServices;
    QString iniFolder;     // holds the settings file
    QString currentFolder; // the process's current folder
    QString dataFolder{};  // the installed program's data: the shipped set-up file
};

// The settings file's name: the executable's file name with its extension replaced by
// ".INI" ("quorvin" and "quorvin.exe" both give "quorvin.INI").
QString IniFileNameFor(const QString& executablePath);

class TfMidi : public QWidget, public PatchSession::DisplayOutlet {
    Q_OBJECT
public:
    explicit TfMidi(const TfMidiServices& services, QWidget* parent = nullptr);
    ~TfMidi() override;

    // The front panel, lit as the controller is, and its labels. Value labels are named
    // after the controller number of the control they sit over.
    TControllerFace* Wallpaper1 = nullptr;
    QLabel *lEnc20{}, *lEnc21{}, *lEnc22{}, *lEnc23{}, *lEnc24{}, *lEnc25{}, *lEnc26{}, *lEnc27{};
    QLabel *lcEnc1{}, *lcEnc2{}, *lcEnc3{}, *lcEnc4{}, *lcEnc5{}, *lcEnc6{}, *lcEnc7{}, *lcEnc8{};
    QLabel *lBut29{}, *lBut30{}, *lBut31{}, *lBut32{}, *lBut33{}, *lBut34{}, *lBut36{};
    QLabel *Label8{}, *Label9{}, *Label10{}, *Label11{}, *Label4{}, *Label5{}, *Label13{};
    QLabel *lEnc37{}, *lEnc38{}, *lEnc40{}, *lEnc41{}, *lEnc42{}, *lEnc43{}, *lEnc44{};
    QLabel *Label12{}, *Label18{}, *Label21{}, *Label22{}, *Label24{}, *Label23{}, *Label25{};
    QLabel *lEnc45{}, *lEnc46{}, *lEnc47{}, *lEnc48{}, *lEnc49{}, *lEnc50{}, *lEnc52{};
    QLabel *Label20{}, *Label26{}, *Label27{}, *Label28{}, *Label29{}, *Label31{}, *Label32{};
    QLabel *lEnc53{}, *lEnc54{}, *lEnc55{}, *lEnc56{}, *lEnc57{}, *lEnc58{};
    QLabel *Label30{}, *Label33{}, *Label34{}, *Label35{}, *Label36{}, *Label37{};
    QLabel* Label17 = nullptr; // "Randomise"
    QToolButton* sbDonate = nullptr;

    QTabWidget* pcGraphMidi = nullptr;
    QWidget* tsEdit = nullptr;
    QWidget* tsMidi = nullptr;
    QWidget* tsPatches = nullptr;

    // "Edit" page.
    Tmbgrafsw* gOsc1 = nullptr;
    Tmbgrafsw* gOsc2 = nullptr;
    Tmbadsr2* VCFadsr = nullptr;
    Tmbadsr2* VCAadsr = nullptr;

    // "Midi" page.
    QLabel *Label1{}, *Label2{}, *Label3{}, *Label6{};
    QListWidget* lbMidiIn = nullptr;
    QListWidget* lbMidiOut = nullptr;
    QListWidget* lbCtrlIn = nullptr;
    QListWidget* lbCtrlOut = nullptr;
    QPushButton* bGetPatch = nullptr;
    QPushButton* bLoadBCR = nullptr;
    // The synthesizer's MIDI channel, and a note when it answers on another.
    TSynthChannel* SynthChannel = nullptr;
    // Asks for the synthesizer's patch while nothing else goes to it, so that a change
    // made on its own panel shows; "Follow panel" on the "Midi" page turns it off.
    TPanelFollow* PanelFollow = nullptr;
    // "Find Instruments" and what it found.
    TInstrumentFinder* Finder = nullptr;
    // The editor's own messages coming back from the controller's port, and the note
    // that says so.
    TControllerLoop* ControllerLoop = nullptr;

    // "Lib" page: the patch library (library/), which adds its own controls.
    QTreeView* lbLib = nullptr;
    QLineEdit* ePatchName = nullptr;
    QPushButton* bSavePatch = nullptr;
    TPatchLibrary* PatchLibrary = nullptr;

    // Row of the chosen device in each port list, -1 for none.
    int32_t iMidiIn = -1;
    int32_t iMidiOut = -1;
    int32_t iCtrlIn = -1;
    int32_t iCtrlOut = -1;

    std::unique_ptr<IniFile> iniFile;
    ParamTable params;

    // The four ports, owned by the window as its components: from and to the
    // synthesizer, from and to the controller.
    TMidiInput* MidiSynthToPC = nullptr;
    TMidiOutput* MidiPCToSynth = nullptr;
    TMidiInput* MidiBCtoPC = nullptr;
    TMidiOutput* MidiPCtoBC = nullptr;

    // Choosing a row of a port list: opens the port on that device, or closes it for
    // "None", and remembers the choice in the settings file.
    void lbMidiInClick();
    void lbMidiOutClick();
    void lbCtrlInClick();
    void lbCtrlOutClick();

    void sbDonateClick();
    void bSavePatchClick();

    // ---- The live patch, the synthesizer link, the patch display and Randomise (synth/).

    // The live patch and its one road of change (session/patch_session.h): every change
    // of the patch, whoever makes it, is applied there.
    PatchSession& Session() { return *session; }
    // The one writer to the synthesizer's port (synth/synth_link.h), with its wire.
    TSynthPort* synthPort = nullptr;
    SynthLink& Synth();
    // The 26 patch bytes the rows make (bits no row holds are 0).
    PatchBytes RowsPatch() const { return session->Patch(); }

    // Asks the synthesizer for its current patch, when its output is open.
    void bGetPatchClick();
    // Drains the synthesizer input: a program change asks for the new patch, a SysEx
    // block is accepted.
    void MidiSynthToPCMidiInput();
    // Keeps the block (its first kSysexBufferSize bytes) and decodes a dump on the
    // synthesizer's channel.
    void AcceptSynthSysex(std::span<const uint8_t> block);
    // The block last kept from the synthesizer.
    const SynthSysexStage& StagedSysex() const { return synthSysex; }
    // Spreads the patch in the kept block over the rows, as far as it reaches, through the
    // session; rows edited since the request it answers keep their values.
    void DecodePatch(std::span<const uint8_t> block);
    // The session's display: the rows' labels and pictures. Both envelope graphs are
    // hidden while a whole patch goes through the session's road.
    void RowsChanged(const RowSet& rows, bool wholePatch) override;
    void WholePatch(bool begins) override;
    // Moves the envelope point or waveform picture the row drives and reapplies the VCF
    // polarity, and lights the row's control on the panel picture.
    void UpdateParamDisplay(int32_t row);
    // The row's control on the panel picture as the controller shows the row: dark
    // while the row has no value yet.
    void ShowRowOnPanel(int32_t row);
    // Until the first patch arrives the value labels hold their captions, dimmed, so that
    // none is taken for a value. A dump decoded, or a patch drawn by Randomise, shows the
    // values; a row given a value before (from the screen) shows it at once.
    void ShowNoPatchYet(bool noPatch);
    // A random value for every row, shown and sent to both instruments.
    void Randomise();
    void Label17Click();
    // Hands an input port's events to handler from now on, and once more right away
    // (queued, through the error box's guard) for events that came before: while a
    // start-up dialog was open they waited in the port.
    void AttachInputHandler(TMidiInput* port, void (TfMidi::*handler)());

    int32_t lastVcfPolarity = -1; // polarity row value last applied to VCFadsr
    // Runs from the patch asked for over a new connection towards the synthesizer until
    // a dump comes; at its end the patch is asked for once more. The link runs it.
    QTimer* patchRefetch = nullptr;

    // ---- End of the synthesizer link.

    // The controller link (controller/). "Send Sysex to  BCR": the set-up file from the
    // current folder to the controller, message by message.
    void bLoadBCRClick();
    std::vector<uint8_t> bcrSetupStream; // the set-up file last sent, whole
    // The send of the set-up file, paced or checked.
    TSetupFileSend* setupSend = nullptr;
    // The layout kept in a memory of the controller, checked when its ports open.
    TLayoutKeeper* Layout = nullptr;
    // Drains the controller input: a parameter's control change edits it and goes to
    // the synthesizer, controller 120 value 1 draws a random patch.
    void MidiBCtoPCMidiInput();

    // Devices that come and go. The services' news that devices may have appeared or
    // vanished; its handler lists them again and refills the four port lists in place,
    // each keeping its choice: a chosen device that has gone is closed and its row kept,
    // shown absent, and a chosen device that is back is opened again by itself (one that
    // refuses is tried again at the next notice).
    TMidiDeviceWatch* DeviceWatch = nullptr;
    void DeviceWatchDevicesChanged();
    // Asks the synthesizer for its patch over ports just opened, and once more if no
    // dump has come within half a second: a request on a connection just made can be
    // lost.
    void AskForPatchOnNewLinks();

    // Undo, redo and compare (history/): every change of the patch goes through it.
    THistoryControls* History = nullptr;
    // The window at any size (app/window_scale.h).
    TWindowScale* WindowScale = nullptr;
    // The travel between the edit and another patch (morph/).
    TMorphControls* Morph = nullptr;
    // Browsing the library from the controller (browse/).
    TBrowseControls* Browse = nullptr;
    // The session's messages to the controller.
    const TFeedbackSender& Feedback() const { return *feedback; }

private:
    class ListsBusy;
    struct Opening;

    // Operations on the port lists running now, and whether a refill waits for them.
    int listsBusy = 0;
    bool refillWaiting = false;
    // The four choices, and the devices the lists were last filled with.
    PortChoices portChoices;
    std::vector<std::string> listedInputs;
    std::vector<std::string> listedOutputs;
    // A settings file that cannot be written is said once per start.
    bool iniWriteFailureSaid = false;

    void CreatePorts();
    void ConnectPortLists();
    bool HasInputDevice();
    void FillPortLists();
    void RestorePorts();
    void ClosePorts();
    void WriteDeviceNames();
    // A row chosen in a port's list, by its name: the partner's question, the ports
    // closed and opened, the settings written.
    void Choose(PortId port, const std::string& rowName);
    // After a key or a mouse release in a port's list: a highlighted row that is not the
    // chosen one is chosen.
    void FollowSelection(PortId port);
    // The row highlighted in a port's list chosen.
    void ChooseSelected(PortId port);
    std::vector<PortRow> RowsOf(PortId port) const;
    void DrawPortList(PortId port);
    void ShowPortButton(PortId port, bool shown);
    bool PortOpen(PortId port);
    void ClosePort(PortId port);
    Opening OpenPort(PortId port, const std::string& name);
    void WriteDeviceKey(PortId port, const std::string& name);
    // The ports a search found, chosen as the user chooses a row; every other port with a
    // device chosen is opened again (a search closes them).
    void UseFoundPorts(const FoundPorts& found);

    // Synthesizer link: "Get Patch From DW6000" and the "Randomise" label.
    void ConnectSynthControls();

    void CreateComponents();
    void CreateFrontPanel();
    void CreatePageControl();
    void CreateEditPage();
    void CreateMidiPage();
    void CreateLibPage();

    void FormCreate();
    void FormDestroy();

    void ConnectControllerLink();
    void CreateLayoutKeeper();
    // The set-up file's send once the controller said what it holds: nothing when it plays
    // the layout, a select when it holds it, else the file stored in the memory chosen.
    void SendLayout(const LayoutSurvey& answers);
    // The set-up file as read, sent as it is or storing the layout in memory (1-32).
    void StartSetupSend(std::optional<int> memory);
    // From the click until the send starts or is given up.
    bool sendAsked = false;
    // The memory the send running stores the layout in, 0 for none.
    int storingIn = 0;
    // While the devices' notice opens the devices that came back.
    bool devicesCameBack = false;

    TfMidiServices services;
    std::unique_ptr<PatchSession> session;
    // The controller's side of the session: every change not made on the controller.
    std::unique_ptr<TFeedbackSender> feedback;
    std::unique_ptr<TScreenEdit> screenEdit; // the labels and graphs as editors
    SynthSysexStage synthSysex;              // the last SysEx block from the synthesizer
};
