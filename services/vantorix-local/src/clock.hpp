#pragma once
#include <atomic>
#include <cstdint>

namespace vx {

/// Milliseconds since 1970; behind an interface so tests can move time past expiries.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now_ms() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now_ms() const override;
};

/// Real time plus an offset that tests advance.
class ShiftedClock final : public Clock {
public:
    std::int64_t now_ms() const override;
    void advance_ms(std::int64_t ms) { offset_ += ms; }

private:
    std::atomic<std::int64_t> offset_{0};
};

}  // namespace vx
