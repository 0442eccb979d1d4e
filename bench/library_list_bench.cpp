// The "Lib" page with a big library, through the real window on loopback ports: 10,000
// patches in 200 bank files of 50. Each figure is the median of five runs, next to a
// baseline measured in the same run:
//   start-up: from the window's construction to its list filled, and the longest the
//     event loop was held meanwhile (the window's construction counts whole, and so does
//     its construction with an empty library, for comparison). Baseline: the same 10,000
//     patches one file each, listed as a flat list that reads every file at once, as the
//     page did before banks and its index.
//   a folder change (a backup's file written again): only that file read, against every
//     file read again as before the index.
//   a key in the filter field: from the key to the list narrowed and painted, for every
//     key of "bank 12 3" and back. Baseline: the flat list of 10,000 hiding rows one by one.
#include "app/tf_midi.h"
#include "bench/bench_window.h"
#include "library/library_index.h"
#include "library/library_list.h"
#include "library/patch_library.h"
#include "library/patch_names.h"
#include "platform/loopback/loopback_midi_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kFiles = 200;
constexpr int kPerFile = 50;
constexpr int kRuns = 5;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Dw6000Dump Patch(int n) {
    PatchBytes patch{};
    for (int i = 0; i < kPatchByteCount; ++i)
        patch[std::size_t(i)] = uint8_t((n * 7 + i * 13 + n / 128) & 0x7F);
    return MakeDump(patch);
}

void Write(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

QString Numbered(int n) {
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The library as banks: "Bank 001" ... "Bank 200", 50 programs each.
void PutBanks(const QString& folder) {
    QDir().mkpath(folder);
    for (int f = 0; f < kFiles; ++f) {
        SyxBank bank;
        for (int p = 0; p < kPerFile; ++p)
            bank.programs.push_back({p, Patch(f * kPerFile + p)});
        Write(folder + "/Bank " + Numbered(f + 1) + ".syx", WriteSyxBank(bank));
    }
}

// The same patches one file each, "Bank 001 11" ... as backups used to file them.
void PutSingles(const QString& folder) {
    QDir().mkpath(folder);
    for (int f = 0; f < kFiles; ++f)
        for (int p = 0; p < kPerFile; ++p) {
            const Dw6000Dump dump = Patch(f * kPerFile + p);
            Write(folder + "/Bank " + Numbered(f + 1) + " " +
                      QString::fromStdString(ProgramNumber(p)) + ".syx",
                  {dump.begin(), dump.end()});
        }
}

// The flat list as the page filled it before: every file read, every row an item.
void FillFlatList(const QString& folder, QListWidget& list) {
    std::vector<std::string> names;
    for (const QString& file : QDir(folder).entryList(QDir::Files))
        if (auto name = PatchNameOfFile(file.toStdString()))
            names.push_back(*name);
    std::sort(names.begin(), names.end(), ListedBefore);
    std::vector<std::optional<PatchBytes>> patches;
    for (const std::string& name : names) {
        QFile file(folder + "/" + QString::fromStdString(PatchFileName(name)));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const SyxContents contents = ReadSyxDumps(std::span(
            reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
        patches.push_back(contents.dumps.empty()
                              ? std::nullopt
                              : std::optional(PatchOfDump(contents.dumps.front())));
    }
    const auto same = SameSounds(patches);
    list.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        QString text = QString::fromStdString(names[i]);
        if (same[i])
            text += QStringLiteral("  — same sound as ") + QString::fromStdString(names[*same[i]]);
        auto* item = new QListWidgetItem(text, &list);
        item->setData(Qt::UserRole, QString::fromStdString(names[i]));
    }
}

// Lets every queued event and paint happen.
void Drain() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

const QStringList kKeys = {"b",       "ba",      "ban",      "bank",      "bank ",
                           "bank 1",  "bank 12", "bank 12 ", "bank 12 3", "bank 12 ",
                           "bank 12", "bank 1",  "bank",     "b",         ""};
} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    UseRunFolder(folder.path());
    QApplication app(argc, argv);
    const QString library = TPatchLibrary::Folder();
    const QString singles = folder.path() + "/singles";
    PutBanks(library);
    PutSingles(singles);
    // Long written, as a library is: a file only just written is read again while its
    // time may not yet show a change.
    for (const auto& file :
         std::filesystem::directory_iterator(QFile::encodeName(library).toStdString()))
        std::filesystem::last_write_time(
            file.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    LoopbackMidiServices services;
    AddLoopbackDevices(services);
    if (!ChooseLoopbackDevices(folder.path()))
        return 1;
    CountingDialogs dialogs;

    // A timer due every millisecond: the longest wait between two of its ticks is the
    // longest the event loop was kept from turning.
    Clock::time_point lastTick = Clock::now();
    Clock::duration longestGap{};
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start(1);

    std::vector<double> filled, built, held, builtEmpty, flat, flatKeys, treeKeys, treeKeyMax;
    std::vector<double> changeCached, changeUncached;
    for (int run = 0; run < kRuns; ++run) {
        {
            const QString empty = folder.path() + "/data-empty";
            qputenv("XDG_DATA_HOME", empty.toUtf8());
            const Clock::time_point began = Clock::now();
            TfMidi window(TfMidiServices{dialogs, services, folder.path(), folder.path()});
            builtEmpty.push_back(Ms(Clock::now() - began));
            qputenv("XDG_DATA_HOME", (folder.path() + "/data").toUtf8());
        }
        const Clock::time_point began = Clock::now();
        auto window = std::make_unique<TfMidi>(
            TfMidiServices{dialogs, services, folder.path(), folder.path()});
        const Clock::time_point constructed = Clock::now();
        built.push_back(Ms(constructed - began));
        window->show();
        lastTick = Clock::now();
        longestGap = {};
        QAbstractItemModel* model = window->lbLib->model();
        while (model->rowCount() < kFiles)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        Drain();
        filled.push_back(Ms(Clock::now() - began));
        held.push_back(std::max(Ms(longestGap), Ms(constructed - began)));

        // The "Lib" page in front, so that what the filter leaves is painted.
        window->findChild<QTabWidget*>()->setCurrentWidget(window->tsPatches);
        Drain();
        double longest = 0;
        for (const QString& keys : kKeys) {
            const Clock::time_point pressed = Clock::now();
            window->PatchLibrary->eFilter->setText(keys);
            Drain();
            const double ms = Ms(Clock::now() - pressed);
            treeKeys.push_back(ms);
            longest = std::max(longest, ms);
        }
        treeKeyMax.push_back(longest);
        window.reset();

        QListWidget list;
        list.resize(193, 388);
        list.show();
        const Clock::time_point flatBegan = Clock::now();
        FillFlatList(singles, list);
        Drain();
        flat.push_back(Ms(Clock::now() - flatBegan));
        for (const QString& keys : kKeys) {
            const Clock::time_point pressed = Clock::now();
            const std::string filter = keys.toStdString();
            for (int row = 0; row < list.count(); ++row)
                list.setRowHidden(
                    row, !MatchesFilter(list.item(row)->data(Qt::UserRole).toString().toStdString(),
                                        filter));
            Drain();
            flatKeys.push_back(Ms(Clock::now() - pressed));
        }

        // A backup's file written again with one program more, as each program arrives.
        LibraryIndex index(QFile::encodeName(library).toStdString());
        index.List();
        while (!index.ReadFor(std::chrono::hours(1)))
            ;
        SyxBank grown;
        for (int p = 0; p <= kPerFile + run; ++p)
            grown.programs.push_back({p, Patch(p)});
        Write(library + "/Bank 001.syx", WriteSyxBank(grown));
        Clock::time_point changed = Clock::now();
        index.List();
        while (!index.ReadFor(std::chrono::hours(1)))
            ;
        changeCached.push_back(Ms(Clock::now() - changed));
        changed = Clock::now();
        LibraryIndex fresh(QFile::encodeName(library).toStdString());
        fresh.List();
        while (!fresh.ReadFor(std::chrono::hours(1)))
            ;
        changeUncached.push_back(Ms(Clock::now() - changed));
    }

    std::printf("library of %d patches in %d files; medians of %d runs\n", kFiles * kPerFile,
                kFiles, kRuns);
    std::printf("start-up, window built to list filled: %7.1f ms (window built: %.1f ms; with an "
                "empty library: %.1f ms)\n",
                Median(filled), Median(built), Median(builtEmpty));
    std::printf("  longest event-loop hold, construction included: %.1f ms\n", Median(held));
    std::printf("  baseline, flat list reading %d files: %.1f ms (%.1f x)\n", kFiles * kPerFile,
                Median(flat), Median(flat) / Median(filled));
    std::printf("folder change, one file written again: %.2f ms; every file read again: %.2f ms "
                "(%.0f x)\n",
                Median(changeCached), Median(changeUncached),
                Median(changeUncached) / Median(changeCached));
    std::printf("filter key to list narrowed and painted: median %.1f ms, slowest key %.1f ms; "
                "baseline flat list: median %.1f ms (%.1f x)\n",
                Median(treeKeys), Median(treeKeyMax), Median(flatKeys),
                Median(flatKeys) / Median(treeKeys));
    return 0;
}
