#include "main_window/Form1.h"

namespace nerika {

// Click of "属性変更！": the change run over the selected entries or the whole tree.
void Form1::Command1_Click()
{
}

} // namespace nerika
