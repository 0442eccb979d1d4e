#pragma once
// A window on two instruments' four loopback devices, with helpers to remember devices
// in the settings file, read back what it holds and click rows.
#include "window_fixture.h"

#include <QCoreApplication>
#include <QListWidget>

#include <string>
#include <vector>

class PortListsTest : public WindowTest {
protected:
    PortListsTest() {
        midi.AddInputDevice("DW In");   // row 0 of both input lists
        midi.AddInputDevice("BCR In");  // row 1
        midi.AddOutputDevice("DW Out"); // row 0 of both output lists
        midi.AddOutputDevice("BCR Out");
    }

    void Remember(const std::string& in, const std::string& out, const std::string& ctrlIn,
                  const std::string& ctrlOut) {
        folder.Write(IniName(), QByteArray::fromStdString(Devices(in, out, ctrlIn, ctrlOut)));
    }
    std::string Devices() const {
        // The device section alone, without what follows it.
        const std::string text = folder.Text(IniName());
        const std::size_t end = text.find("\n\n");
        return end == std::string::npos ? text : text.substr(0, end + 1);
    }
    static std::string Devices(const std::string& in, const std::string& out,
                               const std::string& ctrlIn, const std::string& ctrlOut) {
        return "[MidiDevices]\nInput=" + in + "\nOutput=" + out + "\nCtrlInput=" + ctrlIn +
               "\nCtrlOutput=" + ctrlOut + "\n";
    }
    static std::string Selected(const QListWidget* list) {
        return list->currentItem() != nullptr ? list->currentItem()->text().toStdString() : "";
    }
    using Rows = std::vector<std::string>;
    // The texts of a list's rows, as shown.
    static Rows Texts(const QListWidget* list) {
        Rows rows;
        for (int row = 0; row < list->count(); ++row)
            rows.push_back(list->item(row)->text().toStdString());
        return rows;
    }
    void Click(QListWidget* list, int row) {
        list->setCurrentRow(row);
        if (list == window->lbMidiIn)
            window->lbMidiInClick();
        else if (list == window->lbMidiOut)
            window->lbMidiOutClick();
        else if (list == window->lbCtrlIn)
            window->lbCtrlInClick();
        else
            window->lbCtrlOutClick();
    }
    // Lets the window hear what the services told it so far.
    static void HandleNotices() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};
