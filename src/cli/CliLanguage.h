#pragma once

namespace nerika::cli {

// The one language of a run of nerika-cli.
enum class CliLanguage { English, Japanese };

// The language that the environment asks for: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides; Japanese when it
// begins with "ja", English for anything else. When none is set, English
// (on Windows, the user's display language decides).
CliLanguage languageOfEnvironment();

// Makes the system's own texts (the error texts of strerror) speak
// `language`, as far as the system has them: Japanese takes the locale's
// messages from the environment, English the C locale's. The texts come in
// UTF-8 whatever the locale's character set.
void useSystemTextsOf(CliLanguage language);

} // namespace nerika::cli
