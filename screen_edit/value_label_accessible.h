#pragma once
// The value labels as assistive technology meets them: each a slider named after its
// parameter, whose value, range and value text ("Saxophone", "45") are its row's. A value
// set through it is a screen edit, as a turn of the mouse wheel is. While the row has no
// value yet the slider holds none and says so.
#include <cstdint>
#include <functional>

struct CcParam;
class QLabel;

// Makes the label the slider of param; edit takes a plain value set by assistive
// technology, on the road of every screen edit.
void MakeValueLabelAccessible(QLabel& label, const CcParam& param,
                              std::function<void(int32_t)> edit);
