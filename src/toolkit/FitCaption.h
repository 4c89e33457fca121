#pragma once

class QPushButton;

namespace nerika {
class WrapCheckBox;
}

namespace nerika {

// Narrows the letters of a button's caption (the same face and size, drawn
// condensed) as far as it takes for the whole caption to fit the room the
// button's style gives it. The sizes were laid out for a narrower face than
// many that are installed; a caption that fits already is left alone.
void fitCaption(QPushButton* button);

// The same for a check box whose caption wraps: narrowed as far as it takes
// for every line of the caption to stand inside the box.
void fitCaption(WrapCheckBox* box);

} // namespace nerika
