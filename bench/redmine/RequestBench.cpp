// Compares, in one run, the cost of 100 sequential GETs of one issue:
// through the client's runner (one long-lived network manager, so one
// kept-alive connection), through a fresh client per request (a new
// connection each time), and with curl reusing one connection.
#include "redmine/Redmine.h"
#include "support/RedmineServerInfo.h"
#include "support/ScriptedHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <cstdio>
#include <functional>

using namespace Quorvel::App_Data;
using Quorvel::Testing::RedmineServerInfo;

namespace {

constexpr int requestCount = 100;

// Milliseconds for `run`, done on a thread of its own as the app's
// background threads do (a wait on the UI thread would stall its replies).
double timed(const std::function<bool()>& run, bool* ok)
{
    double elapsed = 0;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        *ok = run();
        elapsed = clock.nsecsElapsed() / 1e6;
    }));
    thread->start();
    thread->wait();
    return elapsed;
}

bool getThrough(HttpTransport& transport, const QString& url, const QString& key)
{
    const auto response
        = Redmine::RedmineHelper<IssueRoot>(transport).MakeGetCallResponseAsJson(url, key).result();
    return response.ErrorMessage.isEmpty() && response.Data && response.Data->issue;
}

// Runs the three ways side by side against one server and prints them.
bool compare(const QString& title, const QString& url, const QString& key, const QString& curl)
{
    bool ok = true;
    HttpTransport kept;
    // The first connection and the server's warm-up are not measured.
    timed([&] { return getThrough(kept, url, key); }, &ok);

    const double reuse = timed(
        [&] {
            for (int i = 0; i < requestCount; ++i)
                if (!getThrough(kept, url, key))
                    return false;
            return true;
        },
        &ok);
    if (!ok) {
        std::fprintf(stderr, "a request through the runner failed\n");
        return false;
    }

    const double fresh = timed(
        [&] {
            for (int i = 0; i < requestCount; ++i) {
                HttpTransport own;
                if (!getThrough(own, url, key))
                    return false;
            }
            return true;
        },
        &ok);
    if (!ok) {
        std::fprintf(stderr, "a request through a fresh client failed\n");
        return false;
    }

    // The key goes to curl in a file, not on its command line.
    QTemporaryFile header;
    header.open();
    header.write("X-Redmine-API-Key: " + key.toUtf8() + "\n");
    header.flush();
    QStringList arguments { "--silent", "--fail", "--header", "@" + header.fileName() };
    for (int i = 0; i < requestCount; ++i)
        arguments << "--output"
                  << "/dev/null" << url;
    const double viaCurl = timed(
        [&] {
            QProcess process;
            process.start(curl, arguments);
            return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
        },
        &ok);
    if (!ok) {
        std::fprintf(stderr, "curl failed\n");
        return false;
    }

    std::printf("%s: %d sequential GETs of %s\n", qPrintable(title), requestCount, qPrintable(url));
    std::printf("  runner, one kept-alive connection : %8.1f ms  (%.2f ms per request)\n", reuse,
        reuse / requestCount);
    std::printf("  fresh client and connection each  : %8.1f ms  (%.2f ms per request)\n", fresh,
        fresh / requestCount);
    std::printf("  curl, one connection              : %8.1f ms  (%.2f ms per request)\n", viaCurl,
        viaCurl / requestCount);
    std::printf("  ratio runner / curl  : %.2f\n", reuse / viaCurl);
    std::printf("  ratio fresh / runner : %.2f\n", fresh / reuse);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        qputenv("QUORVEL_REDMINE_INFO", argv[1]);
    const auto info = RedmineServerInfo::load();
    if (!info.ok()) {
        std::fprintf(stderr, "%s\nusage: %s <redmine info file>\n", qPrintable(info.error()), argv[0]);
        return 2;
    }
    const QString curl = QStandardPaths::findExecutable("curl");
    if (curl.isEmpty()) {
        std::fprintf(stderr, "curl is not installed\n");
        return 2;
    }
    const QString key = info.json()["users"].toObject()["admin"].toObject()["api_key"].toString();
    const int issueId = info.json()["issues"].toArray().first().toObject()["id"].toInt();
    const QString path = QStringLiteral("/issues/%1.json?include=allowed_statuses,watchers").arg(issueId);
    if (!compare("Redmine (WEBrick)", info.string("url") + path, key, curl))
        return 1;

    // The same reply from an in-process server that writes each reply in
    // one piece: the cost of the client and the connections alone.
    Quorvel::Testing::ScriptedHttpServer scripted;
    QByteArray body;
    {
        HttpTransport transport;
        bool ok = true;
        timed(
            [&] {
                body = transport
                           .sendAndWait(
                               "GET", info.string("url") + path, key, std::nullopt, std::chrono::seconds(60))
                           .Body;
                return true;
            },
            &ok);
    }
    scripted.setReply(Quorvel::Testing::ScriptedReply::json(200, body));
    return compare("scripted loopback server", scripted.url() + path, key, curl) ? 0 : 1;
}
