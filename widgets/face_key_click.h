#pragma once
// A key drawn on the controller's picture that acts when clicked, as its caption does: the
// left button pressed and released over the key. Other clicks on the picture go on.
#include <QObject>

#include <functional>

class TControllerFace;

class TFaceKeyClick : public QObject {
public:
    TFaceKeyClick(TControllerFace& face, int row, int column, std::function<void()> onClick);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Over(QEvent* event) const;

    TControllerFace& face;
    const int row;
    const int column;
    std::function<void()> onClick;
    bool pressed = false; // the press was over the key
};
