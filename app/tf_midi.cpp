#include "app/tf_midi.h"

#include "app/panel_geometry.h"
#include "app/window_scale.h"
#include "history/history_controls.h"
#include "library/patch_library.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/ini_file.h"
#include "screen_edit/screen_edit.h"

#include <QDesktopServices>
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
    CreateComponents();
    CreatePorts();
    ConnectPortLists();
    ConnectControllerLink();
    ConnectSynthControls();
    // Before start-up, which may run the event loop for a dialog: every patch from then
    // on is a step. Its first patch is the empty table's.
    History = new THistoryControls(*this, services.dialogs);
    FormCreate();
    screenEdit = std::make_unique<TScreenEdit>(*this, services.dialogs);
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
