/*
 * A Qt item model showing the library as a two-level tree: entries at the top and, under each
 * bank, its programs. Fill orders the entries with ListedBefore, builds the texts of each row and
 * adds the same-sound notes. ApplyFilter then picks the entries and programs to show into shown.
 * An index's internal id is 0 for a top row, or its bank's shown row + 1 for a program row, so
 * parent(), data() and RefOf find the bank without a pointer. Each index refers to shown, which is
 * rebuilt only between beginResetModel and endResetModel. Renaming an entry hands the old and new
 * names to the rename callback.
 */
#include "library/library_model.h"

#include "library/library_list.h"
#include "library/patch_names.h"

#include <algorithm>

namespace {
// Top-level rows carry 0; a program's row carries its bank's row + 1.
constexpr quintptr kTopLevel = 0;

// Lowers ASCII letters only; other UTF-8 bytes are left as they are.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}
} // namespace

TLibraryModel::TLibraryModel(QObject* parent,
                             std::function<void(const QString&, const QString&)> rename_)
    : QAbstractItemModel(parent), rename(std::move(rename_)) {}

void TLibraryModel::Fill(const std::map<std::string, LibraryEntry>& read) {
    std::vector<const LibraryEntry*> sorted;
    sorted.reserve(read.size());
    for (const auto& [file, entry] : read)
        sorted.push_back(&entry);
    // Entries follow listing order, not the file-name order of the map.
    std::sort(sorted.begin(), sorted.end(), [](const LibraryEntry* a, const LibraryEntry* b) {
        return ListedBefore(a->name, b->name);
    });
    std::vector<Entry> filled;
    filled.reserve(sorted.size());
    std::vector<std::optional<PatchBytes>> patches;
    std::vector<Row*> patchRows;
    for (const LibraryEntry* entry : sorted) {
        Entry& made = filled.emplace_back(Entry{*entry, {}, {}});
        const QString name = QString::fromStdString(entry->name);
        made.row = {name, name, name, Lower(entry->name)};
        // Only a bank's shown text gets the note for its program count; its name and match text
        // stay plain.
        if (entry->bank)
            made.row.text += QString::fromStdString(LackingProgramsNote(entry->programs.size()));
        if (!entry->bank) {
            // patches gets one slot for each non-bank entry and one for each bank program, never
            // one for a bank row; the loop below fills patchRows in that same order, so index i
            // names the same row in both.
            patches.push_back(entry->programs.empty()
                                  ? std::nullopt
                                  : std::optional(PatchOfDump(entry->programs.front().dump)));
            continue;
        }
        for (const BankProgram& program : entry->programs) {
            const std::string number = ProgramNumber(program.program);
            const std::string full = entry->name + ' ' + number;
            const QString label = QString::fromStdString(number);
            // A program row shows its number, but its full "name number" is used for filtering and
            // for same-sound notes.
            made.programs.push_back({label, QString::fromStdString(full), label, Lower(full)});
            patches.push_back(PatchOfDump(program.dump));
        }
    }
    // Rows are pointed at only once every entry stands where it stays.
    for (Entry& entry : filled) {
        if (!entry.entry.bank)
            patchRows.push_back(&entry.row);
        for (Row& row : entry.programs)
            patchRows.push_back(&row);
    }
    // Example: sounds A, B, A, A at 0 to 3 give same[0]=2 and same[2]=same[3]=0, so three rows get
    // a note and B gets none.
    const auto same = SameSounds(patches);
    for (std::size_t i = 0; i < same.size(); ++i)
        if (same[i])
            patchRows[i]->text += QStringLiteral("  — same sound as ") + patchRows[*same[i]]->name;
    beginResetModel();
    entries = std::move(filled);
    // Runs inside the reset, so views never see entries and shown out of step.
    ApplyFilter();
    endResetModel();
}

void TLibraryModel::SetFilter(const std::string& text) {
    beginResetModel();
    filter = text;
    ApplyFilter();
    endResetModel();
}

void TLibraryModel::ApplyFilter() {
    shown.clear();
    // -1 marks an entry that the filter hides.
    shownRow.assign(entries.size(), -1);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const Entry& entry = entries[e];
        // If the entry's own name passes, all its programs are shown. Otherwise only the programs
        // that match are shown, and the bank is marked opened.
        const bool passes = MatchesFilter(entry.row.match, filter);
        Shown row{int(e), {}, false};
        for (std::size_t p = 0; p < entry.programs.size(); ++p)
            if (passes || MatchesFilter(entry.programs[p].match, filter))
                row.programs.push_back(int(p));
        if (!passes && row.programs.empty())
            continue;
        // Lets OpenedByFilter list the banks a view should expand to show their matching programs.
        row.opened = !passes;
        shownRow[e] = int(shown.size());
        shown.push_back(std::move(row));
    }
}

QModelIndexList TLibraryModel::OpenedByFilter() const {
    QModelIndexList opened;
    for (std::size_t row = 0; row < shown.size(); ++row)
        if (shown[row].opened)
            opened.append(createIndex(int(row), 0, kTopLevel));
    return opened;
}

LibraryRef TLibraryModel::RefOf(const QModelIndex& at) const {
    const LibraryEntry* entry = EntryOf(at);
    if (!entry)
        return {};
    if (at.internalId() == kTopLevel)
        return {QString::fromStdString(entry->name)};
    // internalId - 1 is the bank's shown row; at.row() indexes its shown programs, which index the
    // entry's programs.
    const Shown& bank = shown[at.internalId() - 1];
    return {QString::fromStdString(entry->name),
            entry->programs[std::size_t(bank.programs[std::size_t(at.row())])].program};
}

QModelIndex TLibraryModel::IndexOf(const LibraryRef& ref) const {
    const std::string name = ref.entry.toStdString();
    for (std::size_t row = 0; row < shown.size(); ++row) {
        const LibraryEntry& entry = entries[std::size_t(shown[row].entry)].entry;
        if (entry.name != name)
            continue;
        if (ref.program < 0)
            return createIndex(int(row), 0, kTopLevel);
        const auto& programs = shown[row].programs;
        for (std::size_t p = 0; p < programs.size(); ++p)
            if (entry.programs[std::size_t(programs[p])].program == ref.program)
                return createIndex(int(p), 0, quintptr(row + 1));
        return {};
    }
    return {};
}

const LibraryEntry* TLibraryModel::EntryOf(const QModelIndex& at) const {
    // Indexes from other models are rejected before their ids are read.
    if (!at.isValid() || at.model() != this)
        return nullptr;
    const std::size_t row =
        at.internalId() == kTopLevel ? std::size_t(at.row()) : at.internalId() - 1;
    return &entries[std::size_t(shown[row].entry)].entry;
}

QStringList TLibraryModel::EntryNames() const {
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        names.append(entry.row.name);
    return names;
}

std::vector<LibraryRef> TLibraryModel::ShownPatches() const {
    std::vector<LibraryRef> refs;
    for (const Shown& row : shown) {
        const LibraryEntry& entry = entries[std::size_t(row.entry)].entry;
        const QString name = QString::fromStdString(entry.name);
        // Only non-bank entries are listed themselves; a bank contributes just its shown programs.
        if (!entry.bank)
            refs.push_back({name});
        for (int program : row.programs)
            refs.push_back({name, entry.programs[std::size_t(program)].program});
    }
    return refs;
}

QModelIndex TLibraryModel::index(int row, int column, const QModelIndex& parent) const {
    // A program parent has no rows, so asking for its children fails here.
    if (row < 0 || column != 0 || row >= rowCount(parent))
        return {};
    // A child's id is its parent's row + 1, which keeps 0 free for the top level.
    return parent.isValid() ? createIndex(row, 0, quintptr(parent.row() + 1))
                            : createIndex(row, 0, kTopLevel);
}

QModelIndex TLibraryModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int TLibraryModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(shown.size());
    if (parent.internalId() != kTopLevel)
        return 0;
    return int(shown[std::size_t(parent.row())].programs.size());
}

QVariant TLibraryModel::data(const QModelIndex& at, int role) const {
    if (!at.isValid())
        return {};
    const Shown& top =
        shown[at.internalId() == kTopLevel ? std::size_t(at.row()) : at.internalId() - 1];
    const Entry& entry = entries[std::size_t(top.entry)];
    const Row& row = at.internalId() == kTopLevel
                         ? entry.row
                         : entry.programs[std::size_t(top.programs[std::size_t(at.row())])];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Tooltips show the same text, including any notes.
        return row.text;
    case Qt::EditRole:
        return row.label;
    case Qt::UserRole:
        return row.name;
    default:
        return {};
    }
}

bool TLibraryModel::setData(const QModelIndex& at, const QVariant& value, int role) {
    // Only top-level rows are renamed; program rows are named by their numbers.
    if (role != Qt::EditRole || !at.isValid() || at.internalId() != kTopLevel)
        return false;
    // The old name is the plain name, without notes. The model is not changed here; the shown name
    // changes only on the next Fill.
    rename(data(at, Qt::EditRole).toString(), value.toString());
    return true;
}

Qt::ItemFlags TLibraryModel::flags(const QModelIndex& at) const {
    if (!at.isValid())
        return Qt::NoItemFlags;
    // A bank's programs are named by their number: only whole entries take a new name.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return at.internalId() == kTopLevel ? flags | Qt::ItemIsEditable
                                        : flags | Qt::ItemNeverHasChildren;
}
