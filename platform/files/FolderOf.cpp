/*
 * Cuts the path at its last slash as text, without consulting the disk.
 */
#include "FolderOf.h"

namespace files
{

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace files
