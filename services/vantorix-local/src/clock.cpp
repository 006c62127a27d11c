#include "clock.hpp"

#include <chrono>

namespace vx {

std::int64_t SystemClock::now_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t ShiftedClock::now_ms() const { return SystemClock{}.now_ms() + offset_.load(); }

}  // namespace vx
