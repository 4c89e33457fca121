#pragma once

class QPushButton;

namespace nerika {

// Narrows the letters of a button's caption (the same face and size, drawn
// condensed) as far as it takes for the whole caption to fit the room the
// button's style gives it. The sizes were laid out for a narrower face than
// many that are installed; a caption that fits already is left alone.
void fitCaption(QPushButton* button);

} // namespace nerika
