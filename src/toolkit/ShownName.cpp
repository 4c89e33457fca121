#include "toolkit/ShownName.h"

#include "platform/TerminalText.h"
#include "toolkit/NativeString.h"

namespace nerika {

QString shownName(std::string_view native)
{
    // Control characters and bytes that are not UTF-8 would show cut short
    // or as boxes: they are shown escaped, as the command line shows them.
    return fromNative(TerminalText::escaped(native));
}

} // namespace nerika
