#pragma once

#include <string>

namespace raster
{

// A file that replaces fileName only once it is complete. It is written under a temporary name in the
// same folder and renamed over fileName after its bytes have reached the disk; until then, and for
// good if the write fails, a file already at fileName stays as it was. The replacement keeps the
// permissions and, where allowed, the owner of the file it replaces; a symbolic link is followed, so
// its target is replaced, unless the caller asks for the link itself to be replaced. A name that is
// not a regular file (a device, a pipe) is written directly.
class ReplacingFile
{
  public:
    enum class Link { Follow, Replace };

    // Throws FileCreateError when fileName cannot be created or written: a missing or write-protected
    // folder, a folder of that name, or an existing file that is write-protected.
    explicit ReplacingFile(const std::string &fileName, Link link = Link::Follow);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    int Descriptor() const { return m_fd; }

    // Puts the file in place. Throws WriteError when its bytes cannot be made durable, FileCreateError
    // when it cannot take the name. Without a successful Commit the new file is removed.
    void Commit();

  private:
    std::string m_fileName; // as the caller gave it, for messages
    std::string m_target;   // the name that is replaced
    std::string m_temporary;
    int m_fd = -1;
    bool m_direct = false;
};

} // namespace raster
