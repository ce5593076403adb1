// Draws the two tray pictures and writes them, with their Base64 texts, into
// the folder given on the command line (normally Assets/):
//   icon1.png / icon1.txt  idle: near-white disc, thin black outline, "QV" in dark grey
//   icon2.png / icon2.txt  running: red disc, thin black outline, black play triangle
// Run: QT_QPA_PLATFORM=offscreen build/quorvel_icon_generator Assets
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <iostream>

namespace {

constexpr int Size = 128;
constexpr qreal Outline = 2.0;

QImage BlankDisc(const QColor& fill)
{
    QImage image(Size, Size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, Outline));
    painter.setBrush(fill);
    const qreal inset = Outline / 2;
    painter.drawEllipse(QRectF(inset, inset, Size - Outline, Size - Outline));
    return image;
}

QImage IdleIcon()
{
    QImage image = BlankDisc(QColor(0xF2, 0xF2, 0xF2));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QFontDatabase::families().contains(QStringLiteral("Inter")) ? QStringLiteral("Inter")
                                                                           : QStringLiteral("Sans Serif"));
    font.setPixelSize(54);
    font.setWeight(QFont::Black);
    // A path rather than drawText, so the glyphs are filled exactly like the disc.
    QPainterPath mark;
    mark.addText(0, 0, font, QStringLiteral("QV"));
    const QRectF bounds = mark.boundingRect();
    mark.translate(QPointF(Size / 2.0, Size / 2.0) - bounds.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x33, 0x33, 0x33));
    painter.drawPath(mark);
    return image;
}

QImage RunningIcon()
{
    QImage image = BlankDisc(QColor(0xFF, 0x00, 0x00));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The triangle's centre of mass sits on the disc's centre.
    const QPolygonF play { QPointF(46, 34), QPointF(46, 94), QPointF(98, 64) };
    painter.translate(Size / 2.0 - (46 + 46 + 98) / 3.0, 0);
    painter.drawPolygon(play);
    return image;
}

bool Write(const QDir& folder, const QString& name, const QImage& image)
{
    const QString png = folder.filePath(name + QStringLiteral(".png"));
    if (!image.save(png, "PNG")) {
        std::cerr << "Cannot write " << png.toStdString() << std::endl;
        return false;
    }
    QFile pngFile(png);
    QFile text(folder.filePath(name + QStringLiteral(".txt")));
    if (!pngFile.open(QIODevice::ReadOnly) || !text.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::cerr << "Cannot write " << text.fileName().toStdString() << std::endl;
        return false;
    }
    text.write(pngFile.readAll().toBase64());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: quorvel_icon_generator <folder>" << std::endl;
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    return Write(folder, QStringLiteral("icon1"), IdleIcon())
            && Write(folder, QStringLiteral("icon2"), RunningIcon())
        ? 0
        : 1;
}
