#pragma once

#include <QString>

namespace nerika {

// A caption marks its access key with "&" before the letter, as Qt's
// buttons take it ("属性変更！(&C)" is pressed by Alt+C); "&&" is one "&".

// `caption` as it is drawn: without the marks.
QString shownCaption(const QString& caption);

// Where the access key's letter stands in shownCaption(caption), or -1.
int accessKeyIndex(const QString& caption);

} // namespace nerika
