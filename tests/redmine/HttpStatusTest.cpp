/*
 * Checks HttpStatus: Name turns a code into its status name, or its digits when it has none, and
 * IsSuccess accepts 200 through 299 but not the neighbours 199 and 300.
 */
#include "redmine/HttpStatus.h"

#include <QTest>

using Quorvel::HttpStatus;

class HttpStatusTest : public QObject
{
    Q_OBJECT

private slots:
    void name_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::newRow("ok") << 200 << "OK";
        QTest::newRow("created") << 201 << "Created";
        QTest::newRow("no content") << 204 << "NoContent";
        QTest::newRow("found") << 302 << "Found";
        QTest::newRow("temporary redirect") << 307 << "TemporaryRedirect";
        QTest::newRow("bad request") << 400 << "BadRequest";
        QTest::newRow("unauthorized") << 401 << "Unauthorized";
        QTest::newRow("forbidden") << 403 << "Forbidden";
        QTest::newRow("not found") << 404 << "NotFound";
        QTest::newRow("unprocessable") << 422 << "UnprocessableEntity";
        QTest::newRow("too many") << 429 << "TooManyRequests";
        QTest::newRow("internal error") << 500 << "InternalServerError";
        QTest::newRow("unavailable") << 503 << "ServiceUnavailable";
        // 511 and 100 bound the named table. 99 below and 599 above it fall back to digits, as do
        // gaps such as 209, 418 and 499.
        QTest::newRow("last named") << 511 << "NetworkAuthenticationRequired";
        QTest::newRow("first named") << 100 << "Continue";
        // Statuses without a name are their digits.
        QTest::newRow("499") << 499 << "499";
        QTest::newRow("418") << 418 << "418";
        QTest::newRow("between names") << 209 << "209";
        QTest::newRow("past the table") << 599 << "599";
        QTest::newRow("below the table") << 99 << "99";
        // Zero is not treated as an error: it too comes back as "0".
        QTest::newRow("zero") << 0 << "0";
    }

    void name()
    {
        QFETCH(int, status);
        QFETCH(QString, name);
        QCOMPARE(HttpStatus::Name(status), name);
    }

    void success_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("success");
        // 199 and 300 check the two edges outside the success range, and 200 and 299 its inside
        // ends.
        QTest::newRow("199") << 199 << false;
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("300") << 300 << false;
        QTest::newRow("401") << 401 << false;
    }

    void success()
    {
        QFETCH(int, status);
        QFETCH(bool, success);
        QCOMPARE(HttpStatus::IsSuccess(status), success);
    }
};

QTEST_GUILESS_MAIN(HttpStatusTest)
#include "HttpStatusTest.moc"
