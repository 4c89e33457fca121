#pragma once

#include <string>
#include <vector>

namespace nerika {

// The folders and files named on the program's command line (argv after
// QApplication took its own options out), each made a full path from the
// current folder: on POSIX byte for byte as the names lie on disk, with "."
// components and a trailing separator dropped ("..", which may cross a link,
// is kept).
std::vector<std::string> commandLineItems(int argc, char** argv);

} // namespace nerika
