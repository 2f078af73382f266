#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// A folder in which the test can no longer create, rename or remove files, while the files
// already in it stay writable: a shared installation's data folder. Root is not held back by
// permissions, so as long as this object lives, the calling thread (the test's) also gives up
// the capability to override them, and takes it back at the end.
//
// isEffective() is false where the folder still takes new files (some other privilege): the
// test should skip then.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path)
        : m_path(std::move(path))
    {
        QFile::setPermissions(m_path,
            QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        dropOverride();
        QFile probe(QDir(m_path).filePath(QStringLiteral(".probe")));
        m_effective = !probe.open(QIODevice::WriteOnly);
        if (!m_effective)
            probe.remove();
    }

    ~ReadOnlyFolder()
    {
        restoreOverride();
        QFile::setPermissions(m_path,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isEffective() const { return m_effective; }

private:
#ifdef __linux__
    static constexpr unsigned kOverride = 1u << CAP_DAC_OVERRIDE;

    void dropOverride()
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        lowered[0].effective &= ~kOverride;
        m_dropped = syscall(SYS_capset, &header, lowered) == 0;
    }

    void restoreOverride()
    {
        if (!m_dropped)
            return;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        syscall(SYS_capset, &header, m_saved);
    }

    __user_cap_data_struct m_saved[2] {};
    bool m_dropped = false;
#else
    void dropOverride() { }
    void restoreOverride() { }
#endif

    QString m_path;
    bool m_effective = false;
};
