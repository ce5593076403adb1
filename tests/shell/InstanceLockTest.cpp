#include "shell/InstanceLock.h"

#include "shell/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using Quorvel::InstanceLock;
using State = Quorvel::InstanceLock::State;

// Every case runs in its own runtime folder, so it meets neither a running
// instance nor the other tests.
class InstanceLockTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void lockFileIsNamedAfterTheLockWithoutBackslash();
    void secondHolderIsRefusedUntilTheFirstLetsGo();
    void deletedLockFileStillRefusesASecondHolder();
    void linkInPlaceOfTheLockFileIsRefused();
    void unusableFolderIsAFailureWithReason();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
};

void InstanceLockTest::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
}

void InstanceLockTest::lockFileIsNamedAfterTheLockWithoutBackslash()
{
    InstanceLock lock(Quorvel::Program::LockName, m_runtime->path());
    QCOMPARE(lock.Outcome(), State::Owned);
    QCOMPARE(lock.FilePath(), m_runtime->filePath(QStringLiteral("Global_org.Quorvel.Quorvel.lock")));
    QVERIFY(QFile::exists(lock.FilePath()));
    QCOMPARE(QFile::permissions(lock.FilePath()) & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
        QFile::Permissions());
    // A name that tries to leave the folder stays inside it.
    QCOMPARE(InstanceLock::FileNameFor(QStringLiteral("../x/y\\z")), QStringLiteral(".._x_y_z.lock"));
}

void InstanceLockTest::secondHolderIsRefusedUntilTheFirstLetsGo()
{
    // flock conflicts between two opens of the file even within one process,
    // which is what lets a test stand in for the second instance.
    auto first = std::make_unique<InstanceLock>(Quorvel::Program::LockName, m_runtime->path());
    QCOMPARE(first->Outcome(), State::Owned);

    InstanceLock second(Quorvel::Program::LockName, m_runtime->path());
    QCOMPARE(second.Outcome(), State::HeldElsewhere);
    QVERIFY(second.ErrorMessage().isEmpty());

    // The folder is locked too, so another name in it meets the lock; another folder does not.
    QCOMPARE(
        InstanceLock(QStringLiteral("Global\\other"), m_runtime->path()).Outcome(), State::HeldElsewhere);
    QTemporaryDir otherFolder;
    QCOMPARE(InstanceLock(Quorvel::Program::LockName, otherFolder.path()).Outcome(), State::Owned);

    first.reset();
    QCOMPARE(InstanceLock(Quorvel::Program::LockName, m_runtime->path()).Outcome(), State::Owned);
}

void InstanceLockTest::deletedLockFileStillRefusesASecondHolder()
{
    // A clean-up script deletes the file while the first instance runs: the next start makes a
    // new file of that name, which nobody holds, and still has to be refused.
    auto first = std::make_unique<InstanceLock>(Quorvel::Program::LockName, m_runtime->path());
    QCOMPARE(first->Outcome(), State::Owned);
    QVERIFY(QFile::remove(first->FilePath()));

    InstanceLock second(Quorvel::Program::LockName, m_runtime->path());
    QCOMPARE(second.Outcome(), State::HeldElsewhere);
    QVERIFY(second.ErrorMessage().isEmpty());
    QCOMPARE(InstanceLock(Quorvel::Program::LockName, m_runtime->path()).Outcome(), State::HeldElsewhere);

    first.reset();
    QCOMPARE(InstanceLock(Quorvel::Program::LockName, m_runtime->path()).Outcome(), State::Owned);
}

void InstanceLockTest::linkInPlaceOfTheLockFileIsRefused()
{
    const QString target = m_runtime->filePath(QStringLiteral("target"));
    QFile(target).open(QIODevice::WriteOnly);
    QVERIFY(QFile::link(target, m_runtime->filePath(QStringLiteral("Global_org.Quorvel.Quorvel.lock"))));

    InstanceLock lock(Quorvel::Program::LockName, m_runtime->path());
    QCOMPARE(lock.Outcome(), State::Failed);
    QVERIFY2(lock.ErrorMessage().contains(QStringLiteral("Global_org.Quorvel.Quorvel.lock")),
        qPrintable(lock.ErrorMessage()));
}

void InstanceLockTest::unusableFolderIsAFailureWithReason()
{
    // The lock file's name is taken by a folder: it cannot be opened for writing.
    QVERIFY(QDir(m_runtime->path()).mkdir(QStringLiteral("Global_org.Quorvel.Quorvel.lock")));
    InstanceLock lock(Quorvel::Program::LockName, m_runtime->path());
    QCOMPARE(lock.Outcome(), State::Failed);
    QVERIFY2(lock.ErrorMessage().contains(QStringLiteral("Is a directory")), qPrintable(lock.ErrorMessage()));
}

QTEST_GUILESS_MAIN(InstanceLockTest)
#include "InstanceLockTest.moc"
