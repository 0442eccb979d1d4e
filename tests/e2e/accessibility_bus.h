#pragma once
// A D-Bus session of the test's own and the accessibility bus the platform starts on it
// (at-spi2-core). A program run with Environment() publishes its widgets there, and the
// test reads them as a screen reader does, through AT-SPI. The session is stopped by the
// destructor, which ends the accessibility bus with it.
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <map>

class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Empty when the session did not start.
    const QString& Address() const { return address; }
    // The variables that make a program use this session and publish its widgets on it.
    QProcessEnvironment Environment() const;
    // What a screen reader reads of each combo box of the application named app: the
    // name of its selected item, by the combo box's name. Empty while the application
    // has not published itself.
    std::map<QString, QString> ComboBoxes(const QString& app) const;
    // Moves the keyboard's focus to the object of that name in app's tree, as a screen
    // reader does; false when there is none or it refuses.
    bool Focus(const QString& app, const QString& name) const;

private:
    // The accessibility bus, as the session tells where it is.
    QDBusConnection Bus() const;

    QProcess session;
    QString address;
};
