#include "screen_edit/value_label_accessible.h"

#include "synth/cc_param.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>

#include <utility>

namespace {

const QString kNoValue = QStringLiteral("no value yet");

// A child of the label, so the factory knows the label and the label's row goes with it.
class ValueLabelLink : public QObject {
public:
    ValueLabelLink(QLabel& label, const CcParam& param_, std::function<void(int32_t)> edit_)
        : QObject(&label), param(param_), edit(std::move(edit_)) {}

    const CcParam& param;
    const std::function<void(int32_t)> edit;
};

class ValueLabelInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ValueLabelInterface(QLabel& label, ValueLabelLink& link_)
        : QAccessibleWidget(&label, QAccessible::Slider), link(&link_) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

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
    if (made != nullptr && made->valueInterface() == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
