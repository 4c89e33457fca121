/*
 * Draws a progress line over itself on a terminal. begin starts the clock and draws at once,
 * update redraws as the count grows, and end blanks the line so that other output can follow.
 * m_shown ties them together: update and end do nothing until something has been drawn. Each draw
 * leaves its width for the next, which pads a shorter line with blanks.
 */
#include "cli/CliProgressLine.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "cli/CliTexts.h"

namespace nerika::cli {

namespace {

constexpr auto RedrawEvery = std::chrono::milliseconds(100);

} // namespace

CliProgressLine::CliProgressLine(std::ostream& terminal, bool enabled)
    : m_terminal(terminal)
    , m_enabled(enabled)
{
}

void CliProgressLine::begin(const char* phase, std::size_t total)
{
    if (!m_enabled)
        return;
    m_phase = phase;
    m_total = total;
    m_started = std::chrono::steady_clock::now();
    draw(0);
}

void CliProgressLine::update(std::size_t done)
{
    if (!m_enabled || !m_shown)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A count that has reached the total is drawn even inside the interval, so the final figure is
    // not lost.
    if (now - m_drawn < RedrawEvery && done < m_total)
        return;
    draw(done);
}

void CliProgressLine::draw(std::size_t done)
{
    const CliTexts& text = runTexts();
    const auto now = std::chrono::steady_clock::now();
    m_drawn = now;
    // Only carriage returns and blanks: the terminal is sent no sequence.
    std::string line = "\r";
    line += m_phase;
    if (m_total > 0) {
        line += ' ' + std::to_string(done) + " / " + std::to_string(m_total);
        const double seconds = std::chrono::duration<double>(now - m_started).count();
        if (done > 0 && seconds > 0.2) {
            const double rate = static_cast<double>(done) / seconds;
            // With 200 of 1000 done after 4 seconds the rate is 50, leaving 800 / 50 = 16 seconds,
            // shown as 0:16. The min keeps the unsigned subtraction from wrapping when `done`
            // exceeds the total.
            const auto left = static_cast<long>(static_cast<double>(m_total - std::min(done, m_total)) / rate);
            char figures[96];
            std::snprintf(figures, sizeof figures, "  %.0f %s  %ld:%02ld %s", rate, text.filesPerSecond, left / 60,
                          left % 60, text.timeLeft);
            line += figures;
        }
    }
    const std::size_t width = line.size();
    if (width < m_width)
        line.append(m_width - width, ' ');
    m_width = width;
    m_terminal << line << std::flush;
    m_shown = true;
}

void CliProgressLine::end()
{
    if (!m_enabled || !m_shown)
        return;
    m_terminal << '\r' << std::string(m_width, ' ') << '\r' << std::flush;
    m_shown = false;
    m_width = 0;
}

} // namespace nerika::cli
