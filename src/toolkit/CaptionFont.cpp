#include "toolkit/CaptionFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace nerika {

namespace {

// Japanese proportional gothic faces, best first. The first two are the
// Windows face under its English name; the rest are the free faces that
// Linux distributions ship.
const QStringList& japaneseFaces()
{
    static const QStringList faces{
        QStringLiteral("MS PGothic"),
        QStringLiteral("Meiryo UI"),
        QStringLiteral("IPAPGothic"),
        QStringLiteral("IPAGothic"),
        QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("Noto Sans JP"),
        QStringLiteral("VL PGothic"),
        QStringLiteral("TakaoPGothic"),
        QStringLiteral("Source Han Sans JP"),
        QStringLiteral("Droid Sans Fallback"),
    };
    return faces;
}

QString findCaptionFace()
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(captionFamily()))
        return captionFamily();
    for (const QString& face : japaneseFaces()) {
        if (installed.contains(face, Qt::CaseInsensitive))
            return face;
    }
    // Any installed face that can write Japanese.
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    return japanese.isEmpty() ? QString() : japanese.front();
}

} // namespace

QString captionFamily()
{
    return QStringLiteral("ＭＳ Ｐゴシック");
}

QString installCaptionFontSubstitution()
{
    static const QString face = [] {
        const QString found = findCaptionFace();
        if (!found.isEmpty() && found != captionFamily())
            QFont::insertSubstitution(captionFamily(), found);
        return found;
    }();
    return face;
}

QFont captionFont(qreal pointSize, bool bold)
{
    installCaptionFontSubstitution();
    QFont font(captionFamily());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace nerika
