#pragma once
// What the editor's value labels must look like for a patch: a window of the test's own,
// on loopback devices, that is given the patch through its parameter rows and drawn.
// The editor on the X display is then compared with it pixel for pixel around each of
// the 35 value labels, so a label that shows any other text, or none, differs.
#include "app/tf_midi.h"
#include "e2e/shown_editor.h"
#include "platform/loopback/loopback_midi_services.h"
#include "sim/dw6000_patch.h"
#include "support/scripted_dialogs.h"
#include "support/sim_process.h"
#include "support/temp_folder.h"

#include <QImage>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class ReferenceWindow {
public:
    ReferenceWindow();
    ~ReferenceWindow();
    ReferenceWindow(const ReferenceWindow&) = delete;
    ReferenceWindow& operator=(const ReferenceWindow&) = delete;

    // The window showing patch, drawn. Fails the test where a label's text is not the
    // one the simulated synthesizer gives the value.
    QImage Drawn(const Dw6000Patch& patch);
    // The names of the value labels whose surroundings differ between capture and drawn.
    std::vector<std::string> LabelsDiffering(const QImage& capture, const QImage& drawn) const;
    // Where the named control lies within the window.
    QRect Place(const QString& objectName) const;

private:
    TempFolder folder;
    ScriptedDialogs dialogs;
    LoopbackMidiServices midi;
    std::unique_ptr<TfMidi> window;
};

// Waits until the shown editor's value labels look as the reference draws patch (the
// labels are drawn a moment after the patch has gone out to the instruments). The
// labels that differ then, empty when all 35 agree.
std::vector<std::string>
LabelsNotShowing(ShownEditor& shown, ReferenceWindow& reference, const Dw6000Patch& patch,
                 std::chrono::milliseconds patience = std::chrono::seconds(5));

// The synthesizer's edit buffer ("show dw"), after checking that the controller's rings
// ("show bcr") and the shown editor's labels show it too; fails the test where they do not.
Dw6000Patch InstrumentsAndLabelsAgree(SimProcess& sim, ShownEditor& shown,
                                      ReferenceWindow& reference);
