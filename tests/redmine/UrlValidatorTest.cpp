/*
 * Data-driven Qt tests of three UrlValidator entry points. ValidateUrlInput returns a message and
 * a validity flag. The static AddressFault returns an optional status-bar text. The static
 * SameServer compares two addresses. Each _data slot fills a table with one newRow per case, and
 * QtTest then runs the slot of the same name without the suffix once per row, reading the columns
 * back by name with QFETCH.
 */
#include "redmine/UrlValidator.h"

#include <QTest>

using Quorvel::UrlValidator;

class UrlValidatorTest : public QObject
{
    Q_OBJECT

private slots:
    // The column names here must match the QFETCH names in validate; a mismatch fails the row
    // instead of testing it.
    void validate_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("valid");

        // Messages are compared verbatim, so a change of wording in the validator has to be made
        // here too.
        const QString empty = "URL cannot be empty";
        const QString scheme = "URL must start with http:// or https://";
        const QString format = "Invalid URL format";
        const QString domain = "URL must contain a domain name";
        const QString name = "Invalid domain name";
        const QString valid = "Valid URL";

        QTest::newRow("empty") << "" << empty << false;
        // Blanks alone count as empty, and row "localhost with port and spaces" is valid for the
        // same reason: input is expected to be trimmed before any check.
        QTest::newRow("white space only") << " \t " << empty << false;
        // A null QString must give the same answer as "".
        QTest::newRow("null") << QString() << empty << false;
        QTest::newRow("other scheme") << "ftp://redmine.example.com" << scheme << false;
        QTest::newRow("single slash") << "http:/redmine.example.com" << scheme << false;
        QTest::newRow("no scheme") << "redmine.example.com" << scheme << false;
        QTest::newRow("scheme inside") << "xhttp://redmine.example.com" << scheme << false;
        // A space in the host is a format error, while a space in the path below stays valid: only
        // the host is read strictly.
        QTest::newRow("space in host") << "http://red mine.example.com" << format << false;
        QTest::newRow("bad port") << "http://redmine.example.com:port" << format << false;
        // An address with no host gets the domain message, not the format one, so a missing host
        // is told apart from a malformed one.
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
        // "%zz" is no valid escape, yet the address is accepted.
        QTest::newRow("percent sign not escaping") << "https://redmine.example.com/%zz" << valid << true;
        QTest::newRow("bar in path") << "https://redmine.example.com/a|b" << valid << true;
        QTest::newRow("braces in path") << "https://redmine.example.com/{x}" << valid << true;
        // "|" passes in the path but fails in the host.
        QTest::newRow("bar in host") << "http://red|mine.example.com" << format << false;
        QTest::newRow("scheme case ignored") << "HtTpS://Redmine.Example.com" << valid << true;
    }

    void validate()
    {
        QFETCH(QString, url);
        QFETCH(QString, message);
        QFETCH(bool, valid);

        // Both message and flag are compared, so the right flag with the wrong message still
        // fails.
        const auto [gotMessage, gotValid] = UrlValidator().ValidateUrlInput(url);
        QCOMPARE(gotMessage, message);
        QCOMPARE(gotValid, valid);
    }

    // What the status bar says of an address that no request can be sent to; nothing for one
    // whose requests can at least be tried.
    void addressFault_data()
    {
        // A row expecting no fault gives this column the empty string.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fault"); // empty: none

        const QString scheme = "The address must start with http:// or https://";
        const QString port = "Invalid port";
        // Here blanks around the address are a fault of their own, not trimmed away as
        // ValidateUrlInput does.
        QTest::newRow("address and port without scheme") << "127.0.0.1:3000" << scheme;
        QTest::newRow("host name without scheme") << "redmine.example.com" << scheme;
        QTest::newRow("other scheme") << "ftp://redmine.example.com" << scheme;
        QTest::newRow("single slash") << "http:/redmine.example.com" << scheme;
        QTest::newRow("blank before") << " http://127.0.0.1:3000"
                                      << "The address begins or ends with a space";
        QTest::newRow("line break after") << "http://127.0.0.1:3000\n"
                                          << "The address begins or ends with a space";
        // 99999 exceeds 65535, the largest TCP port; letters and a sign give the same message.
        QTest::newRow("port out of range") << "http://127.0.0.1:99999" << port;
        QTest::newRow("port of letters") << "http://redmine.example.com:port/" << port;
        QTest::newRow("port with a sign") << "http://redmine.example.com:+80" << port;
        // The port must be found after the user part and the bracketed IPv6 host; 70000 is out of
        // range.
        QTest::newRow("port after user and IPv6 host") << "http://ada@[::1]:70000/redmine" << port;
        QTest::newRow("no host") << "http:///redmine"
                                 << "The address names no server";
        QTest::newRow("space in host") << "http://red mine.example.com"
                                       << "Invalid address";
        // A blank address is expected to produce no fault text at all.
        QTest::newRow("blank") << ""
                               << "";
        QTest::newRow("plain") << "http://127.0.0.1:3000"
                               << "";
        QTest::newRow("IPv6 host and port") << "http://[::1]:3000/redmine/"
                                            << "";
        QTest::newRow("upper-case scheme") << "HTTPS://redmine.example.com"
                                           << "";
        QTest::newRow("single label, tried all the same") << "http://redmine:3000"
                                                          << "";
    }

    void addressFault()
    {
        QFETCH(QString, url);
        QFETCH(QString, fault);
        // value_or(QString()) turns an empty optional into the empty string the column uses for
        // "none".
        QCOMPARE(UrlValidator::AddressFault(url).value_or(QString()), fault);
    }

    // The rows expect SameServer to trim blanks, drop trailing slashes, ignore case in scheme and
    // host and treat a written default port as absent, while path case still counts.
    void sameServer_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");

        QTest::newRow("identical") << "http://127.0.0.1:3000"
                                   << "http://127.0.0.1:3000" << true;
        QTest::newRow("blanks around") << "  http://127.0.0.1:3000 "
                                       << "http://127.0.0.1:3000" << true;
        QTest::newRow("trailing slashes") << "https://redmine.example.com/redmine//"
                                          << "https://redmine.example.com/redmine" << true;
        QTest::newRow("case of scheme and host") << "HTTPS://Redmine.Example.COM"
                                                 << "https://redmine.example.com/" << true;
        // 443 is the default for https, so it matches the address without a port.
        QTest::newRow("default port written") << "https://redmine.example.com:443/"
                                              << "https://redmine.example.com" << true;
        // Even an address that does not parse, lacking a scheme, is compared after trimming blanks
        // and trailing slashes.
        QTest::newRow("unparsable, blanks and slash") << " 127.0.0.1:3000/"
                                                      << "127.0.0.1:3000" << true;
        QTest::newRow("other port") << "http://127.0.0.1:3000"
                                    << "http://127.0.0.1:3001" << false;
        QTest::newRow("other host") << "http://127.0.0.1:3000"
                                    << "http://localhost:3000" << false;
        QTest::newRow("other scheme") << "http://redmine.example.com"
                                      << "https://redmine.example.com" << false;
        // 80 is not the https default, so the written port makes the servers differ.
        QTest::newRow("http's port on https") << "https://redmine.example.com:80"
                                              << "https://redmine.example.com" << false;
        QTest::newRow("other path") << "https://example.com/a"
                                    << "https://example.com/b" << false;
        QTest::newRow("case of the path counts") << "https://example.com/Redmine"
                                                 << "https://example.com/redmine" << false;
        QTest::newRow("blank and an address") << ""
                                              << "http://127.0.0.1:3000" << false;
    }

    void sameServer()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(UrlValidator::SameServer(first, second), same);
        // Each pair is checked in both orders, so SameServer must be symmetric.
        QCOMPARE(UrlValidator::SameServer(second, first), same);
    }
};

QTEST_GUILESS_MAIN(UrlValidatorTest)
#include "UrlValidatorTest.moc"
