#include "cli/CliLanguage.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(_WIN32)
#include <windows.h>
#else
#include <libintl.h>
#endif

namespace nerika::cli {

CliLanguage languageOfEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        return std::strncmp(value, "ja", 2) == 0 ? CliLanguage::Japanese : CliLanguage::English;
    }
#if defined(_WIN32)
    // Windows sets none of them: its user's display language decides.
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE)
        return CliLanguage::Japanese;
#endif
    return CliLanguage::English;
}

void useSystemTextsOf(CliLanguage language)
{
#if defined(_WIN32)
    (void)language;
#else
    // Only the messages: the character classes and the formats of numbers
    // stay the C locale's, so that nothing else of the program changes.
    if (language == CliLanguage::Japanese) {
        if (std::setlocale(LC_MESSAGES, "") != nullptr)
            ::bind_textdomain_codeset("libc", "UTF-8");
    } else {
        std::setlocale(LC_MESSAGES, "C");
    }
#endif
}

} // namespace nerika::cli
