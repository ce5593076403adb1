#include "redmine/UrlValidator.h"

#include <QTest>

using Quorvel::UrlValidator;

class UrlValidatorTest : public QObject
{
    Q_OBJECT

private slots:
    void validate_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("valid");

        const QString empty = "URL cannot be empty";
        const QString scheme = "URL must start with http:// or https://";
        const QString format = "Invalid URL format";
        const QString domain = "URL must contain a domain name";
        const QString name = "Invalid domain name";
        const QString valid = "Valid URL";

        QTest::newRow("empty") << "" << empty << false;
        QTest::newRow("white space only") << " \t " << empty << false;
        QTest::newRow("null") << QString() << empty << false;
        QTest::newRow("other scheme") << "ftp://redmine.example.com" << scheme << false;
        QTest::newRow("single slash") << "http:/redmine.example.com" << scheme << false;
        QTest::newRow("no scheme") << "redmine.example.com" << scheme << false;
        QTest::newRow("scheme inside") << "xhttp://redmine.example.com" << scheme << false;
        QTest::newRow("space in host") << "http://red mine.example.com" << format << false;
        QTest::newRow("bad port") << "http://redmine.example.com:port" << format << false;
        QTest::newRow("no host") << "http://" << domain << false;
        QTest::newRow("no host but path") << "https:///issues" << domain << false;
        QTest::newRow("single label") << "http://intranet" << name << false;
        QTest::newRow("single label with port") << "http://redmine:3000/" << name << false;
        QTest::newRow("localhost with port and spaces") << "  http://localhost:3000  " << valid << true;
        QTest::newRow("localhost upper case") << "HTTP://LOCALHOST" << valid << true;
        QTest::newRow("loopback address") << "http://127.0.0.1" << valid << true;
        QTest::newRow("dotted name with path") << "https://redmine.example.com/redmine/" << valid << true;
        // What the client itself sends to: absolute URLs read tolerantly.
        QTest::newRow("space in path") << "https://redmine.example.com/red mine" << valid << true;
        QTest::newRow("percent sign not escaping") << "https://redmine.example.com/%zz" << valid << true;
        QTest::newRow("bar in path") << "https://redmine.example.com/a|b" << valid << true;
        QTest::newRow("braces in path") << "https://redmine.example.com/{x}" << valid << true;
        QTest::newRow("bar in host") << "http://red|mine.example.com" << format << false;
        QTest::newRow("scheme case ignored") << "HtTpS://Redmine.Example.com" << valid << true;
    }

    void validate()
    {
        QFETCH(QString, url);
        QFETCH(QString, message);
        QFETCH(bool, valid);

        const auto [gotMessage, gotValid] = UrlValidator().ValidateUrlInput(url);
        QCOMPARE(gotMessage, message);
        QCOMPARE(gotValid, valid);
    }
};

QTEST_GUILESS_MAIN(UrlValidatorTest)
#include "UrlValidatorTest.moc"
