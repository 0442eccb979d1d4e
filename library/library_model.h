#pragma once
// The rows of the "Lib" page: each file of the library one entry, a bank opening to its
// programs, named by program number; entries in natural order, the same sounds marked
// and a filter applied. Filled from the library's index whole, so a view asks it only
// for the rows it shows.
#include "library/library_index.h"

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

// One row: an entry of the library, or a program of a bank (program 0-63).
struct LibraryRef {
    QString entry;
    int program = -1; // the entry itself
    bool operator==(const LibraryRef&) const = default;
};

class TLibraryModel : public QAbstractItemModel {
public:
    // A row's name is edited only as a new name for its entry: rename is told.
    explicit TLibraryModel(QObject* parent,
                           std::function<void(const QString& from, const QString& to)> rename);

    void Fill(const std::map<std::string, LibraryEntry>& entries);
    // Words every name shown holds; a bank whose own name passes shows all its programs.
    void SetFilter(const std::string& filter);
    // Banks shown only for programs of theirs that pass the filter.
    QModelIndexList OpenedByFilter() const;

    LibraryRef RefOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const LibraryRef& ref) const;
    // The entry a row shows or belongs to; none for an invalid index.
    const LibraryEntry* EntryOf(const QModelIndex& index) const;
    // Every entry's name, in listing order.
    QStringList EntryNames() const;
    // Every patch the list shows, in its order: the patches and the programs of the banks,
    // opened or not, that pass the filter; banks themselves are no patches.
    std::vector<LibraryRef> ShownPatches() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        QString label;     // the entry's name, or the program's number
        QString name;      // the entry's name, or "<bank> <number>"
        QString text;      // the label and its mark
        std::string match; // name, lower case, for the filter
    };
    struct Entry {
        LibraryEntry entry;
        Row row;
        std::vector<Row> programs; // a bank's, as in entry.programs
    };
    struct Shown {
        int entry;
        std::vector<int> programs;
        bool opened; // by the filter alone
    };

    void ApplyFilter();

    std::function<void(const QString&, const QString&)> rename;
    std::vector<Entry> entries; // in listing order
    std::string filter;
    std::vector<Shown> shown;
    std::vector<int> shownRow; // per entry, its row, or -1
};
