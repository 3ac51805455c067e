#pragma once

#include "ByteSink.h"
#include "TemporaryFile.h"

#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace files
{

// A file that replaces fileName only once it is complete. Its bytes go to a new file in the same
// folder (TemporaryFile), which takes the name only after they have reached the disk; until then, and
// for good if the write fails, a file already at fileName stays as it was, and a process killed at any
// moment leaves the old file or the new one, nothing else.
//
// The replacement keeps the old file's permissions, owner and group. Where a new file cannot keep
// them, or would break the old one's other hard links (unless links are to be replaced), or the folder
// takes no new file while the old one is writable, the old file is rewritten in place instead, as
// creating it afresh would: the bytes
// are gathered in a new file first (in the folder, or in the temporary folder when the folder refuses
// one), room for them is reserved before the old file is touched, and only then are they copied over
// it. A full disk or a failed write still leaves the old file as it was; a process killed during the
// copy can leave it part old and part new.
//
// A symbolic link is followed, so its target is replaced, unless the caller asks for the link itself
// to be replaced; a link to nothing is always replaced itself, never used to make a file elsewhere. A
// name that is not a regular file (a device, a pipe) is written directly.
class ReplacingFile
{
  public:
    enum class Link { Follow, Replace };

    // Throws FileCreateError when fileName cannot be created or written: a missing or write-protected
    // folder, a folder of that name, or an existing file that is write-protected. Its Code() says why.
    explicit ReplacingFile(const std::string &fileName, Link link = Link::Follow);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Where the bytes are written; positioned writes are allowed.
    int Descriptor() const;

    // Puts the file in place. Throws WriteError when its bytes cannot be made durable, FileCreateError
    // when it cannot take the name. Without a successful Commit nothing changes at fileName.
    void Commit();

  private:
    enum class Way { Replace, InPlace, Direct };

    // Whether a file is at the name to replace (m_target, once a link is followed), and its status.
    bool FindTarget(Link link, struct stat &status);
    // A name that is not a regular file is written as it is.
    void OpenDirect();
    // The new file takes the old one's owners and permissions, or the old file is rewritten in place.
    void KeepOwnersAndMode(const struct stat &status, Link link);
    void StageInPlace(int folderCode);
    void CopyOverTarget();

    std::string m_fileName; // as the caller gave it, for messages
    std::string m_target;   // the name that is replaced
    Way m_way = Way::Replace;
    std::unique_ptr<TemporaryFile> m_staged;
    int m_targetFd = -1; // the old file, when it is rewritten in place or written directly
};

// Replaces fileName, following a symbolic link, with what `write` puts in the sink: the one way the
// program writes a whole file. Throws what ReplacingFile and `write` throw; nothing changes at fileName
// then.
void ReplaceFile(const std::string &fileName, const std::function<void(ByteSink &)> &write);

} // namespace files
