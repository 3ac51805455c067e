#pragma once

#include <string>

namespace files
{

// The folder part of a path: everything before the last separator, "/" for a name at the root, and
// "." for a bare name.
std::string FolderOf(const std::string &path);

} // namespace files
