#pragma once

namespace nerika {

// Sets up the running QApplication as the program: its name, its icon on
// every window, and the end of the program with its last window. It sets no
// application display name: on X11 Qt would append that name to the title of
// every window whose title differs from it ("バージョン情報 — ネリカ"), and
// each window's caption is its whole title.
void setUpProgramApplication();

} // namespace nerika
