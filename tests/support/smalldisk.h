#pragma once

// A small disk of a test's own, for what a full disk does: a tmpfs mounted
// on a fresh folder for the test and unmounted when the object goes,
// whatever the test did. Mounting needs root; where it cannot mount,
// isMounted() is false and the test skips with the reason.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/statvfs.h>

class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_mounted = m_dir.isValid()
                    && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData())
                           == 0;
    }

    ~SmallDisk()
    {
        // Detached even while a file on it is still open: the folder goes with it.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }

    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Fills the disk up to `leave` bytes free, with a file of its own that
    // makeRoom() removes.
    void fill(qint64 leave = 0)
    {
        QFile filler(filePath(QStringLiteral(".wypelnienie")));
        if (!filler.open(QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (freeBytes() > leave + block.size() && filler.write(block) == block.size() && filler.flush()) {
        }
        const qint64 rest = freeBytes() - leave;
        if (rest > 0) {
            filler.write(block.left(int(rest)));
            filler.flush();
        }
    }

    void makeRoom() { QFile::remove(filePath(QStringLiteral(".wypelnienie"))); }

    qint64 freeBytes() const
    {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &disk) != 0)
            return -1;
        return qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
