// A script under test: one effect's VariableTable and ScriptProgram, the
// messages it shows, and readers for its variables.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/message.h"
#include "script/evaluator.h"
#include "script/parser.h"
#include "script/value.h"

namespace script_test {

struct Message {
    std::string caption;
    std::string text;
};

// Copying is deleted because the message hook captures this; the destructor clears the hook so no
// message is appended to a destroyed harness.
class ScriptHarness {
public:
    ScriptHarness() {
        program.effectName = "test.fx";
        platform::setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.push_back({caption, text});
        });
    }
    ~ScriptHarness() { platform::setMessageHook(nullptr); }
    ScriptHarness(const ScriptHarness&) = delete;
    ScriptHarness& operator=(const ScriptHarness&) = delete;

    // The input names are passed to the parser, so set inNames before calling parse or load.
    bool parse(std::string_view text) { return parseScript(program, table, text, inNames); }
    bool run() { return runScript(program); }

    // Parses and runs once; fails the test when either reports an error.
    void load(std::string_view text) {
        // An ASSERT in a void method returns only from load, so a failed parse stops before run,
        // but the caller's test body carries on.
        ASSERT_TRUE(parse(text)) << lastMessage();
        ASSERT_TRUE(run()) << lastMessage();
    }

    Variable& variable(std::string_view name) {
        Variable* found = findVariable(table, name);
        // A missing name records a non-fatal failure and hands back one shared static Variable, so
        // callers keep going and read the sentinels below.
        if (!found) {
            ADD_FAILURE() << "no variable " << name;
            static Variable none;
            return none;
        }
        return *found;
    }

    // Component k of element i of a float/vector variable.
    float f(std::string_view name, int i = 0, int k = 0) {
        Variable& v = variable(name);
        // Element i, component k sits at i * stride + k; with stride 3, i = 2 and k = 1 this reads
        // floats[7]. The value -12345 marks a variable without float storage.
        return v.floats ? v.floats[i * v.stride + k] : -12345.0f;
    }
    int32_t i(std::string_view name, int i = 0) {
        Variable& v = variable(name);
        return v.ints ? v.ints[i] : -12345;
    }
    std::vector<float> vec(std::string_view name, int i = 0) {
        Variable& v = variable(name);
        if (!v.floats) return {};
        // Copies exactly stride floats from element i; a variable without float storage gives an
        // empty vector.
        return std::vector<float>(v.floats + i * v.stride, v.floats + (i + 1) * v.stride);
    }

    std::string lastMessage() const { return messages.empty() ? std::string("(no message)") : messages.back().text; }

    VariableTable table;
    ScriptProgram program;
    std::vector<std::string> inNames;
    std::vector<Message> messages;
};

}  // namespace script_test
