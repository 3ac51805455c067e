#pragma once

#include <QString>

// A small file system (tmpfs of `size`, such as "2m") mounted over a folder, made if missing, for the
// life of the object; needs the superuser. It can be filled to the last byte, or remounted read-only,
// once the files a case needs are on it.
class SmallMedium
{
  public:
    SmallMedium(const QString &folder, const QString &size);
    ~SmallMedium();
    SmallMedium(const SmallMedium &) = delete;
    SmallMedium &operator=(const SmallMedium &) = delete;

    bool Mounted() const { return m_mounted; }

    // Writes a file until the medium takes no more.
    bool Fill();
    bool MakeReadOnly();

  private:
    QString m_folder;
    bool m_mounted = false;
};
