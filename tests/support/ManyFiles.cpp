/*
 * Creates numbered empty files one after another; the first failure throws, and the files made
 * before it stay in the folder.
 */
#include "ManyFiles.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/NativePath.h"

namespace nerika::test {

std::vector<std::string> addEmptyFiles(const std::string& folder, const std::string& prefix, int count,
                                       const std::string& suffix, int digits)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    char number[32];
    for (int i = 0; i < count; ++i) {
        // With digits = 6, 42 becomes "000042"; a number longer than `digits` is written in full,
        // which ends the match of byte order and number order.
        std::snprintf(number, sizeof number, "%0*d", digits, i);
        std::string name = prefix + number + suffix;
        const std::string path = NativePath::join(folder, name);
#ifndef _WIN32
        // O_EXCL turns a name that already exists into an error.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::system_error(errno, std::generic_category(), "cannot create " + path);
        ::close(fd);
#else
        std::ofstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error("cannot create " + path);
#endif
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace nerika::test
