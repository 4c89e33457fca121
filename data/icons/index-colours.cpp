// Turns a PNG into one of 256 colours (the window's own 32 x 32 icon is one).
// render-icons.sh builds and runs it:
//   g++ -std=c++20 -fPIC index-colours.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/index-colours
//   QT_QPA_PLATFORM=offscreen /tmp/index-colours in.png out.png
#include <QGuiApplication>
#include <QImage>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull())
        return 1;
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8,
                                                 Qt::ThresholdAlphaDither | Qt::ThresholdDither | Qt::AvoidDither);
    return indexed.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
