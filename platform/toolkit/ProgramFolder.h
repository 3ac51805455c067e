#pragma once

#include <QString>

namespace toolkit
{

// The folder where the program keeps its working file and settings file, without a trailing
// separator except at the root ("/"), so that a name built as ProgramFolder() + "/0.bmp" there holds
// two separators in a row. Computed anew on every call.
//
// A build run from its tree keeps them beside the program (ExecutableFolder()). An installed build,
// whose folder belongs to root, keeps them in the user's own UserDataFolder(), the way a protected
// program folder's writes go to a per-user store; the install rules mark such a build by putting
// InstalledMarker() beside the program.
QString ProgramFolder();

// The folder of the running program's own file, where its controls/ folder lies. Needs the
// application object.
QString ExecutableFolder();

// True when the program in `executableFolder` is an installed build.
bool IsInstalledBuild(const QString &executableFolder);
QString InstalledMarker();

// $XDG_DATA_HOME/parvela, or ~/.local/share/parvela when that variable is unset, empty or not an
// absolute path (which the XDG rules say to ignore). Missing folders on the way are created with mode
// 0700; a folder that cannot be created is left for the first file written there to report.
QString UserDataFolder();

} // namespace toolkit
