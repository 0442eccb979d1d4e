#include "session/patch_session.h"

#include "synth/synth_link.h"

#include <algorithm>
#include <exception>

PatchChange PatchChange::Row(int row, int32_t plain) {
    PatchChange change;
    change.row = row;
    change.plain = plain;
    return change;
}

PatchChange PatchChange::Whole(const PatchBytes& patch) {
    PatchChange change;
    change.patch = patch;
    return change;
}

PatchChange PatchChange::Dump(const PatchBytes& patch, int rows, const RowSet& kept) {
    PatchChange change;
    change.patch = patch;
    change.rows = std::clamp(rows, 0, kParamCount);
    change.kept = kept;
    return change;
}

PatchSession::PatchSession(SynthLink& link_, Clock clock_)
    : link(link_), clock(std::move(clock_)), history(Patch()) {}

void PatchSession::Connect(const Outlets& outlets_) {
    outlets = outlets_;
}

int32_t PatchSession::Plain(int row) const {
    return Value(row) >> kParamRows[static_cast<std::size_t>(row)].shift;
}

PatchBytes PatchSession::Patch() const {
    return PatchOfValues(values);
}

PatchBytes PatchSession::Whole() const {
    return LoadedPatch(link.Held(), Patch());
}

bool PatchSession::Apply(const PatchChange& change, ChangeSource source) {
    RowSet changed;
    if (change.row) {
        const int row = *change.row;
        const ParamRow& param = kParamRows[static_cast<std::size_t>(row)];
        const int32_t value = std::clamp(change.plain, 0, param.maxValue) << param.shift;
        // A screen edit that lands on the value held is no edit; the controller's turns
        // all go out, since the synthesizer may have been changed behind the editor.
        if (source == ChangeSource::Screen && value == Value(row))
            return false;
        values[static_cast<std::size_t>(row)] = value;
        changed.set(static_cast<std::size_t>(row));
    } else {
        for (int row = 0; row < change.rows; ++row) {
            const auto r = static_cast<std::size_t>(row);
            const int32_t value = change.kept.test(r) ? values[r] : RowValue(change.patch, row);
            // Undo, redo, compare, a travel's steps and the panel touch only the rows they
            // change; a patch that arrives is shown and fed back whole.
            const bool onlyChanged = source == ChangeSource::History ||
                                     source == ChangeSource::Morph || source == ChangeSource::Panel;
            if (!onlyChanged || value != values[r])
                changed.set(r);
            values[r] = value;
        }
        // The panel's dump is asked for again and again: one like the rows is no change.
        if (source == ChangeSource::Panel && changed.none())
            return false;
    }

    const bool whole = !change.row;
    std::exception_ptr failed;
    const auto step = [&failed](auto&& run) {
        try {
            run();
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    };
    if (whole && outlets.display)
        outlets.display->WholePatch(true);
    step([&] { ToSynth(change, source, changed); });
    if (outlets.controller)
        step([&] {
            if (source == ChangeSource::Controller)
                outlets.controller->TurnApplied(*change.row);
            else
                outlets.controller->RowsChanged(changed, whole);
        });
    if (outlets.display)
        step([&] { outlets.display->RowsChanged(changed, whole); });
    if (whole && outlets.display)
        step([&] { outlets.display->WholePatch(false); });
    Record(change, source);
    for (HistoryOutlet* outlet : {outlets.history, outlets.travel, outlets.browse})
        if (outlet)
            step([outlet] { outlet->HistoryChanged(); });
    if (failed)
        std::rethrow_exception(failed);
    return true;
}

void PatchSession::ToSynth(const PatchChange& change, ChangeSource source, const RowSet& changed) {
    switch (source) {
    case ChangeSource::Controller:
    case ChangeSource::Screen:
        link.SendRow(*change.row, Patch());
        break;
    case ChangeSource::Randomise:
        // Row by row, as drawn.
        for (int row = 0; row < kParamCount; ++row)
            link.SendRow(row, Patch());
        break;
    case ChangeSource::Synthesizer:
    case ChangeSource::Panel:
        // It holds the dump, and the rows kept as they were it got after the request the
        // dump answers: nothing goes again, which would reach it out of turn.
        break;
    case ChangeSource::History:
        // A row undone or redone follows the edit this link sent; several rows are a
        // patch, which the synthesizer's panel may have changed since.
        if (changed.count() == 1)
            link.LoadChanges(Patch());
        else
            link.Load(Patch());
        break;
    case ChangeSource::Morph:
        // A travel's first step is a whole patch; each later one follows the step before.
        if (unrecorded == ChangeSource::Morph)
            link.LoadChanges(Patch());
        else
            link.Load(Patch());
        break;
    case ChangeSource::Library:
    case ChangeSource::Browse:
        // The library's file keeps the bits no row holds: the synthesizer gets them too.
        link.Load(change.patch, OtherBits::Wanted);
        break;
    }
}

void PatchSession::Record(const PatchChange& change, ChangeSource source) {
    if (source == ChangeSource::Morph || source == ChangeSource::Browse)
        unrecorded = source;
    else
        unrecorded.reset();
    switch (source) {
    case ChangeSource::Controller:
    case ChangeSource::Screen:
        history.RowEdited(*change.row, Patch(), clock());
        break;
    case ChangeSource::Randomise:
        history.PatchArrived(PatchSource::Randomise, Patch());
        break;
    case ChangeSource::Synthesizer:
        history.PatchArrived(PatchSource::Fetched, Patch());
        break;
    case ChangeSource::Panel:
        history.PatchArrived(PatchSource::Panel, Patch());
        break;
    case ChangeSource::Library:
        history.PatchArrived(PatchSource::Audition, Patch());
        break;
    case ChangeSource::Morph:
    case ChangeSource::Browse:
        history.EndGesture();
        break;
    case ChangeSource::History:
        break;
    }
}

void PatchSession::TellHistory() {
    for (HistoryOutlet* outlet : {outlets.history, outlets.travel, outlets.browse})
        if (outlet)
            outlet->HistoryChanged();
}

void PatchSession::ShowHistoryPatch(const std::optional<PatchBytes>& patch) {
    if (patch)
        Apply(PatchChange::Whole(*patch), ChangeSource::History);
    else
        TellHistory();
}

void PatchSession::Undo() {
    if (unrecorded)
        LeaveUnrecorded();
    else
        ShowHistoryPatch(history.Undo());
}

void PatchSession::Redo() {
    ShowHistoryPatch(history.Redo());
}

void PatchSession::SetComparing(bool on) {
    ShowHistoryPatch(history.SetComparing(on));
}

void PatchSession::KeepUnrecorded() {
    if (!unrecorded)
        return;
    const PatchSource kept =
        unrecorded == ChangeSource::Browse ? PatchSource::Audition : PatchSource::Morph;
    unrecorded.reset();
    history.PatchArrived(kept, Patch());
    TellHistory();
}

void PatchSession::LeaveUnrecorded() {
    if (unrecorded)
        Apply(PatchChange::Whole(history.Edited()), ChangeSource::History);
}
