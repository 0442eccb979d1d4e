// The settings file holding any bytes, and the program writing its keys into it: each
// write changes the one value it writes and no other, whatever was in the file and
// whatever the earlier writes made of it. Links Qt Core, which the settings file reads
// and writes with.
#include "fuzz/fuzz_check.h"
#include "platform/shell/ini_file.h"

#include <QDir>
#include <QFile>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    QString section, key, value;
};

// A name the program can ask for: one that survives the trip through QString.
bool Askable(const char* name, QString& out) {
    out = QString::fromUtf8(name);
    return out.toUtf8() == QByteArray(name);
}

// The section and key names the parser finds in the bytes, with the options the
// settings file uses.
std::vector<Entry> Entries(const char* data, std::size_t size) {
    CSimpleIniA ini(true, false, false);
    std::vector<Entry> entries;
    if (ini.LoadData(data, size) < 0)
        return entries;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& section : sections) {
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        for (const auto& key : keys) {
            Entry entry;
            if (Askable(section.pItem, entry.section) && Askable(key.pItem, entry.key))
                entries.push_back(entry);
        }
    }
    return entries;
}

bool Same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const Entry kWrites[] = {
    {"MidiDevices", "Input", "Fuzz Port 1"},
    {"Donate", "Button", "0"},
};

QByteArray FileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const QString kPath =
        QDir::temp().filePath(QStringLiteral("quorvin-fuzz-%1.INI").arg(getpid()));
    {
        QFile file(kPath);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    IniFile ini(kPath);
    const QString missing = QStringLiteral("\x01missing");
    // The names to watch: those in the file as it was, and those in it after each write.
    std::vector<Entry> names = Entries(reinterpret_cast<const char*>(data), size);
    for (const Entry& write : kWrites) {
        std::vector<QString> before;
        for (const Entry& name : names)
            before.push_back(ini.ReadString(name.section, name.key, missing));
        ini.WriteString(write.section, write.key, write.value);
        FUZZ_CHECK(ini.ReadString(write.section, write.key, missing) == write.value);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!Same(names[i].section, write.section) || !Same(names[i].key, write.key))
                FUZZ_CHECK(ini.ReadString(names[i].section, names[i].key, missing) == before[i]);
        const QByteArray written = FileContent(kPath);
        for (const Entry& name : Entries(written.constData(), std::size_t(written.size())))
            names.push_back(name);
    }
    return 0;
}
