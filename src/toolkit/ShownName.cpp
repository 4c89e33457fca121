#include "toolkit/ShownName.h"

#include "toolkit/NativeString.h"

namespace nerika {

QString shownName(const std::string& native)
{
    return fromNative(native);
}

} // namespace nerika
