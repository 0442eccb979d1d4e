/*
 * Starts a D-Bus session daemon of its own, asks that session's org.a11y.Bus where the
 * accessibility bus is, and reads an application's widgets over AT-SPI as a screen reader does.
 * Each helper makes one blocking call and turns a failed call into an empty or zero answer. Walk
 * goes depth first from the registry's root through the named application's tree, and ComboBoxes
 * and Focus visit nodes through it; each query connects through Bus() again.
 */
#include "e2e/accessibility_bus.h"

#include "support/e2e_harness.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <functional>
#include <utility>
#include <vector>

namespace {

// AT-SPI's numbers: a combo box's role, and the bit of the selected state.
constexpr uint kComboBoxRole = 11;
constexpr uint kSelectedState = 23;

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

using Node = std::pair<QString, QString>; // a bus name, an object path

// Where the answer of one call is read: empty when the call failed.
QList<QVariant> Call(const QDBusConnection& bus, const Node& node, const QString& interface,
                     const QString& method, const QList<QVariant>& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(node.first, node.second, interface, method);
    call.setArguments(args);
    // Waits up to five seconds; an error reply or a timeout gives an empty list, so callers cannot
    // tell a missing object from a failed bus.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QList<QVariant>();
}

std::vector<Node> Children(const QDBusConnection& bus, const Node& node) {
    const QList<QVariant> reply = Call(bus, node, kAccessible, QStringLiteral("GetChildren"));
    std::vector<Node> children;
    if (reply.isEmpty())
        return children;
    // GetChildren answers an array of (bus name, object path) structures, read in the order the
    // application gives them.
    const QDBusArgument list = reply.front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString name;
        QDBusObjectPath path;
        list.beginStructure();
        list >> name >> path;
        list.endStructure();
        children.emplace_back(name, path.path());
    }
    list.endArray();
    return children;
}

QString Name(const QDBusConnection& bus, const Node& node) {
    // Name is the Accessible interface's Name property, read through Properties.Get, whose answer
    // comes wrapped in a variant.
    const QList<QVariant> reply =
        Call(bus, node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {kAccessible, QStringLiteral("Name")});
    return reply.isEmpty() ? QString() : reply.front().value<QDBusVariant>().variant().toString();
}

uint Role(const QDBusConnection& bus, const Node& node) {
    const QList<QVariant> reply = Call(bus, node, kAccessible, QStringLiteral("GetRole"));
    // A failed call gives 0, which never equals kComboBoxRole.
    return reply.isEmpty() ? 0 : reply.front().toUInt();
}

bool Selected(const QDBusConnection& bus, const Node& node) {
    const QList<QVariant> reply = Call(bus, node, kAccessible, QStringLiteral("GetState"));
    if (reply.isEmpty())
        return false;
    // GetState answers an array of 32-bit words; only the first holds the selected bit, and the
    // rest are read only to reach the array's end.
    const QDBusArgument words = reply.front().value<QDBusArgument>();
    uint first = 0;
    words.beginArray();
    if (!words.atEnd())
        words >> first;
    while (!words.atEnd()) {
        uint more = 0;
        words >> more;
    }
    words.endArray();
    // For example, a first word of 0x00800000 has bit 23 set and counts as selected.
    return (first >> kSelectedState) & 1;
}

// Calls visit with each object of the application named app and its children, depth
// first, going below the object while visit says so.
void Walk(const QDBusConnection& bus, const QString& app,
          const std::function<bool(const Node&, const std::vector<Node>&)>& visit) {
    const Node desktop(QStringLiteral("org.a11y.atspi.Registry"),
                       QStringLiteral("/org/a11y/atspi/accessible/root"));
    for (const Node& application : Children(bus, desktop)) {
        // Every application with that name is walked, one after another.
        if (Name(bus, application) != app)
            continue;
        std::vector<Node> next = {application};
        while (!next.empty()) {
            const Node node = next.back();
            next.pop_back();
            const std::vector<Node> children = Children(bus, node);
            // Children go on the stack reversed, so the first child is popped next; when visit
            // says no, the node's children have still been fetched but are not visited.
            if (visit(node, children))
                next.insert(next.end(), children.rbegin(), children.rend());
        }
    }
}

} // namespace

AccessibilityBus::AccessibilityBus() {
    // The daemon prints its address on its standard output, read below.
    session.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!session.waitForStarted(5000))
        return;
    QByteArray line;
    // Reads until a whole line has come, or until ten seconds pass with nothing new; if the daemon
    // never started, address stays empty.
    while (!line.contains('\n') && session.waitForReadyRead(10000))
        line += session.readAllStandardOutput();
    address = QString::fromLatin1(line.trimmed());
}

AccessibilityBus::~AccessibilityBus() {
    // Drops both named connections Bus() opens before the daemon is stopped.
    QDBusConnection::disconnectFromBus(QStringLiteral("test-a11y"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-session"));
    if (session.state() != QProcess::NotRunning)
        StopProcess(session);
}

QProcessEnvironment AccessibilityBus::Environment() const {
    // Starts from an empty environment and sets only these two variables.
    QProcessEnvironment env;
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    // Qt publishes its widgets only where a screen reader asked for them, or when told to.
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return env;
}

QDBusConnection AccessibilityBus::Bus() const {
    // A second call with the same connection name gets back the connection already open under that
    // name.
    const QDBusConnection session =
        QDBusConnection::connectToBus(address, QStringLiteral("test-session"));
    const QList<QVariant> where =
        Call(session, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // When GetAddress fails, an empty address is used, and calls made over that connection then
    // answer empty.
    return QDBusConnection::connectToBus(where.isEmpty() ? QString() : where.front().toString(),
                                         QStringLiteral("test-a11y"));
}

std::map<QString, QString> AccessibilityBus::ComboBoxes(const QString& app) const {
    const QDBusConnection bus = Bus();
    std::map<QString, QString> read;
    Walk(bus, app, [&](const Node& node, const std::vector<Node>& children) {
        // Any other object is searched below; a combo box is not, since its children are its items
        // and are read here.
        if (Role(bus, node) != kComboBoxRole)
            return true;
        // Two boxes with the same name share one entry, and the last selected item found wins.
        QString& selected = read[Name(bus, node)];
        for (const Node& item : children)
            if (Selected(bus, item))
                selected = Name(bus, item);
        return false;
    });
    return read;
}

bool AccessibilityBus::Focus(const QString& app, const QString& name) const {
    const QDBusConnection bus = Bus();
    bool focused = false;
    Walk(bus, app, [&](const Node& node, const std::vector<Node>&) {
        // Once focus is taken, returning false stops all further searching below; an object with
        // another name is searched below.
        if (focused || Name(bus, node) != name)
            return !focused;
        const QList<QVariant> reply = Call(bus, node, QStringLiteral("org.a11y.atspi.Component"),
                                           QStringLiteral("GrabFocus"));
        // A failed call counts as a refusal; the walk then skips this node's children but goes on
        // to any other object with that name.
        focused = !reply.isEmpty() && reply.front().toBool();
        return false;
    });
    return focused;
}
