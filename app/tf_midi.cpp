#include "app/tf_midi.h"

#include "app/window_scale.h"
#include "browse/browse_controls.h"
#include "controller/feedback_sender.h"
#include "history/history_controls.h"
#include "instrument_finder/instrument_finder.h"
#include "library/patch_library.h"
#include "midi/midi_input.h"
#include "morph/morph_controls.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"
#include "screen_edit/screen_edit.h"
#include "synth/deaf_client_check.h"
#include "synth/panel_follow_controls.h"
#include "synth/synth_channel.h"
#include "widgets/controller_face.h"
#include "widgets/mbadsr2.h"
#include "widgets/panel_geometry.h"

#include <QDesktopServices>
#include <QTabWidget>
#include <QFileInfo>
#include <QUrl>

#include <exception>

// The pictures are compiled in as resources of a static library; registering them here
// keeps the linker from dropping them.
static void RegisterAssets() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(window_assets);
        return true;
    }();
    (void)registered;
}

namespace {
const char* const kDonationPage = "https://quorvin.org/donate";
} // namespace

QString IniFileNameFor(const QString& executablePath) {
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".INI");
}

TfMidi::TfMidi(const TfMidiServices& services_, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      services(services_) {
    RegisterAssets();
    setObjectName(QStringLiteral("fMidi"));
    setWindowTitle(QStringLiteral("Quorvin"));
    // Laid out at the design size; WindowScale then shows it at the size it opens at.
    resize(kPanelDesignWidth, kPanelDesignHeight);
    // The widgets, then the ports and the synthesizer link, then the live patch on that
    // link, then what shows it and what feeds it back; start-up comes last.
    CreateComponents();
    CreatePorts();
    session = std::make_unique<PatchSession>(Synth(), SteadyNowMs);
    PanelFollow = new TPanelFollow(
        *tsMidi->findChild<QWidget*>(QStringLiteral("pnMidi")), *synthPort,
        [this] { return MidiSynthToPC->PortState() == misOpen; }, services.dialogs, this);
    new TDeafClientCheck({*synthPort, *MidiSynthToPC, *MidiPCToSynth, *MidiBCtoPC,
                          [this](const QString& text) { Finder->Say(text); }},
                         services.dialogs, this);
    // The library lays out the whole "Lib" page, the three controls made for it too.
    PatchLibrary =
        new TPatchLibrary({*tsPatches, *lbLib, *ePatchName, *bSavePatch, *session, Synth(),
                           *MidiSynthToPC, [this] { return SynthChannel->Confirmed(); }},
                          services.dialogs);
    ConnectPortLists();
    ConnectControllerLink();
    feedback =
        std::make_unique<TFeedbackSender>(*MidiPCtoBC, *setupSend, *session, services.dialogs);
    CreateLayoutKeeper();
    ConnectSynthControls();
    // The session's outlets before start-up, which may run the event loop for a dialog:
    // every patch from then on is shown and a step. The first is the empty table's.
    History = new THistoryControls({*this, *Wallpaper1, *Label17, *MidiPCtoBC, *setupSend},
                                   *session, services.dialogs);
    Morph = new TMorphControls({*tsEdit->findChild<QWidget*>(QStringLiteral("pnEdit")), *session,
                                Synth(), *PatchLibrary, *MidiPCtoBC, *setupSend},
                               services.dialogs);
    Browse = new TBrowseControls({*Wallpaper1, *session, Synth(), *PatchLibrary},
                                 services.dialogs);
    session->Connect({feedback.get(), this, History, Morph, Browse});
    FormCreate();
    screenEdit = std::make_unique<TScreenEdit>(
        TScreenEdit::Parts{params, *pcGraphMidi, *VCFadsr, *VCAadsr, *session}, services.dialogs);
    WindowScale = new TWindowScale(*this);
}

TfMidi::~TfMidi() {
    // Shut-down writes the settings file; a failure there must not end the program
    // with an exception out of a destructor.
    try {
        FormDestroy();
    } catch (...) {
        ShowException(services.dialogs, std::current_exception());
    }
}

void TfMidi::sbDonateClick() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kDonationPage)));
}

void TfMidi::bSavePatchClick() {
    PatchLibrary->Save();
}
