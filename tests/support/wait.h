#pragma once
// The one way a test waits: for a condition, until a deadline. When the deadline passes
// the result says what was waited for and how long, for the assertion that holds it:
//
//     ASSERT_TRUE(WaitUntil("the editor to connect DW-6000 in", [&] { return ...; }));
//
// Where the process has a Qt application its event loop runs between the checks, so that
// notices posted to this thread reach their targets meanwhile; elsewhere the thread
// sleeps. Either way the processor is left to the threads that do the work; a check that
// costs much is made less often, every `between`.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

testing::AssertionResult
WaitUntil(const std::string& what, const std::function<bool()>& done,
          std::chrono::milliseconds patience = std::chrono::seconds(10),
          std::chrono::milliseconds between = std::chrono::milliseconds(10));

// For a message sent on a link just made: sends (send()) until what it waits for is done,
// a second apart, five times at most. PipeWire makes a link live some periods after it
// was made, and what goes out on it before is lost. The test then holds what arrived to
// what is right, a message that came more than once included.
testing::AssertionResult SendUntil(const std::string& what, const std::function<void()>& send,
                                   const std::function<bool()>& done);

// Lets the notices posted to this thread so far reach their targets: for a test that then
// checks that something did not happen.
void Settle();
