#pragma once
// The live patch and its one road of change. Every change of the patch, whoever makes it,
// is applied here, and told in one fixed order:
//
//   1. the synthesizer link, unless the synthesizer is the source: the sound first;
//   2. the controller's controls; when the controller is the source, it shows its own
//      turn already, and only a turn that the editor's own message crossed goes back;
//   3. the display: labels and pictures (a whole patch lets it hold its costly pictures
//      from before step 1 until after step 3);
//   4. the edit history: the change recorded as a step (unless the history is the source:
//      undo, redo and compare move within it), then its view told.
//
// A step that fails (a port that throws) does not keep the later ones from the change:
// the screen and the history still show what the rows hold. The first failure is thrown
// on after the last step.
//
// It owns the rows' values and the edit history with its reference patch for Compare.
// Pure and free of Qt: the window and the controller link are its outlets.
#include "history/edit_history.h"
#include "synth/param_rows.h"
#include "synth/patch_bytes.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>

class SynthLink;

using RowSet = std::bitset<kParamCount>;

// Who made a change.
enum class ChangeSource {
    Controller,  // a turn or press on the controller
    Screen,      // a label, graph or picture edited on the screen
    Randomise,   // a random patch drawn
    Synthesizer, // a dump that answers the editor's request
    Panel,       // a dump that tells a change made on the synthesizer's own panel
    History,     // undo, redo, compare
    Library,     // a patch auditioned from the library
    Morph,       // a step of a travel between two patches; recorded only when kept
    Browse,      // a patch stepped to in the library from the controller; recorded only
                 // when kept
};

// A change of the patch: one row to a plain value, or a whole patch.
struct PatchChange {
    // One row; a value outside the row's range is clamped.
    static PatchChange Row(int row, int32_t plain);
    // A whole patch: every row from its bytes. The library's patch goes to the
    // synthesizer with the bits no row holds as well.
    static PatchChange Whole(const PatchBytes& patch);
    // A dump from the synthesizer holding its first `rows` rows; the rows in `kept`, sent
    // since the request it answers, keep their values, which the synthesizer holds.
    static PatchChange Dump(const PatchBytes& patch, int rows, const RowSet& kept);

    std::optional<int> row;
    int32_t plain = 0;
    PatchBytes patch{};
    int rows = kParamCount;
    RowSet kept;
};

class PatchSession {
public:
    // Told which rows now hold new values. A whole patch's rows come together, so the
    // outlet can space or batch its work.
    class RowsOutlet {
    public:
        virtual ~RowsOutlet() = default;
        virtual void RowsChanged(const RowSet& rows, bool wholePatch) = 0;
    };
    class ControllerOutlet : public RowsOutlet {
    public:
        // The controller's own turn of the row is in the rows.
        virtual void TurnApplied(int row) = 0;
    };
    class DisplayOutlet : public RowsOutlet {
    public:
        // A whole patch is on its way through the road (true), or has been told (false).
        virtual void WholePatch(bool begins) = 0;
    };
    // Told after every change and every move within the history (undo, redo, compare).
    class HistoryOutlet {
    public:
        virtual ~HistoryOutlet() = default;
        virtual void HistoryChanged() = 0;
    };
    struct Outlets {
        ControllerOutlet* controller = nullptr;
        DisplayOutlet* display = nullptr;
        HistoryOutlet* history = nullptr;
        HistoryOutlet* travel = nullptr; // the travel's controls, told as the history is
        HistoryOutlet* browse = nullptr; // the browse's display, told as the history is
    };

    // Milliseconds of a steady clock, for the history's gestures.
    using Clock = std::function<int64_t()>;

    PatchSession(SynthLink& link, Clock clock);

    // The outlets, once they exist; any may stay unset.
    void Connect(const Outlets& outlets);

    // Applies change and tells the outlets in the road's order. False when it changed
    // nothing and nothing was told: a screen edit to the value the row holds, a dump from
    // the panel equal to what the rows hold.
    bool Apply(const PatchChange& change, ChangeSource source);

    // Undo, redo and compare: each puts the patch the history gives through the road.
    void Undo();
    void Redo();
    void SetComparing(bool on);

    // A travel's and a browse's steps are not recorded: the history still holds the
    // patch they left. Keeping makes the patch the rows hold the edit, one step (a kept
    // browse as an audition: it becomes Compare's reference too); leaving (or an undo)
    // puts the history's patch back. Either does nothing when no step is unrecorded. Any
    // other change ends them: an edit starts from the patch the rows hold, one step from
    // the history's.
    void KeepUnrecorded();
    void LeaveUnrecorded();
    bool Morphed() const { return unrecorded == ChangeSource::Morph; }
    bool Browsing() const { return unrecorded == ChangeSource::Browse; }

    // A row's value in its bit position, and as the user counts it.
    int32_t Value(int row) const { return values[static_cast<std::size_t>(row)]; }
    int32_t Plain(int row) const;
    // The 26 bytes the rows make (bits no row holds are 0).
    PatchBytes Patch() const;
    // The same with the bits no row holds as the synthesizer holds them: the patch as it
    // plays, to be stored.
    PatchBytes Whole() const;
    const EditHistory& History() const { return history; }

private:
    // Step 1 of the road, and the change recorded in the history (step 4).
    void ToSynth(const PatchChange& change, ChangeSource source, const RowSet& changed);
    void Record(const PatchChange& change, ChangeSource source);
    void ShowHistoryPatch(const std::optional<PatchBytes>& patch);
    void TellHistory();

    SynthLink& link;
    Clock clock;
    Outlets outlets;
    std::array<int32_t, kParamCount> values{};
    EditHistory history;
    // Morph or Browse: the rows hold that source's step, which the history does not.
    std::optional<ChangeSource> unrecorded;
};
