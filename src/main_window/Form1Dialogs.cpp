#include "main_window/Form1.h"

namespace nerika {

// Click of "･･･": the copy destination chooser.
void Form1::Command3_Click()
{
}

} // namespace nerika
