#pragma once

#include <QString>

namespace toolkit
{

// The folder of the running program's own file, without a trailing separator except at the root
// ("/"), so that a name built as ProgramFolder() + "/0.bmp" there holds two separators in a row.
// Read anew from the running program's path on every call.
QString ProgramFolder();

// The folder part of a full path by the raster layer's rule, in the file system's encoding; exposed
// for the root case, which a test cannot run the program from.
QString FolderOf(const QString &fullPath);

} // namespace toolkit
