#pragma once

#include <optional>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

namespace nerika::test {

// Every test of a binary runs under `locale` unless it sets its own: the
// language of the texts that the binary's tests read.
class LocaleEnvironment : public testing::Environment {
public:
    explicit LocaleEnvironment(const char* locale) : m_name(locale) {}

    void SetUp() override { m_locale.emplace(m_name); }
    void TearDown() override { m_locale.reset(); }

private:
    const char* m_name;
    std::optional<ScopedLocale> m_locale;
};

} // namespace nerika::test
