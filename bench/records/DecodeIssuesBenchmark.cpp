// Decoding a realistic issue-list reply, measured side by side in one run:
//   (a) the full decode into records through ReplyContracts,
//   (b) a bare simdjson DOM parse of the same text (what (a) builds on),
//   (c) QJsonDocument::fromJson of the same text (Qt's parse alone, no records).
// Prints the CPU time of each in microseconds and the ratios a/b and a/c for 100 and 200
// issues; "a+release" also counts releasing the decoded records.
//
//     build/bench/records/bench_records_decode [seconds-per-measurement]

#include "records/ReplyContracts.h"

#include <QJsonDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <simdjson.h>
#include <vector>

using namespace Quorvel;

namespace {

QByteArray Person(int id, const char* name)
{
    return "{\"id\":" + QByteArray::number(id) + ",\"name\":\"" + name + "\"}";
}

// One issue as Redmine 5 sends it with include=attachments,journals: the members that
// the records keep, plus attachments and journals that they skip.
QByteArray MakeIssue(int id)
{
    const QByteArray n = QByteArray::number(id);
    QByteArray issue = "{\"id\":" + n + ",\"project\":" + Person(1 + id % 3, "Web shop")
        + ",\"tracker\":" + Person(1 + id % 3, id % 2 ? "Bug" : "Feature") + ",\"status\":{\"id\":"
        + QByteArray::number(1 + id % 5) + ",\"name\":\"In Progress\",\"is_closed\":false}"
        + ",\"priority\":" + Person(2, "Normal") + ",\"author\":" + Person(1, "Redmine Admin");
    if (id % 4 != 0)
        issue += ",\"assigned_to\":" + Person(5 + id % 7, "J\\u00fcrgen M\u00fcller");
    issue += ",\"subject\":\"Checkout fails when the basket holds item " + n
        + " \\\"quoted\\\" and \u00fcml\u00e4uts\",\"description\":\"Steps to reproduce:\\r\\n1. Open the "
          "shop\\r\\n"
          "2. Add item "
        + n
        + " to the basket\\r\\n3. Press checkout\\r\\n\\r\\nExpected: the payment page.\\r\\nSeen: an error "
          "500 "
          "with a long stack trace that the customer reported by mail.\","
          "\"start_date\":\"2024-05-01\",\"due_date\":null,\"done_ratio\":"
        + QByteArray::number(id % 10 * 10)
        + ",\"is_private\":false,\"estimated_hours\":" + (id % 3 ? QByteArray("4.5") : QByteArray("null"))
        + ",\"total_estimated_hours\":null,\"spent_hours\":1.3599999999999999,\"total_spent_hours\":1.36,"
          "\"custom_fields\":[{\"id\":1,\"name\":\"Browsers\",\"multiple\":true,\"value\":[\"Firefox\","
          "\"Safari\"]},"
          "{\"id\":2,\"name\":\"Ticket ref\",\"value\":\"T-"
        + n
        + "\"},{\"id\":3,\"name\":\"Customer\",\"value\":null}],"
          "\"created_on\":\"2024-05-01T08:30:00Z\",\"updated_on\":\"2024-05-03T17:02:11Z\",\"closed_on\":"
          "null,"
          "\"attachments\":[";
    for (int a = 0; a < 2; ++a) {
        if (a)
            issue += ',';
        issue += "{\"id\":" + QByteArray::number(id * 10 + a) + ",\"filename\":\"screenshot-"
            + QByteArray::number(a)
            + ".png\",\"filesize\":183422,\"content_type\":\"image/png\",\"description\":\"\","
              "\"content_url\":\"https://redmine.example.com/attachments/download/"
            + n + "/screenshot.png\",\"thumbnail_url\":\"https://redmine.example.com/attachments/thumbnail/"
            + n + "\",\"author\":" + Person(1, "Redmine Admin") + ",\"created_on\":\"2024-05-01T08:31:00Z\"}";
    }
    issue += "],\"journals\":[";
    for (int j = 0; j < 3; ++j) {
        if (j)
            issue += ',';
        issue += "{\"id\":" + QByteArray::number(id * 10 + j)
            + ",\"user\":" + Person(5, "J\u00fcrgen M\u00fcller")
            + ",\"notes\":\"Looked into it; the payment provider answers with a time-out after 30 s.\","
              "\"created_on\":\"2024-05-02T09:00:00Z\",\"private_notes\":false,\"details\":["
              "{\"property\":\"attr\",\"name\":\"status_id\",\"old_value\":\"1\",\"new_value\":\"2\"},"
              "{\"property\":\"attr\",\"name\":\"done_ratio\",\"old_value\":\"0\",\"new_value\":\"30\"}]}";
    }
    issue += "]}";
    return issue;
}

QByteArray MakeReply(int count)
{
    QByteArray reply = "{\"issues\":[";
    for (int i = 0; i < count; ++i) {
        if (i)
            reply += ',';
        reply += MakeIssue(count - i);
    }
    reply += "],\"total_count\":" + QByteArray::number(count)
        + ",\"offset\":0,\"limit\":" + QByteArray::number(count) + "}";
    return reply;
}

// CPU time of this thread: the machine is shared, and wall time would count the
// moments that other processes hold the core.
struct Clock
{
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock>;
    static time_point now()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

// Fastest CPU time of one call, in microseconds, over repeated batches: on a shared
// machine the fastest batch is the one least disturbed by other processes. The results of
// a batch are kept until its time is taken, so releasing them is not counted; a call
// that returns bool releases what it made inside the timing.
template <class Result> double Measure(const std::function<Result()>& call, double seconds)
{
    std::vector<Result> results;
    auto runBatch = [&](int batch) {
        results.clear();
        results.reserve(std::size_t(batch));
        auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            results.push_back(call());
        auto elapsed = Clock::now() - start;
        for (const Result& result : results)
            if (!result)
                std::abort();
        return elapsed;
    };
    int batch = 1;
    while (runBatch(batch) < std::chrono::milliseconds(1)) // about a millisecond per batch
        batch *= 2;
    std::vector<double> samples;
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end || samples.size() < 5)
        samples.push_back(std::chrono::duration<double, std::micro>(runBatch(batch)).count() / batch);
    results.clear();
    return *std::min_element(samples.begin(), samples.end());
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    simdjson::dom::parser parser;
    if (parser.allocate(64 * 1024, 64) != simdjson::SUCCESS)
        return 1;

    std::printf("%-7s %9s %12s %12s %12s %12s %7s %7s %11s\n", "issues", "bytes", "a decode", "a+release",
        "b simdjson", "c QJson", "a/b", "a/c", "a+release/b");
    for (int count : { 100, 200 }) {
        const QByteArray text = MakeReply(count);
        auto check = ReplyContracts::Options().Read<Issues>(text);
        if (!check.Ok() || !check.Record->issues || check.Record->issues->size() != count) {
            std::fprintf(stderr, "generated reply does not decode: %s\n", qPrintable(check.Error));
            return 1;
        }
        std::function<std::shared_ptr<Issues>()> decode
            = [&] { return ReplyContracts::Options().Read<Issues>(text).Record; };
        std::function<bool()> decodeAndRelease
            = [&] { return ReplyContracts::Options().Read<Issues>(text).Record != nullptr; };
        std::function<bool()> bare = [&] {
            simdjson::dom::element root;
            return parser.parse(text.constData(), size_t(text.size()), true).get(root) == simdjson::SUCCESS;
        };
        std::function<std::optional<QJsonDocument>()> qt = [&]() -> std::optional<QJsonDocument> {
            QJsonDocument document = QJsonDocument::fromJson(text);
            if (document.isNull())
                return std::nullopt;
            return document;
        };

        // Short interleaved rounds so that all of them see the same machine load.
        double a = 1e300, released = 1e300, b = 1e300, c = 1e300;
        for (int round = 0; round < 10; ++round) {
            a = std::min(a, Measure(decode, seconds / 40));
            released = std::min(released, Measure(decodeAndRelease, seconds / 40));
            b = std::min(b, Measure(bare, seconds / 40));
            c = std::min(c, Measure(qt, seconds / 40));
        }
        std::printf("%-7d %9lld %12.1f %12.1f %12.1f %12.1f %7.2f %7.2f %11.2f\n", count,
            static_cast<long long>(text.size()), a, released, b, c, a / b, a / c, released / b);
    }
    return 0;
}
