#pragma once
// The value labels as assistive technology meets them, each named after its parameter. A
// row of numbers is a slider, whose value, range and value text ("45") are its row's. A
// named row is a combo box, whose items are its names ("Saxophone"), the one it holds
// selected and its value text. A value set through either, or an item pressed, is a screen
// edit, as a turn of the mouse wheel is. While the row has no value yet the slider holds
// none, no item is selected, and both say so.
#include <cstdint>
#include <functional>

struct CcParam;
class QLabel;

// Makes the label the slider of param; edit takes a plain value set by assistive
// technology, on the road of every screen edit.
void MakeValueLabelAccessible(QLabel& label, const CcParam& param,
                              std::function<void(int32_t)> edit);
