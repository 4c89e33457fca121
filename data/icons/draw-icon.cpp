// Draws the program's 32 x 32 icon into nerika-32.png (256 colours).
// Build and run once:  g++ -std=c++20 -fPIC draw-icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw-icon
//                      QT_QPA_PLATFORM=offscreen /tmp/draw-icon nerika-32.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // A sheet of paper with a folded corner.
    QPainterPath sheet;
    sheet.moveTo(6, 2);
    sheet.lineTo(20, 2);
    sheet.lineTo(27, 9);
    sheet.lineTo(27, 30);
    sheet.lineTo(6, 30);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(40, 60, 110), 1.2));
    p.setBrush(QColor(250, 250, 245));
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(20, 2);
    fold.lineTo(20, 9);
    fold.lineTo(27, 9);
    p.setBrush(QColor(200, 205, 220));
    p.drawPath(fold);

    // Four attribute marks, one per bit: read-only, hidden, archive, system.
    const QColor marks[] = {QColor(210, 50, 40), QColor(120, 120, 130), QColor(40, 140, 70), QColor(40, 90, 200)};
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(marks[i]);
        p.drawRoundedRect(QRectF(9, 11.5 + i * 4.5, 4, 3.2), 0.8, 0.8);
        p.setBrush(QColor(150, 160, 180));
        p.drawRect(QRectF(15, 12.5 + i * 4.5, 8, 1.2));
    }

    // A tick across the corner: "changed".
    p.setPen(QPen(QColor(240, 150, 20), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(14, 24);
    tick.lineTo(19, 28.5);
    tick.lineTo(30, 16);
    p.drawPath(tick);
    p.end();

    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdAlphaDither | Qt::ThresholdDither | Qt::AvoidDither);
    return indexed.save(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("nerika-32.png")) ? 0 : 1;
}
