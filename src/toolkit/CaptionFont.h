#pragma once

#include <QFont>
#include <QString>

namespace nerika {

// The face every caption asks for.
QString captionFamily();

// Maps captionFamily() to the Japanese face installed on this machine (once
// per process; a machine that has the face itself keeps it). Returns the
// family that captions resolve to, or "" when no Japanese face was found.
QString installCaptionFontSubstitution();

// captionFamily() at the given size, bold or not.
QFont captionFont(qreal pointSize = 9.0, bool bold = false);

} // namespace nerika
