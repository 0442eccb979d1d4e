#include "screen_edit/value_label_accessible.h"

#include "synth/cc_param.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>

#include <utility>
#include <vector>

namespace {

const QString kNoValue = QStringLiteral("no value yet");

// A child of the label, so the factory knows the label and the label's row goes with it.
// It keeps the items of a named row's combo box, which have no object of their own, and
// takes them away with the label.
class ValueLabelLink : public QObject {
public:
    ValueLabelLink(QLabel& label, const CcParam& param_, std::function<void(int32_t)> edit_)
        : QObject(&label), param(param_), edit(std::move(edit_)) {}
    ~ValueLabelLink() override {
        for (const QAccessible::Id item : items)
            if (item != 0)
                QAccessible::deleteAccessibleInterface(item);
    }

    QLabel& Label() const { return *static_cast<QLabel*>(parent()); }
    // The item naming plain value k, made on the first call.
    QAccessibleInterface* Item(int plain);

    const CcParam& param;
    const std::function<void(int32_t)> edit;

private:
    std::vector<QAccessible::Id> items;
};

// One name of a named row, an item of its combo box: selected while the row holds it, and
// chosen by its press action.
class ValueNameItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ValueNameItem(ValueLabelLink& link_, int plain_) : link(&link_), plain(plain_) {}

    bool isValid() const override { return link; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Combo() ? Combo()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return Combo(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return link && kind == QAccessible::Name ? link->param.ValueText(plain) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // A closed combo box shows only the name it holds, where the label is.
    QRect rect() const override { return Selected() && Combo() ? Combo()->rect() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = Selected();
        state.invisible = !Selected();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (link && name == pressAction())
            link->edit(plain);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool Selected() const {
        return link && link->param.HasValue() && link->param.PlainValue() == plain;
    }
    QAccessibleInterface* Combo() const {
        return link ? QAccessible::queryAccessibleInterface(&link->Label()) : nullptr;
    }

    QPointer<ValueLabelLink> link;
    const int plain;
};

QAccessibleInterface* ValueLabelLink::Item(int plain) {
    if (items.empty())
        items.resize(static_cast<std::size_t>(param.valueNames.size()));
    QAccessible::Id& id = items[static_cast<std::size_t>(plain)];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new ValueNameItem(*this, plain));
    return QAccessible::accessibleInterface(id);
}

// A row of numbers is a slider; a named row is a combo box of its names, so that what is
// read is the name, not its number.
class ValueLabelInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ValueLabelInterface(QLabel& label, ValueLabelLink& link_)
        : QAccessibleWidget(&label, link_.param.valueNames.isEmpty() ? QAccessible::Slider
                                                                     : QAccessible::ComboBox),
          link(&link_) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && role() == QAccessible::Slider)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return Named() ? int(link->param.valueNames.size()) : 0; }
    QAccessibleInterface* child(int index) const override {
        return Named() && index >= 0 && index < childCount() ? link->Item(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* item) const override {
        for (int index = 0; index < childCount(); ++index)
            if (child(index) == item)
                return index;
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // A bridge that has no value text, AT-SPI's, sends a missing value as 0: the
    // description says there is none too.
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Value:
            return HasValue() ? link->param.ValueText(link->param.PlainValue()) : kNoValue;
        case QAccessible::Description:
            return HasValue() ? QAccessibleWidget::text(kind)
                              : kNoValue + QStringLiteral("; ") + QAccessibleWidget::text(kind);
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QVariant currentValue() const override {
        return HasValue() ? QVariant(link->param.PlainValue()) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override {
        bool number = false;
        const int plain = value.toInt(&number);
        if (link && number)
            link->edit(plain);
    }
    QVariant maximumValue() const override {
        return link ? QVariant(link->param.maxValue) : QVariant();
    }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    bool HasValue() const { return link && link->param.HasValue(); }
    bool Named() const { return link && !link->param.valueNames.isEmpty(); }

    // Gone with the label's children, which go before the label's own interface.
    QPointer<ValueLabelLink> link;
};

QAccessibleInterface* ValueLabelFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QLabel"))
        return nullptr;
    for (QObject* child : object->children())
        if (auto* link = dynamic_cast<ValueLabelLink*>(child))
            return new ValueLabelInterface(*static_cast<QLabel*>(object), *link);
    return nullptr;
}

} // namespace

void MakeValueLabelAccessible(QLabel& label, const CcParam& param,
                              std::function<void(int32_t)> edit) {
    QAccessible::installFactory(ValueLabelFactory);
    new ValueLabelLink(label, param, std::move(edit));
    // Qt keeps the first interface made for an object, and a label's own events made one
    // long before: dropped, the next one asked for comes from the factory.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&label);
    if (made != nullptr && made->role() == QAccessible::StaticText)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
