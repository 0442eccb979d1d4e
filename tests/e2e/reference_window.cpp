#include "reference_window.h"

#include "e2e/sim_readings.h"
#include "support/wait.h"
#include "synth/param_rows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Around each label: a label showing a longer or shorter text than it should reaches
// past its right edge or falls short of it, and the photograph there tells.
constexpr int kAround = 8;

// Pixel by pixel: QImage's own comparison also tells colour spaces apart, and a PNG
// capture carries one that a drawing has not.
bool SamePixels(const QImage& a, const QImage& b, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

} // namespace

ReferenceWindow::ReferenceWindow() {
    // An input device, so that start-up finds one and asks nothing.
    midi.AddInputDevice("Reference In");
    midi.AddOutputDevice("Reference Out");
    window = std::make_unique<TfMidi>(TfMidiServices{dialogs, midi, folder.Path(), folder.Path()});
    window->show();
}

ReferenceWindow::~ReferenceWindow() = default;

QImage ReferenceWindow::Drawn(const Dw6000Patch& patch) {
    // A patch that came: the labels' look once one has.
    window->ShowNoPatchYet(false);
    for (int row = 0; row < kParamCount; ++row) {
        window->params[row].SetFromDumpByte(patch[kParamRows[row].dumpIndex]);
        // Its control lit as the controller shows the value, as the editor's is.
        window->ShowRowOnPanel(row);
        const Dw6000Field& field = Dw6000Fields()[row];
        EXPECT_EQ(window->params[row].label->text().toStdString(), field.Text(patch[field.byte]))
            << field.name;
    }
    QCoreApplication::processEvents();
    return window->grab().toImage();
}

std::vector<std::string> ReferenceWindow::LabelsDiffering(const QImage& capture,
                                                          const QImage& drawn) const {
    std::vector<std::string> differing;
    for (const CcParam& param : window->params) {
        const QRect around =
            param.label->geometry().adjusted(-kAround, -kAround, kAround, kAround) & drawn.rect();
        if (capture.size() != drawn.size() || !SamePixels(capture, drawn, around))
            differing.push_back(param.label->objectName().toStdString());
    }
    return differing;
}

QRect ReferenceWindow::Place(const QString& objectName) const {
    const auto* control = window->findChild<QWidget*>(objectName);
    if (control == nullptr)
        return {};
    return {control->mapTo(window.get(), QPoint(0, 0)), control->size()};
}

std::vector<std::string> LabelsNotShowing(ShownEditor& shown, ReferenceWindow& reference,
                                          const Dw6000Patch& patch,
                                          std::chrono::milliseconds patience) {
    const QImage drawn = reference.Drawn(patch);
    std::vector<std::string> differing;
    // A capture costs the processor much: the editor is given time to draw in between.
    WaitUntil(
        "the editor's labels to show the patch",
        [&] {
            differing = reference.LabelsDiffering(shown.Capture(), drawn);
            return differing.empty();
        },
        patience, std::chrono::milliseconds(100));
    return differing;
}

Dw6000Patch InstrumentsAndLabelsAgree(SimProcess& sim, ShownEditor& shown,
                                      ReferenceWindow& reference) {
    const std::optional<Dw6000Patch> synthesizer = SynthEditBufferFields(sim);
    const auto values = ControllerValues(sim);
    if (!synthesizer || !values) {
        ADD_FAILURE() << "the simulator did not answer";
        return {};
    }
    ControlChanges onController;
    for (const ParamRow& row : kParamRows)
        onController.emplace_back(row.bcrController, values->at(row.bcrController));
    EXPECT_EQ(PatchShown(onController), *synthesizer);
    EXPECT_EQ(LabelsNotShowing(shown, reference, *synthesizer), std::vector<std::string>{});
    return *synthesizer;
}
