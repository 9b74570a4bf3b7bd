// The engine's environment is prepared once, on the main thread, before any
// thread starts: a backup's work on a worker thread never reads or changes
// the locale (glibc does not allow that while another thread uses it, and
// the window's thread uses the engine meanwhile).

#include "backupfixture.h"
#include "dberror.h"

#include <QThread>

#include <atomic>
#include <clocale>
#include <dlfcn.h>
#include <pthread.h>

namespace {

pthread_t mainThread;
std::atomic_int offMainThread{0};

} // namespace

// Every setlocale of this process passes here on its way to the C library.
extern "C" char *setlocale(int category, const char *locale)
{
    using Real = char *(*)(int, const char *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "setlocale"));
    if (!pthread_equal(pthread_self(), mainThread))
        ++offMainThread;
    return real(category, locale);
}

using namespace Ferolin;
using namespace BackupTests;

class TestEngineThreads : public QObject
{
    Q_OBJECT

private slots:
    void backupOnAWorkerThreadLeavesTheLocaleAlone();
};

void TestEngineThreads::backupOnAWorkerThreadLeavesTheLocaleAlone()
{
    Fixture fixture; // prepares the environment, here on the main thread
    fixture.closeConnections();
    Backup::Run run(fixture.installation.folder(), fixture.backupFolder(), moment, 3);
    offMainThread = 0;
    QString error;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            // Copying, then the engine's restore, validation and counts.
            run.finish({});
        } catch (const DbError &failure) {
            error = failure.message();
        }
    }));
    worker->start();
    QVERIFY(worker->wait(300000));
    QCOMPARE(error, QString());
    QCOMPARE(offMainThread.load(), 0);
}

int main(int argc, char *argv[])
{
    mainThread = pthread_self();
    QCoreApplication app(argc, argv);
    TestEngineThreads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginethreads.moc"
