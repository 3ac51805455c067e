#pragma once

#include <string>

namespace files
{

// A new, empty file in a folder that has no name until Publish gives it one, so that a process killed
// while it is written leaves nothing behind: the system frees a file without a name with its last
// descriptor. Where the file system cannot make such a file, it gets a hidden name of its own,
// ".parvela-<16 hex digits>.tmp"; a file replacing another has that name for the moment between its
// link and its rename too. Only a kill can leave such a name behind, and the next temporary file made
// in the folder removes it.
class TemporaryFile
{
  public:
    // Throws FileCreateError, naming fileName, with the code of the call that failed when the folder
    // cannot hold a new file (missing, write-protected, read-only medium).
    TemporaryFile(const std::string &folder, const std::string &fileName);
    // Closes the file; a named one that was not published is removed.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int Descriptor() const { return m_fd; }

    // Gives the file the name target, in the same folder, replacing whatever has that name in one
    // step: a reader sees the old file or the new one, never neither. The file stays open. Throws
    // FileCreateError, naming fileName, with the code of the call that failed.
    void Publish(const std::string &target);

  private:
    std::string HiddenName() const;

    std::string m_folder;
    std::string m_fileName; // as the caller gave it, for messages
    std::string m_name;     // empty while the file has no name
    int m_fd = -1;
};

} // namespace files
