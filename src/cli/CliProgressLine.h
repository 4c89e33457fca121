#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>

namespace nerika::cli {

// One line of progress on a terminal: the phase, done of total, the rate and
// the time left, drawn over itself at most ten times a second and cleared
// when the phase ends. Does nothing when it is not enabled (standard error is
// no terminal, or --no-progress).
class CliProgressLine {
public:
    CliProgressLine(std::ostream& terminal, bool enabled);

    void setEnabled(bool enabled) noexcept { m_enabled = enabled; }
    // Starts a phase ("changing"); a total of 0 draws the phase alone.
    void begin(const char* phase, std::size_t total);
    void setTotal(std::size_t total) noexcept { m_total = total; }
    void update(std::size_t done);
    // Clears the line.
    void end();

    bool shown() const noexcept { return m_shown; }

private:
    void draw(std::size_t done);

    std::ostream& m_terminal;
    bool m_enabled;
    bool m_shown = false;
    // The bytes of the line drawn last, which the next one blanks out.
    std::size_t m_width = 0;
    const char* m_phase = "";
    std::size_t m_total = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_drawn;
};

} // namespace nerika::cli
