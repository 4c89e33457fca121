// nerika-cli: the engine of ネリカ on the command line.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace {

bool isTerminal(std::FILE* stream)
{
#ifdef _WIN32
    // _isatty is true for any character device, NUL included; only a console
    // answers GetConsoleMode.
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    return handle != -1 && GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// The arguments as native path strings: the bytes as given on POSIX, UTF-8
// on Windows (taken from the wide command line, not the ANSI one).
std::vector<std::string> nativeArguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 0; wide && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? static_cast<std::size_t>(size - 1) : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
#else
    arguments.assign(argv, argv + argc);
#endif
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
#endif
    std::ios::sync_with_stdio(false);
    try {
        const std::vector<std::string> arguments = nativeArguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& argument : arguments)
            pointers.push_back(argument.c_str());

        const nerika::cli::CliParseResult parsed = nerika::cli::parseCommandLine(
            static_cast<int>(pointers.size()), pointers.data(), std::cout, std::cerr);
        if (!parsed.options)
            return parsed.exitCode;

        nerika::cli::CliCommands commands(
            {std::cout, std::cerr, std::cin, isTerminal(stdin), isTerminal(stderr), isTerminal(stdout)});
        return commands.run(*parsed.options);
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "nerika-cli: " << error.what() << '\n';
        return nerika::cli::ExitFailure;
    }
}
