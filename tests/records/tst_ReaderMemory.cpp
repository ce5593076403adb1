// A huge reply read once must not keep its memory: every thread that reads has a parser of
// its own, and a parser that kept the buffers of its longest text would hold some hundred
// megabytes per thread after a few replies of several megabytes.

#include "records/IssueReplies.h"
#include "records/ReplyContracts.h"

#include <QFile>
#include <QtTest>
#include <cstddef>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator statistics (sanitizer/allocator_interface.h, which GCC does not
// install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace Quorvel;

namespace {

// Bytes handed out by the allocator and not yet freed.
qint64 AllocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(QUORVEL_FIXTURES "/redmine-replies/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

constexpr qint64 MiB = 1024 * 1024;

// The issues reply with a member of `megabytes` that no record has.
QByteArray PaddedIssues(int megabytes)
{
    return "{\"padding\":\"" + QByteArray(megabytes * MiB, 'x') + "\"," + Fixture("issues.json").mid(1);
}

// An array of `megabytes` that is never closed: the parser sizes its buffers for all of it
// before it finds out.
QByteArray UnfinishedIssues(int megabytes)
{
    QByteArray text = "{\"issues\":[";
    while (text.size() < megabytes * MiB)
        text += "{\"id\":1,\"subject\":\"s\"},";
    return text;
}

} // namespace

class ReaderMemory : public QObject
{
    Q_OBJECT

private slots:
    void hugeTextLeavesNoBuffersBehind_data();
    void hugeTextLeavesNoBuffersBehind();
};

void ReaderMemory::hugeTextLeavesNoBuffersBehind_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");
    QTest::newRow("valid, 8 MB") << PaddedIssues(8) << true;
    QTest::newRow("never finished, 6 MB") << UnfinishedIssues(6) << false;
}

void ReaderMemory::hugeTextLeavesNoBuffersBehind()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    // Read on a separate thread, like replies on the pool's threads; both
    // measurements happen while that thread (and with it its parser) still exists.
    bool ok = false;
    qint64 before = 0;
    qint64 after = 0;
    std::thread reader([&] {
        // A first small read makes this thread's parser, which stays.
        (void)ReplyContracts::Options().Read<Issues>(Fixture("issues.json"));
        before = AllocatedBytes();
        ok = ReplyContracts::Options().Read<Issues>(text).Ok();
        after = AllocatedBytes();
    });
    reader.join();
    QCOMPARE(ok, readable);
    // Without giving its buffers back the parser would hold about fourteen bytes per byte.
    QVERIFY2(after - before < 2 * MiB,
        qPrintable(QStringLiteral("%1 KiB still allocated after the read").arg((after - before) / 1024)));
}

QTEST_GUILESS_MAIN(ReaderMemory)
#include "tst_ReaderMemory.moc"
