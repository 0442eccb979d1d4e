/*
 * Filters the face's events and turns a left press and a release, both inside one control's
 * rectangle, into a call of onClick. The press is consumed and remembered. The next left release
 * is consumed wherever it lands, but calls onClick only if it is over the key.
 */
#include "widgets/face_key_click.h"

#include "widgets/controller_face.h"

#include <QMouseEvent>

#include <utility>

TFaceKeyClick::TFaceKeyClick(TControllerFace& face_, int row_, int column_,
                             std::function<void()> onClick_)
    : QObject(&face_), face(face_), row(row_), column(column_), onClick(std::move(onClick_)) {
    face.installEventFilter(this);
}

bool TFaceKeyClick::Over(QEvent* event) const {
    // The cast holds because Over is called only for press and release events.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton &&
           face.ControlRect(row, column).contains(mouse->position().toPoint());
}

bool TFaceKeyClick::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && Over(event)) {
        pressed = true;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && pressed &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        pressed = false;
        if (Over(event))
            onClick();
        return true;
    }
    // Any other event goes on to the face.
    return QObject::eventFilter(watched, event);
}
