#pragma once

#include <QFile>
#include <QString>

namespace test {

inline constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The file's owner, group and other bits; Qt also reports the current user's
// view of them, which says nothing about who else can read the file.
inline QFileDevice::Permissions permissionsOf(const QString& path)
{
    constexpr QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFile::permissions(path) & modeBits;
}

} // namespace test
