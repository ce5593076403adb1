// Compares, in one run, the cost of sequential GETs of one issue: through
// the client's runner (one long-lived network manager, so one kept-alive
// connection), through a fresh client per request (a new connection each
// time), with curl reusing one connection, through the transport alone
// (the runner's connection without decoding or future), and through Qt
// Network alone (a manager on the requesting thread's own event loop, no
// thread of ours in between: the floor of anything built on it). These split
// the runner's cost over curl into Qt's part and ours. The five ways run in
// alternating batches (the order rotating from batch to batch), so that the
// server's warm-up and the machine's load fall on all five alike; each
// request is timed on its own (curl's by its own --write-out timing, without
// its start-up) and the medians are printed.
//
//     tests/redmine/server/start.sh --state /tmp/rm --info /tmp/rm.json
//     build/bench/redmine/redmine_request_bench /tmp/rm.json
//
// Targets: runner / curl at most 1.2 against the Redmine; against the
// in-process server, the runner at most 0.1 ms per request over curl.
#include "redmine/Redmine.h"
#include "support/RedmineServerInfo.h"
#include "support/ScriptedHttpServer.h"
#include "support/TransportWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Quorvel;
using Quorvel::Testing::RedmineServerInfo;
using Quorvel::Testing::TransportWait;

namespace {

constexpr int batches = 10;
constexpr int perBatch = 10;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs `run` on a separate QThread, as the app's background threads do (a
// wait on the UI thread would stall its replies).
bool OnOwnThread(const std::function<bool()>& run)
{
    bool ok = false;
    std::unique_ptr<QThread> thread(QThread::create([&] { ok = run(); }));
    thread->start();
    thread->wait();
    return ok;
}

// The transport alone: no record decoded, no future, the caller woken where the reply arrives.
bool GetBare(HttpTransport& transport, const QString& url, const QString& key)
{
    return TransportWait::Send(transport, "GET", url, key, std::nullopt, std::chrono::seconds(60)).StatusCode
        == 200;
}

bool GetThrough(HttpTransport& transport, const QString& url, const QString& key)
{
    const auto response
        = Redmine::RedmineHelper<IssueRoot>(transport).MakeGetCallResponseAsJson(url, key).result();
    return response.ErrorMessage.isEmpty() && response.Data && response.Data->issue;
}

// Milliseconds of each of `perBatch` requests made by `one`, on the calling thread.
bool TimeEach(const std::function<bool()>& one, std::vector<double>& times)
{
    for (int i = 0; i < perBatch; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!one())
            return false;
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return true;
}

// TimeEach moved off the calling thread, matching how background threads use the client.
bool TimedEach(const std::function<bool()>& one, std::vector<double>& times)
{
    return OnOwnThread([&] { return TimeEach(one, times); });
}

// Qt Network alone: one manager used on the requesting thread, which runs its event loop while
// it waits. The first request of a batch opens the connection and is not timed. Only the
// manager's `finished` is connected.
bool QtAloneBatch(const QString& url, const QString& key, std::vector<double>& times)
{
    return OnOwnThread([&] {
        QNetworkAccessManager network;
        network.setCookieJar(nullptr);
        QNetworkRequest request { QUrl(url) };
        request.setRawHeader("X-Redmine-API-Key", key.toUtf8());
        QEventLoop loop;
        QObject::connect(&network, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
        const auto one = [&] {
            QNetworkReply* reply = network.get(request);
            loop.exec();
            const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
                && !reply->readAll().isEmpty();
            delete reply;
            return ok;
        };
        return one() && TimeEach(one, times);
    });
}

// One curl process with `perBatch` URLs on one connection; each transfer's
// own time as curl measures it.
bool CurlBatch(const QString& curl, const QStringList& arguments, std::vector<double>& times)
{
    QProcess process;
    process.start(curl, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return false;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble() * 1e3);
    }
    return true;
}

// Runs the five ways in alternating batches against one server and prints their medians.
bool Compare(const QString& title, const QString& url, const QString& key, const QString& curl)
{
    HttpTransport kept;
    // The first connection and the server's warm-up are not measured.
    if (!OnOwnThread([&] { return GetThrough(kept, url, key); })) {
        std::fprintf(stderr, "a request through the runner failed\n");
        return false;
    }

    // The key goes to curl in a file, not on its command line.
    QTemporaryFile header;
    header.open();
    header.write("X-Redmine-API-Key: " + key.toUtf8() + "\n");
    header.flush();
    QStringList arguments { "--silent", "--fail", "--header", "@" + header.fileName(), "--write-out",
        "%{time_total}\\n" };
    for (int i = 0; i < perBatch; ++i)
        arguments << "--output"
                  << "/dev/null" << url;

    std::vector<double> reuse, fresh, viaCurl, bare, qtAlone;
    const std::function<bool()> ways[] = {
        [&] { return TimedEach([&] { return GetThrough(kept, url, key); }, reuse); },
        [&] {
            return TimedEach(
                [&] {
                    HttpTransport own;
                    return GetThrough(own, url, key);
                },
                fresh);
        },
        [&] { return CurlBatch(curl, arguments, viaCurl); },
        [&] { return TimedEach([&] { return GetBare(kept, url, key); }, bare); },
        [&] { return QtAloneBatch(url, key, qtAlone); },
    };
    const char* const names[]
        = { "the runner", "a fresh client", "curl", "the transport alone", "Qt Network alone" };
    constexpr int wayCount = int(std::size(names));
    for (int batch = 0; batch < batches; ++batch) {
        for (int i = 0; i < wayCount; ++i) {
            const int way = (batch + i) % wayCount;
            if (!ways[way]()) {
                std::fprintf(stderr, "a request through %s failed\n", names[way]);
                return false;
            }
        }
    }

    const double r = Median(reuse), f = Median(fresh), c = Median(viaCurl), b = Median(bare),
                 q = Median(qtAlone);
    std::printf("%s: %d GETs each way of %s, in %d alternating batches (medians per request)\n",
        qPrintable(title), batches * perBatch, qPrintable(url), batches);
    std::printf("  runner, one kept-alive connection : %8.3f ms\n", r);
    std::printf("  fresh client and connection each  : %8.3f ms\n", f);
    std::printf("  curl, one connection              : %8.3f ms\n", c);
    std::printf("  transport alone, waited           : %8.3f ms\n", b);
    std::printf("  Qt Network alone, one thread      : %8.3f ms\n", q);
    std::printf("  ratio runner / curl  : %.2f\n", c > 0 ? r / c : 0.0);
    std::printf("  runner over curl     : %+.3f ms per request\n", r - c);
    std::printf("  ratio fresh / runner : %.2f\n", r > 0 ? f / r : 0.0);
    std::printf("  Qt alone over curl   : %+.3f ms per request (Qt Network and its HTTP thread)\n", q - c);
    std::printf(
        "  transport over Qt    : %+.3f ms per request (the hops to our network thread and back)\n", b - q);
    std::printf("  transport over curl  : %+.3f ms per request\n", b - c);
    std::printf("  runner over transport: %+.3f ms per request (decoding, future, hop to the pool)\n", r - b);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        qputenv("QUORVEL_REDMINE_INFO", argv[1]);
    const auto info = RedmineServerInfo::Load();
    if (!info.Ok()) {
        std::fprintf(stderr, "%s\nusage: %s <redmine info file>\n", qPrintable(info.Error()), argv[0]);
        return 2;
    }
    const QString curl = QStandardPaths::findExecutable("curl");
    if (curl.isEmpty()) {
        std::fprintf(stderr, "curl is not installed\n");
        return 2;
    }
    const QString key = info.Json()["users"].toObject()["admin"].toObject()["api_key"].toString();
    const int issueId = info.Json()["issues"].toArray().first().toObject()["id"].toInt();
    const QString path = QStringLiteral("/issues/%1.json?include=allowed_statuses,watchers").arg(issueId);
    if (!Compare("Redmine (WEBrick)", info.String("url") + path, key, curl))
        return 1;

    // The same reply from an in-process server that writes each reply in
    // one piece: the cost of the client and the connections alone.
    Quorvel::Testing::ScriptedHttpServer scripted;
    QByteArray body;
    {
        HttpTransport transport;
        OnOwnThread([&] {
            body = TransportWait::Send(
                transport, "GET", info.String("url") + path, key, std::nullopt, std::chrono::seconds(60))
                       .Body;
            return true;
        });
    }
    scripted.SetReply(Quorvel::Testing::ScriptedReply::Json(200, body));
    return Compare("scripted loopback server", scripted.Url() + path, key, curl) ? 0 : 1;
}
