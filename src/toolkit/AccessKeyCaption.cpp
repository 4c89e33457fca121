/*
 * Reads the "&" marks of a caption in two passes that must agree: one builds the drawn text, the
 * other finds the access key's place in it.
 */
#include "toolkit/AccessKeyCaption.h"

namespace nerika {

QString shownCaption(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An "&" at the very end marks nothing and is drawn.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown.append(caption[i]);
    }
    return shown;
}

int accessKeyIndex(const QString& caption)
{
    int shownIndex = 0;
    for (qsizetype i = 0; i < caption.size(); ++i, ++shownIndex) {
        if (caption[i] != QLatin1Char('&') || i + 1 >= caption.size())
            continue;
        // In "A(&B)" the mark at index 2 takes no drawn place, so 2 is returned, where "B" stands
        // in "A(B)".
        ++i;
        if (caption[i] != QLatin1Char('&'))
            return shownIndex;
    }
    return -1;
}

} // namespace nerika
