// How long the main window takes from its construction to the all-issues list, beside the
// sum of the raw times of the requests on that chain's critical path (connection test,
// account, projects, all issues), measured in the same run against the same server.
//
//     tests/redmine/server/start.sh --state /tmp/rm --info /tmp/rm/info.json
//     QUORVEL_REDMINE_INFO=/tmp/rm/info.json QT_QPA_PLATFORM=offscreen build/bench/shell/RefreshChainBench
//     [rounds] tests/redmine/server/stop.sh --state /tmp/rm

#include "redmine/Redmine.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds of one GET, reply body read whole.
double TimedGet(QNetworkAccessManager& network, const QString& url, const QString& key)
{
    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("X-Redmine-API-Key", key.toUtf8());
    QElapsedTimer watch;
    watch.start();
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->readAll();
    const double elapsed = watch.nsecsElapsed() / 1e6;
    if (reply->error() != QNetworkReply::NoError)
        std::fprintf(stderr, "request failed: %s\n", qPrintable(reply->errorString()));
    reply->deleteLater();
    return elapsed;
}

// Milliseconds until the all-issues reply is read when it is sent together with the four
// other lists, as the window's projects handler does (watched issues, all issues, statuses,
// priorities, trackers, in that order).
double TimedParallelLists(
    QNetworkAccessManager& network, const QStringList& lists, int allIssues, const QString& key)
{
    QElapsedTimer watch;
    watch.start();
    QList<QNetworkReply*> replies;
    for (const QString& url : lists) {
        QNetworkRequest request { QUrl(url) };
        request.setRawHeader("X-Redmine-API-Key", key.toUtf8());
        replies << network.get(request);
    }
    double elapsed = 0;
    QEventLoop loop;
    QObject::connect(replies[allIssues], &QNetworkReply::finished, &loop, [&] {
        replies[allIssues]->readAll();
        elapsed = watch.nsecsElapsed() / 1e6;
        loop.quit();
    });
    loop.exec();
    for (QNetworkReply* reply : replies) {
        if (!reply->isFinished()) {
            QEventLoop rest;
            QObject::connect(reply, &QNetworkReply::finished, &rest, &QEventLoop::quit);
            rest.exec();
        }
        reply->deleteLater();
    }
    return elapsed;
}

// Milliseconds from the start of the window's construction until its all-issues list is there.
double TimedWindow(const QString& url, const QString& key)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    Quorvel::Settings settings;
    settings.RedmineUrl = url;
    settings.ApiKey = key;
    settings.ShowAllIssues = true;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    if (!Quorvel::SettingsStore(Quorvel::SettingsStore::EnsureSettingsFolder(home.path())).Save(settings))
        qFatal("The settings file could not be written");

    QElapsedTimer watch;
    watch.start();
    Quorvel::MainWindow window(nullptr);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (window.IssuesLoaded() || watch.elapsed() > 60000)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return watch.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QFile infoFile(qEnvironmentVariable("QUORVEL_REDMINE_INFO"));
    if (!infoFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "QUORVEL_REDMINE_INFO must name the info file of a running Redmine\n");
        return 1;
    }
    const QJsonObject info = QJsonDocument::fromJson(infoFile.readAll()).object();
    const QString url = info["url"].toString();
    const QString key = info["users"].toObject()["member"].toObject()["api_key"].toString();
    const QStringList chain {
        url + QStringLiteral("/users/current.json"),
        url + QStringLiteral("/my/account.json"),
        url
            + QStringLiteral(
                "/projects.json?include=time_entry_activities,trackers,enabled_modules&limit=200"),
        url + QStringLiteral("/issues.json?offset=0&limit=200&include=attachments&sort=updated_on:desc"),
    };

    const QStringList lists {
        url
            + QStringLiteral(
                "/issues.json?watcher_id=me&offset=0&limit=200&include=attachments,watchers,journals&"
                "sort=updated_on:desc"),
        chain[3],
        url + QStringLiteral("/issue_statuses.json?limit=200"),
        url + QStringLiteral("/enumerations/issue_priorities.json"),
        url + QStringLiteral("/trackers.json?limit=200"),
    };

    QNetworkAccessManager network;
    TimedGet(network, chain.first(), key); // opens the connection
    TimedWindow(url, key); // warms the server's caches and the client
    std::vector<double> windowTimes, rawTimes, parallelTimes;
    for (int round = 0; round < rounds; ++round) {
        double sum = 0;
        for (const QString& request : chain)
            sum += TimedGet(network, request, key);
        rawTimes.push_back(sum);
        double firstThree = 0;
        for (int i = 0; i < 3; ++i)
            firstThree += TimedGet(network, chain[i], key);
        parallelTimes.push_back(firstThree + TimedParallelLists(network, lists, 1, key));
        windowTimes.push_back(TimedWindow(url, key));
    }
    const double window = Median(windowTimes), raw = Median(rawTimes), parallel = Median(parallelTimes);
    std::printf("rounds %d (medians)\n", rounds);
    std::printf("construction to all-issues list          %8.1f ms\n", window);
    std::printf("sum of raw chain requests, one by one    %8.1f ms\n", raw);
    std::printf("raw chain, the five lists sent together  %8.1f ms\n", parallel);
    std::printf("ratio window / one by one                %8.2f\n", raw > 0 ? window / raw : 0.0);
    std::printf("ratio window / five together             %8.2f\n", parallel > 0 ? window / parallel : 0.0);
    return 0;
}
