/*
 * Checks the two icon pictures that QVIcons decodes from compiled-in Base64 text, with no GUI
 * needed. It tests their size, transparency, disc colour and outline. It checks that the compiled
 * texts equal the Base64 of the PNG files under QUORVEL_ASSETS, and that separate calls do not
 * share pixels. It also checks that broken text yields a null image and exactly one console line,
 * read through ConsoleCapture.
 */
#include "shell/QVIcons.h"

#include "support/ConsoleCapture.h"

#include <QTest>

using Quorvel::QVIcons;
using Quorvel::Testing::ConsoleCapture;

class QVIconsTest : public QObject
{
    Q_OBJECT
private slots:
    void picturesAre128SquareWithAlpha_data();
    void picturesAre128SquareWithAlpha();
    void compiledTextsMatchTheAssets_data();
    void compiledTextsMatchTheAssets();
    void eachCallDecodesItsOwnImage();
    void brokenTextGivesNoPicture_data();
    void brokenTextGivesNoPicture();
};

void QVIconsTest::picturesAre128SquareWithAlpha_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QColor>("disc");
    QTest::newRow("idle") << QVIcons::GetDefaulticon() << QColor(0xF2, 0xF2, 0xF2);
    QTest::newRow("running") << QVIcons::GetRunningicon() << QColor(0xFF, 0x00, 0x00);
}

void QVIconsTest::picturesAre128SquareWithAlpha()
{
    QFETCH(QImage, image);
    QFETCH(QColor, disc);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(128, 128));
    QVERIFY(image.hasAlphaChannel());
    // Outside the disc fully transparent; inside, left of the mark, the disc's colour.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(127, 127)), 0);
    // (16, 64) lies inside the disc, left of the mark, so it must be exactly the row's disc
    // colour.
    QCOMPARE(image.pixelColor(16, 64), disc);
    // The thin black outline at the disc's edge.
    const QColor edge = image.pixelColor(1, 64);
    // The outline is checked by bounds rather than an exact colour, so a softened edge pixel still
    // passes; the hex value is shown on failure.
    QVERIFY2(edge.red() < 80 && edge.alpha() > 150, qPrintable(edge.name(QColor::HexArgb)));
}

void QVIconsTest::compiledTextsMatchTheAssets_data()
{
    QTest::addColumn<QByteArray>("compiled");
    QTest::addColumn<QString>("asset");
    QTest::newRow("idle") << QVIcons::DefaultIconText().toByteArray() << QStringLiteral("icon1");
    QTest::newRow("running") << QVIcons::RunningIconText().toByteArray() << QStringLiteral("icon2");
}

// The PNG, its Base64 text and the compiled-in copy must not drift apart when
// the pictures are drawn again.
void QVIconsTest::compiledTextsMatchTheAssets()
{
    QFETCH(QByteArray, compiled);
    QFETCH(QString, asset);
    QFile png(QStringLiteral(QUORVEL_ASSETS "/%1.png").arg(asset));
    QFile text(QStringLiteral(QUORVEL_ASSETS "/%1.txt").arg(asset));
    QVERIFY(png.open(QIODevice::ReadOnly));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = png.readAll();
    // Trimming lets the text file end with a line break without failing the comparison.
    QCOMPARE(text.readAll().trimmed(), pngBytes.toBase64());
    QCOMPARE(compiled, pngBytes.toBase64());
}

void QVIconsTest::eachCallDecodesItsOwnImage()
{
    QImage first = QVIcons::GetDefaulticon();
    const QImage second = QVIcons::GetDefaulticon();
    // Painting over the first image must leave the second one's disc colour unchanged.
    first.fill(Qt::blue);
    QCOMPARE(second.pixelColor(16, 64), QColor(0xF2, 0xF2, 0xF2));
}

void QVIconsTest::brokenTextGivesNoPicture_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("line");
    const QByteArray notBase64 = "Error: The Base64 string is not valid.\n";
    QTest::newRow("character outside the alphabet") << QByteArray("iVBO*w0KGgo=") << notBase64;
    QTest::newRow("padding in the middle") << QByteArray("iV==Rw0KGgo=") << notBase64;
    QTest::newRow("length not a multiple of four") << QByteArray("iVBORw0KGgo") << notBase64;
    // The first four characters of the real icon are valid Base64, so this row gets past decoding
    // and fails only when the bytes are read as an image.
    QTest::newRow("truncated icon") << QVIcons::DefaultIconText().first(4).toByteArray()
                                    << QByteArray("Error loading image: ");
    QTest::newRow("valid Base64, not a picture")
        << QByteArray("aGVsbG8gd29ybGQ=") << QByteArray("Error loading image: ");
}

void QVIconsTest::brokenTextGivesNoPicture()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, line);
    QImage image;
    QByteArray output;
    {
        const ConsoleCapture console;
        // The capture is read while it is still alive, inside this scope.
        image = QVIcons::FromBase64(text);
        output = console.Text();
    }
    QVERIFY(image.isNull());
    QVERIFY2(output.startsWith(line), output.constData());
    // Exactly one line break means the failure is reported once, as a single line.
    QCOMPARE(output.count('\n'), 1);
}

QTEST_GUILESS_MAIN(QVIconsTest)
#include "QVIconsTest.moc"
