/*
 * Sets real process variables and checks what the environment readers return for them. One table
 * drives a single name through unset, empty and switch-like values; the other gives a lower and an
 * upper spelling together and expects one text back. The process environment is shared state, so
 * every row sets or unsets its names before reading, and both tests unset them at the end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "lib/core/environment.hpp"

namespace corvane {
namespace {

struct EnvironmentCase {
    std::optional<std::string> value;  // nullopt: unset
    std::string text;
    bool on;
};

TEST(Environment, UnsetEmptyAndSwitchValues) {
    // Unset, empty and exactly "0" are off. "00" is on, so the switch compares text and not a
    // number.
    const EnvironmentCase cases[] = {
        {std::nullopt, "", false}, {"", "", false},      {"0", "0", false},
        {"1", "1", true},          {"yes", "yes", true}, {"00", "00", true},
    };
    const char* name = "CORVANE_ENVIRONMENT_TEST";
    for (const auto& c : cases) {
        if (c.value)
            ::setenv(name, c.value->c_str(), 1);
        else
            ::unsetenv(name);
        // Comparing optionals keeps unset (nullopt) apart from empty (""), which the text reader
        // below returns alike.
        EXPECT_EQ(environment_variable(name), c.value) << c.text;
        EXPECT_EQ(environment_text(name), c.text) << c.text;
        EXPECT_EQ(environment_switch(name), c.on) << c.text;
    }
    ::unsetenv(name);
}

TEST(Environment, EitherSpellingTheLowerFirstAndAnEmptyOneSkipped) {
    const struct {
        const char* lower;  // nullptr: unset
        const char* upper;
        std::string text;
    } cases[] = {
        {nullptr, nullptr, ""}, {"a", "B", "a"}, {"", "B", "B"}, {nullptr, "B", "B"}, {"a", nullptr, "a"},
    };
    for (const auto& c : cases) {
        for (auto [name, value] :
             {std::pair{"corvane_either_test", c.lower}, std::pair{"CORVANE_EITHER_TEST", c.upper}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        EXPECT_EQ(environment_text("corvane_either_test", "CORVANE_EITHER_TEST"), c.text);
    }
    ::unsetenv("corvane_either_test");
    ::unsetenv("CORVANE_EITHER_TEST");
}

}  // namespace
}  // namespace corvane
