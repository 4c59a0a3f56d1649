/*
 * Runs a compiled ScriptProgram by walking its statement tree. An expression's terms are folded
 * into a ScriptValue accumulator, which is then stored into the statement's target Variable.
 * runScript makes one Runner per call: runBlock drives the statements, evaluate folds the terms,
 * test compares a condition's operands and store writes the result. The only state shared across
 * the recursion is failedAt. report sets it, and runBlock checks it after each expression and
 * unwinds with false.
 */
#include "script/evaluator.h"

#include <string>

#include "platform/format_text.h"
#include "platform/message.h"

namespace {

// Components a broadcast value reaches for a target type: x for none, int
// and float; the vector's components; nothing for the list types.
int lanesFor(ValueType type) {
    switch (type) {
    case ValueType::None:
    case ValueType::Int:
    case ValueType::Float: return 1;
    case ValueType::Vec2: return 2;
    case ValueType::Vec3: return 3;
    case ValueType::Vec4: return 4;
    // Curve, texture and the other list types get 0 lanes, so broadcast leaves the accumulator as
    // it was.
    default: return 0;
    }
}

// Applies one scalar to the first `lanes` components by falling through from w down to x. For
// example, lanes 3, Multiply and v 2 double z, y and x and keep w. Any other lane count changes
// nothing.
void broadcast(ScriptValue& value, int lanes, float v, Operator op) {
    switch (lanes) {
    case 4: value.w = applyOperator(value.w, v, op); [[fallthrough]];
    case 3: value.z = applyOperator(value.z, v, op); [[fallthrough]];
    case 2: value.y = applyOperator(value.y, v, op); [[fallthrough]];
    case 1: value.x = applyOperator(value.x, v, op); break;
    default: break;
    }
}

// The subscript a term or statement uses: the first element of its
// subscript variable (int, or float truncated) or the constant.
int32_t subscriptOf(int32_t constant, const Variable* subscriptVariable) {
    if (!subscriptVariable) return constant;
    if (subscriptVariable->type == ValueType::Int) return subscriptVariable->ints[0];
    if (subscriptVariable->type == ValueType::Float) return truncToInt(subscriptVariable->floats[0]);
    // A subscript variable of any other type falls back to the constant.
    return constant;
}

// Carries the program, for the effect name in messages, and the first failing statement through
// the recursive calls of one run.
struct Runner {
    ScriptProgram& program;
    const Statement* failedAt = nullptr;  // set with the message shown

    void evaluate(const std::vector<Term>& terms, int lanes, ScriptValue& value, const Statement& statement);
    bool test(const Statement& condition) const;
    bool runBlock(const Statement& block);
    void store(const Statement& statement, const ScriptValue& value) const;
    void report(const Statement& statement, const std::string& text);
};

// The message is shown at once. Because evaluate tests failedAt before reporting, a second
// built-in error in the same run shows nothing more.
void Runner::report(const Statement& statement, const std::string& text) {
    platform::showMessage(kScriptErrorCaption, text, platform::MessageIcon::Error);
    failedAt = &statement;
}

// The caller passes the accumulator: a fresh one for statements, groups and arguments. op carries
// the last operator seen to the next value term, so "a - 2 * b" computes ((0 + a) - 2) * b.
void Runner::evaluate(const std::vector<Term>& terms, int lanes, ScriptValue& value, const Statement& statement) {
    Operator op = Operator::Add;
    for (const Term& term : terms) {
        switch (term.kind) {
        case TermKind::Operator: op = term.op; break;
        case TermKind::Constant: broadcast(value, lanes, term.constant, op); break;
        case TermKind::Variable: {
            Variable& variable = *term.variable;
            // The last variable term read becomes the value's source, whatever its type.
            value.source = &variable;
            const int32_t index = subscriptOf(term.subscript, term.subscriptVariable);
            switch (variable.type) {
            case ValueType::Int:
                // Int elements are converted to float before broadcasting, so the accumulator
                // holds floats throughout.
                broadcast(value, lanes, static_cast<float>(variable.ints[elementOffset(variable, index)]), op);
                break;
            case ValueType::Float: broadcast(value, lanes, variable.floats[elementOffset(variable, index)], op); break;
            case ValueType::Vec2:
            case ValueType::Vec3:
            case ValueType::Vec4: {
                // A vector element's components are consecutive floats from its offset. They
                // combine one to one even when the target has fewer lanes, and store then writes
                // only the lanes its target type has.
                const float* e = variable.floats + elementOffset(variable, index);
                value.x = applyOperator(value.x, e[0], op);
                value.y = applyOperator(value.y, e[1], op);
                if (variable.type == ValueType::Vec2) break;
                value.z = applyOperator(value.z, e[2], op);
                if (variable.type == ValueType::Vec3) break;
                value.w = applyOperator(value.w, e[3], op);
                break;
            }
            case ValueType::Curve:
                // A curve term computes nothing. It sets the variable's index to the chosen entry
                // (0 when the list is empty) and leaves the accumulator unchanged.
                variable.index = variable.count > 0 ? static_cast<int32_t>(elementOffset(variable, index)) : 0;
                break;
            default: break;
            }
            break;
        }
        case TermKind::Group: {
            ScriptValue group;
            evaluate(term.group->terms, lanes, group, statement);
            // A group uses its own accumulator and contributes only its x. So "(v)" with a vec3 v
            // adds v.x to every lane of a vec3 target.
            broadcast(value, lanes, group.x, op);
            break;
        }
        case TermKind::Call: {
            // Each argument gets its own accumulator. Slots past arguments.size() stay default, as
            // for randf and randfs, whose arguments the parser drops.
            ScriptValue args[kMaxBuiltinArguments];
            const std::vector<Statement>& arguments = term.call->arguments;
            for (size_t i = 0; i < arguments.size(); ++i) evaluate(arguments[i].terms, lanes, args[i], statement);
            const Builtin function = term.call->function;
            // A non-null return from applyBuiltin describes what the first argument needed; only
            // the first such failure of a run is reported.
            if (const char* need = applyBuiltin(function, value, args, op); need && !failedAt)
                report(statement,
                       platform::formatText(kBuiltinArgumentMessage, program.effectName.c_str(), statement.line,
                                            kBuiltins[static_cast<int>(function)].name, need));
            break;
        }
        }
    }
}

bool Runner::test(const Statement& condition) const {
    // The element an expression would read, so a component alias such as
    // p.y[2] means the same in a condition; only int and float operands have a value.
    const auto operand = [](const Variable& variable, int32_t index) -> float {
        if (variable.type != ValueType::Int && variable.type != ValueType::Float) return 0.0f;
        const uint32_t position = elementOffset(variable, index);
        if (variable.type == ValueType::Int) return static_cast<float>(variable.ints[position]);
        return variable.floats[position];
    };
    // A numeric operand is a one-element float variable made by the parser, so both sides go
    // through the same lookup.
    const float left = operand(*condition.left, subscriptOf(condition.leftSubscript, condition.leftSubscriptVariable));
    const float right =
        operand(*condition.right, subscriptOf(condition.rightSubscript, condition.rightSubscriptVariable));
    switch (condition.compare) {
    case CompareType::Equal: return left == right;
    case CompareType::Less: return left < right;
    case CompareType::LessOrEqual: return left <= right;
    case CompareType::Greater: return left > right;
    case CompareType::GreaterOrEqual: return left >= right;
    case CompareType::NotEqual: return left != right;
    }
    // Reached only for a compare value outside the six cases; such a condition counts as false.
    return false;
}

// Writes from the element position by falling through: a vec3 target gets z, y and x at
// position+2, +1 and +0. List-type targets store nothing.
void Runner::store(const Statement& statement, const ScriptValue& value) const {
    Variable& target = *statement.target;
    const uint32_t position =
        elementOffset(target, subscriptOf(statement.targetSubscript, statement.targetSubscriptVariable));
    switch (statement.targetType) {
    // Truncation goes toward zero: 2.9 stores 2 and -2.9 stores -2.
    case ValueType::Int: target.ints[position] = truncToInt(value.x); break;
    case ValueType::Vec4: target.floats[position + 3] = value.w; [[fallthrough]];
    case ValueType::Vec3: target.floats[position + 2] = value.z; [[fallthrough]];
    case ValueType::Vec2: target.floats[position + 1] = value.y; [[fallthrough]];
    case ValueType::Float: target.floats[position] = value.x; break;
    default: break;
    }
}

bool Runner::runBlock(const Statement& block) {
    for (const std::unique_ptr<Statement>& child : block.children) {
        const Statement& statement = *child;
        if (statement.kind == StatementKind::Expression) {
            ScriptValue value;
            evaluate(statement.terms, lanesFor(statement.targetType), value, statement);
            if (failedAt) return false;
            // A statement without a target, such as a bare built-in call, runs for its effect and
            // its value is dropped.
            if (statement.target) store(statement, value);
            continue;
        }
        // If and while share this loop. An if breaks after its first pass, so its block runs at
        // most once; a while repeats as long as test holds.
        int passes = 0;
        while (test(statement)) {
            // A loop may finish on its own at its last allowed pass; only a further one is refused.
            if (passes == kMaxWhilePasses) {
                // With kMaxWhilePasses at 10000000, a loop may complete 10000000 passes; a
                // condition still true at the next test fails the run.
                report(statement,
                       platform::formatText(kEndlessLoopMessage, program.effectName.c_str(), statement.line, passes));
                return false;
            }
            // A failure inside the nested block unwinds every enclosing level, and no further
            // statements run.
            if (!runBlock(statement)) return false;
            if (statement.kind == StatementKind::If) break;
            ++passes;
        }
    }
    return true;
}

}  // namespace

// A fresh Runner per call, so failedAt from one run never carries into a later one.
bool runScript(ScriptProgram& program, const Statement* block) {
    Runner runner{program};
    return runner.runBlock(block ? *block : program.root);
}
