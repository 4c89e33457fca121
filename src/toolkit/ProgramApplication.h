#pragma once

namespace nerika {

// Sets up the running QApplication as the program: its name, its icon on
// every window, the end of the program with its last window, and the
// toolkit's own texts in Japanese (loadToolkitJapanese). It sets no
// application display name: on X11 Qt would append that name to the title of
// every window whose title differs from it ("バージョン情報 — ネリカ"), and
// each window's caption is its whole title.
void setUpProgramApplication();

// Installs Qt's Japanese translations (qtbase_ja) into the application,
// whatever the locale; false when they are not installed (the toolkit's texts
// then stay English).
bool loadToolkitJapanese();

} // namespace nerika
