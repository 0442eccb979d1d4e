#pragma once
// A window on two instruments' four loopback devices, with helpers to read back the
// devices the settings file remembers and to click rows.
#include "window_fixture.h"

#include "support/wait.h"

#include <QListWidget>

#include <string>
#include <vector>

class PortListsTest : public FourDevicesTest {
protected:
    // The devices the settings file remembers, as DevicesIni writes them.
    std::string Devices() const {
        // The device section alone, without what follows it.
        const std::string text = folder.Text(IniName());
        const std::size_t end = text.find("\n\n");
        return end == std::string::npos ? text : text.substr(0, end + 1);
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
};
