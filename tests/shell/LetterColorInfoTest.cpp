/*
 * Checks the letter colour table and the hex conversions of LetterColorInfo. AllLetters yields 26
 * rows from A to Z, each with an opaque background and foreground colour. GetColorInfo and the two
 * ...ColorToHex helpers upper-case a character under the current default locale and look it up in
 * that table; with no matching row they give #FFFFFF behind #000000 and keep the upper-cased
 * character as Letter. HexToColor and ToHex convert between text and QColor. Each *_data slot
 * feeds rows to the slot of the same name without the suffix.
 */
#include "shell/LetterColorInfo.h"

#include <QLocale>
#include <QTest>

using Quorvel::LetterColorInfo;

class LetterColorInfoTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after every test function, including after each data row. It puts the
    // default locale back to C because lookupFollowsTheCurrentLocale switches it to Turkish, and
    // every later lookup upper-cases by that default.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void tableRows_data();
    void tableRows();
    void lookup_data();
    void lookup();
    void lookupFollowsTheCurrentLocale();
    void toHexDropsAlpha();
    void hexToColorAccepts_data();
    void hexToColorAccepts();
    void hexToColorRejects_data();
    void hexToColorRejects();
    void allLettersIsAFreshTableEachTime();
};

// The rows pick the first and last positions plus rows whose colours repeat another row's. The
// index column is the position in AllLetters.
void LetterColorInfoTest::tableRows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    QTest::newRow("A first") << 0 << QChar('A') << "#ECF1FD"
                             << "#1A2C4F";
    QTest::newRow("C") << 2 << QChar('C') << "#D4E3FB"
                       << "#0D2B55";
    QTest::newRow("M") << 12 << QChar('M') << "#E4FCDA"
                       << "#1F5100";
    QTest::newRow("S repeats C") << 18 << QChar('S') << "#D4E3FB"
                                 << "#0D2B55";
    QTest::newRow("U has N's text") << 20 << QChar('U') << "#D9ECFB"
                                    << "#0A3C5C";
    QTest::newRow("Z last, P's text") << 25 << QChar('Z') << "#DEF8E0"
                                      << "#0E5528";
}

void LetterColorInfoTest::tableRows()
{
    QFETCH(int, index);
    QFETCH(QChar, letter);
    QFETCH(QString, background);
    QFETCH(QString, foreground);

    const QList<LetterColorInfo> rows = LetterColorInfo::AllLetters();
    // The loop pins every row's letter to its position, so a row found by index is also the row
    // for its letter. For example, index 12 gives u'A' + 12, which is 'M'.
    QCOMPARE(rows.size(), 26);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).Letter, QChar(u'A' + i));
    const LetterColorInfo& row = rows.at(index);
    QCOMPARE(row.Letter, letter);
    // ToHex writes upper-case digits as "#RRGGBB", so the expected strings must be upper case too.
    QCOMPARE(LetterColorInfo::ToHex(row.BackgroundColor), background);
    QCOMPARE(LetterColorInfo::ToHex(row.ForegroundColor), foreground);
    // Both colours must be fully opaque, since ToHex would hide any alpha.
    QCOMPARE(row.BackgroundColor.alpha(), 255);
    QCOMPARE(row.ForegroundColor.alpha(), 255);
}

// Lower-case input reaches its upper-case row. Any character without a row falls back to #FFFFFF
// on #000000, with Letter still upper-cased, as the two accented rows show.
void LetterColorInfoTest::lookup_data()
{
    QTest::addColumn<QChar>("character");
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    QTest::newRow("upper A") << QChar('A') << QChar('A') << "#ECF1FD"
                             << "#1A2C4F";
    QTest::newRow("lower a") << QChar('a') << QChar('A') << "#ECF1FD"
                             << "#1A2C4F";
    QTest::newRow("lower z") << QChar('z') << QChar('Z') << "#DEF8E0"
                             << "#0E5528";
    QTest::newRow("digit") << QChar('7') << QChar('7') << "#FFFFFF"
                           << "#000000";
    // '[' is the code point right after 'Z', which marks the end of the range the table covers.
    QTest::newRow("bracket after Z") << QChar('[') << QChar('[') << "#FFFFFF"
                                     << "#000000";
    QTest::newRow("accented E") << QChar(u'\u00C9') << QChar(u'\u00C9') << "#FFFFFF"
                                << "#000000";
    QTest::newRow("accented e upper-cases") << QChar(u'\u00E9') << QChar(u'\u00C9') << "#FFFFFF"
                                            << "#000000";
    // A null QChar takes the fallback colours and stays null.
    QTest::newRow("null character") << QChar() << QChar() << "#FFFFFF"
                                    << "#000000";
}

void LetterColorInfoTest::lookup()
{
    QFETCH(QChar, character);
    QFETCH(QChar, letter);
    QFETCH(QString, background);
    QFETCH(QString, foreground);

    const LetterColorInfo info = LetterColorInfo::GetColorInfo(character);
    QCOMPARE(info.Letter, letter);
    // The helpers take the raw character rather than the looked-up row, so both paths must agree.
    QCOMPARE(LetterColorInfo::BackgroundColorToHex(character), background);
    QCOMPARE(LetterColorInfo::ForegroundColorToHex(character), foreground);
    QCOMPARE(info.BackgroundColor.alpha(), 255);
    QCOMPARE(info.ForegroundColor.alpha(), 255);
}

void LetterColorInfoTest::lookupFollowsTheCurrentLocale()
{
    // Under the C locale, 'i' upper-cases to 'I' and finds that row.
    QCOMPARE(LetterColorInfo::BackgroundColorToHex(QChar('i')), QStringLiteral("#FBDFD3"));

    // Turkish upper-cases the dotted i to a dotted capital, which has no row.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const LetterColorInfo info = LetterColorInfo::GetColorInfo(QChar('i'));
    QCOMPARE(info.Letter, QChar(u'\u0130'));
    QCOMPARE(LetterColorInfo::BackgroundColorToHex(QChar('i')), QStringLiteral("#FFFFFF"));
    QCOMPARE(LetterColorInfo::ForegroundColorToHex(QChar('i')), QStringLiteral("#000000"));
    // Letters that upper-case the same way in both locales keep their rows.
    QCOMPARE(LetterColorInfo::BackgroundColorToHex(QChar('a')), QStringLiteral("#ECF1FD"));
}

void LetterColorInfoTest::toHexDropsAlpha()
{
    // With eight digits the last pair is alpha: "#12ab3c80" gives an alpha of 0x80.
    const QColor color = LetterColorInfo::HexToColor(QStringLiteral("#12ab3c80"));
    QCOMPARE(color.alpha(), 0x80);
    QCOMPARE(LetterColorInfo::ToHex(color), QStringLiteral("#12AB3C"));
    // Even a fully transparent colour comes out as plain "#000000".
    QCOMPARE(LetterColorInfo::ToHex(QColor(0, 0, 0, 0)), QStringLiteral("#000000"));
}

void LetterColorInfoTest::hexToColorAccepts_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QColor>("color");
    QTest::newRow("six digits") << "#ecf1fd" << QColor(0xec, 0xf1, 0xfd, 0xff);
    QTest::newRow("upper-case digits, no mark") << "ECF1FD" << QColor(0xec, 0xf1, 0xfd, 0xff);
    QTest::newRow("eight digits") << "#01020304" << QColor(1, 2, 3, 4);
    // Three or four digits are each doubled. "#abc" becomes aa bb cc with an alpha of ff, and
    // "abcd" also gives an alpha of dd.
    QTest::newRow("three digits doubled") << "#abc" << QColor(0xaa, 0xbb, 0xcc, 0xff);
    QTest::newRow("four digits doubled") << "abcd" << QColor(0xaa, 0xbb, 0xcc, 0xdd);
    // Any run of leading '#' marks is dropped before the digits are read.
    QTest::newRow("two leading marks") << "##ecf1fd" << QColor(0xec, 0xf1, 0xfd, 0xff);
    // " ab" doubles to "  aabb" and comes out as red 0, green aa, blue bb. Its trailing-blank twin
    // "ab " is rejected below.
    QTest::newRow("leading blank before doubling") << " ab" << QColor(0x00, 0xaa, 0xbb, 0xff);
}

void LetterColorInfoTest::hexToColorAccepts()
{
    QFETCH(QString, hex);
    QFETCH(QColor, color);
    const QColor parsed = LetterColorInfo::HexToColor(hex);
    QCOMPARE(parsed.red(), color.red());
    QCOMPARE(parsed.green(), color.green());
    QCOMPARE(parsed.blue(), color.blue());
    QCOMPARE(parsed.alpha(), color.alpha());
}

void LetterColorInfoTest::hexToColorRejects_data()
{
    QTest::addColumn<QString>("hex");
    // Every row must raise the same ArgumentError. The rows cover empty input, lengths other than
    // 3, 4, 6 or 8, non-hex characters, a sign, and a '#' that is not leading.
    QTest::newRow("empty") << "";
    QTest::newRow("null") << QString();
    QTest::newRow("marks only") << "###";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("five digits") << "#12345";
    QTest::newRow("seven digits") << "#1234567";
    QTest::newRow("not hexadecimal") << "#zzzzzz";
    QTest::newRow("blank inside") << "#ab cdef";
    QTest::newRow("sign") << "+abcdef";
    QTest::newRow("mark after digits") << "abc#";
    QTest::newRow("trailing blank inside after doubling") << "ab ";
}

void LetterColorInfoTest::hexToColorRejects()
{
    QFETCH(QString, hex);
    try {
        LetterColorInfo::HexToColor(hex);
        // This is reached only when HexToColor returned normally.
        QFAIL("no error raised");
    } catch (const LetterColorInfo::ArgumentError& error) {
        QCOMPARE(error.Message(), QStringLiteral("Hexadecimal string is not in the correct format."));
        QCOMPARE(error.ParamName(), QStringLiteral("hex"));
    }
}

void LetterColorInfoTest::allLettersIsAFreshTableEachTime()
{
    QList<LetterColorInfo> first = LetterColorInfo::AllLetters();
    const QList<LetterColorInfo> second = LetterColorInfo::AllLetters();
    // Different storage means each call builds its own list rather than sharing one.
    QVERIFY(first.constData() != second.constData());

    // Changing and shrinking the first copy must leave the second copy, later lookups and new
    // tables untouched.
    first[0].BackgroundColor = QColor(Qt::red);
    first.removeLast();
    QCOMPARE(second.size(), 26);
    QCOMPARE(LetterColorInfo::ToHex(second.at(0).BackgroundColor), QStringLiteral("#ECF1FD"));
    QCOMPARE(LetterColorInfo::BackgroundColorToHex(QChar('A')), QStringLiteral("#ECF1FD"));
    QCOMPARE(LetterColorInfo::AllLetters().size(), 26);
}

QTEST_GUILESS_MAIN(LetterColorInfoTest)
#include "LetterColorInfoTest.moc"
