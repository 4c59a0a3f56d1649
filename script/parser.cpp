// Index of this file:
// [SECTION] Characters and numbers
// [SECTION] Chunk parser: scanners and errors
// [SECTION] Expressions
// [SECTION] Initialisers
// [SECTION] Statement forms
// [SECTION] Public entry points

#include "script/parser.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>

#include "gfx/texture.h"
#include "platform/format_text.h"
#include "platform/message.h"

namespace {

// [SECTION] Characters and numbers

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isWordChar(char c) {
    // The dot is a word character, so "p.y" and "1.5" each scan as a single word.
    return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
}

// Used by parseChunk to treat a chunk of only whitespace as empty.
bool isBlankChunkChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Characters the statement scanner stops at (besides word characters).
bool isStatementStop(char c) {
    switch (c) {
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case ';':
    case '=':
    case '{':
    case '}': return true;
    default: return isWordChar(c);
    }
}

// Characters the expression scanner stops at (besides word characters).
bool isExpressionStop(char c) {
    // Unlike the statement stops, '=', '{' and '}' are skipped here, while '"' stops so that a
    // string literal can start a token.
    switch (c) {
    case '"':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case ';': return true;
    default: return isWordChar(c);
    }
}

// Reads the longest prefix of word that is a decimal number (digits, an
// optional fraction, an optional exponent), as strtof would in the "C"
// locale: "2x" is 2, "1e3" 1000, ".5" 0.5. False when no prefix is one.
bool readNumber(std::string_view word, float& value) {
    // A leading sign is not read here: "-3" has no digit at its start, so the minus arrives as a
    // separate operator token.
    size_t i = 0;
    while (i < word.size() && isDigit(word[i])) ++i;
    size_t digits = i;
    if (i < word.size() && word[i] == '.') {
        const size_t fractionStart = ++i;
        while (i < word.size() && isDigit(word[i])) ++i;
        digits += i - fractionStart;
    }
    // A lone "." has no digits, so it is not a number and is looked up as a name.
    if (digits == 0) return false;
    size_t end = i;
    // An exponent counts only when a digit follows the e directly: "2e" yields 2.
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        size_t j = i + 1;
        if (j < word.size() && isDigit(word[j])) {
            while (j < word.size() && isDigit(word[j])) ++j;
            end = j;
        }
    }
    // Created once and reused. The "C" locale keeps '.' as the decimal point whatever the process
    // locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // Only the checked prefix is converted, so "0x10" yields 0 rather than strtof's hexadecimal
    // reading.
    const std::string prefix(word.substr(0, end));
    value = strtof_l(prefix.c_str(), nullptr, cLocale);
    return true;
}

// Removes "//" comments up to (not including) the end of their line.
std::string removeComments(std::string_view chunk) {
    std::string text;
    text.reserve(chunk.size());
    for (size_t i = 0; i < chunk.size(); ++i) {
        // The comment is skipped up to the newline, which is then appended, so the chunk's line
        // breaks survive.
        if (chunk[i] == '/' && i + 1 < chunk.size() && chunk[i + 1] == '/') {
            while (i < chunk.size() && chunk[i] != '\n') ++i;
            // A comment at the chunk's end has no newline; leaving the loop here avoids reading
            // past the end.
            if (i == chunk.size()) break;
        }
        text += chunk[i];
    }
    return text;
}

// [SECTION] Chunk parser: scanners and errors

// Shows the message built from format (line, column, chunk, word), naming
// the effect file when the program has one; returns false for the caller
// to pass on.
bool showParseError(const ScriptProgram& program, const char* format, int line, int column, const std::string& chunk,
                    std::string_view word) {
    // Copied so that formatText receives a terminated C string.
    const std::string wordText(word);
    std::string message = platform::formatText(format, line, column, chunk.c_str(), wordText.c_str());
    // The effect-file suffix and name are appended only when the program has a name.
    if (!program.effectName.empty()) message += kEffectFileSuffix + program.effectName;
    platform::showMessage(kScriptErrorCaption, message, platform::MessageIcon::Error);
    return false;
}

enum class TokenKind { Word, OpenBrace, CloseBrace, Quote, Operator };

// A Word token views ChunkParser::text, so it is valid only while that parser lives.
struct Token {
    TokenKind kind = TokenKind::Word;
    std::string_view word;  // Word: possibly empty (at ";" or the chunk's end)
    Operator op = Operator::Add;
};

// One parser per chunk. text is the chunk without comments, and the cursor moves forward except
// where a statement restarts at 0 or jumps past its '='. Names are looked up and created in table,
// and new statements hang under program.currentBlock.
struct ChunkParser {
    ScriptProgram& program;
    VariableTable& table;
    const std::vector<std::string>& inNames;
    std::string text;  // the chunk after comment removal
    size_t cursor = 0;

    bool atEnd() const { return cursor >= text.size(); }
    // ";" or the end of the chunk: where statements and list initialisers stop.
    bool atStatementEnd() const { return atEnd() || text[cursor] == ';'; }
    bool at(char c) const { return !atEnd() && text[cursor] == c; }

    // Skips what is neither a word character nor a statement stop, then
    // reads one word (possibly empty). Stops are not consumed.
    std::string_view scanStatementWord() {
        while (!atEnd() && !isStatementStop(text[cursor])) ++cursor;
        const size_t start = cursor;
        while (!atEnd() && isWordChar(text[cursor])) ++cursor;
        return std::string_view(text).substr(start, cursor - start);
    }

    // Skips what is neither a word character nor an expression stop, then
    // returns a word or consumes one single-character token. At ";" or the
    // end of the chunk it returns an empty word and consumes nothing.
    Token scanExpressionToken() {
        while (!atEnd() && !isExpressionStop(text[cursor])) ++cursor;
        Token token;
        if (atEnd() || text[cursor] == ';') return token;
        const char c = text[cursor];
        if (isWordChar(c)) {
            const size_t start = cursor;
            while (!atEnd() && isWordChar(text[cursor])) ++cursor;
            token.word = std::string_view(text).substr(start, cursor - start);
            return token;
        }
        // Any other stop character is consumed as a one-character token.
        ++cursor;
        switch (c) {
        case '(': token.kind = TokenKind::OpenBrace; break;
        case ')': token.kind = TokenKind::CloseBrace; break;
        case '"': token.kind = TokenKind::Quote; break;
        default:
            token.kind = TokenKind::Operator;
            // Only '+', '-', '*' and '/' reach this branch, so Divide stands for '/' alone.
            token.op = c == '+'   ? Operator::Add
                       : c == '-' ? Operator::Subtract
                       : c == '*' ? Operator::Multiply
                                  : Operator::Divide;
            break;
        }
        return token;
    }

    // After an opening quote: the text up to the next quote (consumed) or
    // ";" (not consumed).
    std::string_view readStringLiteral() {
        const size_t start = cursor;
        while (!atEnd() && text[cursor] != '"' && text[cursor] != ';') ++cursor;
        const std::string_view literal = std::string_view(text).substr(start, cursor - start);
        // An unterminated literal ends at ";", which stays unconsumed for atStatementEnd to see.
        if (at('"')) ++cursor;
        return literal;
    }

    // Only spaces are passed, not tabs or newlines.
    void skipBlanks() {
        while (at(' ')) ++cursor;
    }

    // Moves past the next "]", stopping at ";".
    void skipPastClosingBracket() {
        while (!atStatementEnd() && text[cursor] != ']') ++cursor;
        if (at(']')) ++cursor;
    }

    // Position of the next "=" before ";", or npos.
    size_t findEquals() const {
        // parseScript ends every chunk at its first ';', so this finds the current statement's own
        // '='.
        for (size_t i = cursor; i < text.size() && text[i] != ';'; ++i)
            if (text[i] == '=') return i;
        return std::string::npos;
    }

    // Shows the message built from format (line, column, chunk, word) and
    // returns false for the caller to pass on.
    bool fail(const char* format, std::string_view word = {}, size_t column = std::string::npos) const {
        // Without a column, the message points at the cursor, where scanning stopped.
        const int col = static_cast<int>(column == std::string::npos ? cursor : column);
        return showParseError(program, format, program.lineNumber, col, text, word);
    }

    // "[" word "]" after a name: a number gives the constant subscript, a
    // variable the subscript variable.
    bool readSubscript(int32_t& subscript, Variable*& subscriptVariable) {
        // Called at '['. The statement scanner passes the '[' because it is not a stop.
        const std::string_view word = scanStatementWord();
        float number = 0.0f;
        if (readNumber(word, number)) {
            // A fractional constant subscript is truncated: [1.7] means element 1.
            subscript = truncToInt(number);
        } else if (Variable* variable = findVariable(table, word)) {
            subscriptVariable = variable;
        } else {
            return fail(kInvalidSubscriptMessage, word);
        }
        // Anything between the word and ']' is passed over without being read.
        skipPastClosingBracket();
        return true;
    }

    bool parseExpression(Statement& into, int depth, bool moreArguments);
    bool parseCall(Statement& into, Builtin function, std::string_view name, int depth);
    bool parseInitialiser(Variable& target, int32_t subscript, Variable* subscriptVariable);
    bool parseTextureInitialiser(Variable& target);
    bool parseDeclaration(std::string_view typeWord, ValueType type);
    bool parseAssignment(std::string_view name);
    bool parseCondition(std::string_view keyword, StatementKind kind);
    ScriptProgram::OpenBlock openBlockAt(size_t position) const;
    bool readConditionOperand(Variable*& operand, int32_t& subscript, Variable*& subscriptVariable);
    bool parse();
};

// [SECTION] Expressions

bool ChunkParser::parseExpression(Statement& into, int depth, bool moreArguments) {
    // Kept so that a missing ')' message points at where this group or argument began.
    const size_t start = cursor;
    // Each group and call argument adds one level. Beyond kMaxNestingDepth the expression is
    // refused before any scanning.
    if (depth > kMaxNestingDepth) return fail(kNestedTooDeepMessage);
    for (;;) {
        const Token token = scanExpressionToken();
        switch (token.kind) {
        case TokenKind::OpenBrace: {
            Term term;
            term.kind = TermKind::Group;
            term.group = std::make_unique<Statement>();
            if (!parseExpression(*term.group, depth + 1, false)) return false;
            into.terms.push_back(std::move(term));
            break;
        }
        // A ')' closes a group or a call's last argument. At depth 0 it has no opener; while a
        // call still expects arguments, it means too few were given.
        case TokenKind::CloseBrace:
            if (depth == 0) return fail(kUnexpectedBraceCloseMessage);
            if (!moreArguments) return true;
            return fail(kWrongParameterCountMessage);
        case TokenKind::Operator: {
            Term term;
            term.kind = TermKind::Operator;
            term.op = token.op;
            into.terms.push_back(std::move(term));
            break;
        }
        // A quote inside an expression is passed over, and the text after it scans as ordinary
        // tokens.
        case TokenKind::Quote: break;
        case TokenKind::Word: {
            // Built-in names are tried first, so no variable can shadow one; parseDeclaration also
            // refuses such names.
            if (const int builtin = findBuiltin(token.word); builtin >= 0) {
                if (!parseCall(into, static_cast<Builtin>(builtin), token.word, depth)) return false;
                break;
            }
            Term term;
            // A word that starts like a number is a constant: "2x" is 2, never a variable.
            if (readNumber(token.word, term.constant)) {
                term.kind = TermKind::Constant;
            } else {
                term.kind = TermKind::Variable;
                term.variable = findVariable(table, token.word);
                if (!term.variable) return fail(kVariableNotFoundMessage, token.word);
                // A subscript counts only when '[' follows the name directly, with no blank
                // between.
                if (at('[') && !readSubscript(term.subscript, term.subscriptVariable)) return false;
            }
            into.terms.push_back(std::move(term));
            break;
        }
        }
        // Further blanks are left for the next token scan to pass over.
        if (at(' ')) ++cursor;  // exactly one blank
        // At ';' or the chunk's end, only the outermost level may finish. A group or argument that
        // reaches it lacks its ')'.
        if (atStatementEnd()) {
            if (depth == 0) return true;
            return fail(kNoBraceCloseMessage, {}, start);
        }
        // A comma is seen only right after a term and at most one blank; anywhere else the token
        // scanner skips it like any other non-stop character. Here it ends one call argument, and
        // parseCall reads the next one.
        if (at(',')) {
            if (!moreArguments) return fail(kUnexpectedCommaMessage);
            ++cursor;
            return true;
        }
    }
}

bool ChunkParser::parseCall(Statement& into, Builtin function, std::string_view name, int depth) {
    // The built-in's name must be followed by '('. Characters that are neither stops nor word
    // characters may sit between them.
    if (scanExpressionToken().kind != TokenKind::OpenBrace) return fail(kNoBraceOpenMessage, name);
    Term term;
    term.kind = TermKind::Call;
    term.call = std::make_unique<BuiltinCall>();
    term.call->function = function;
    // randf and randfs take one argument for the syntax only.
    const bool keepArguments = function != Builtin::Randf && function != Builtin::Randfs;
    // Exactly argumentCount arguments are read. Each one but the last must end at a comma, and the
    // last must end at ')'.
    const int count = kBuiltins[static_cast<int>(function)].argumentCount;
    for (int i = 0; i < count; ++i) {
        Statement argument;
        if (!parseExpression(argument, depth + 1, i < count - 1)) return false;
        // For randf and randfs the parsed arguments are dropped here, so the evaluator sees an
        // empty argument list.
        if (keepArguments) term.call->arguments.push_back(std::move(argument));
    }
    into.terms.push_back(std::move(term));
    return true;
}

// [SECTION] Initialisers

bool ChunkParser::parseInitialiser(Variable& target, int32_t subscript, Variable* subscriptVariable) {
    // A numeric target becomes a statement evaluated on every run. Every other type is set up now,
    // once, while parsing.
    if (isNumericType(target.type)) {
        auto statement = std::make_unique<Statement>();
        statement->targetType = target.type;
        statement->target = &target;
        statement->targetSubscript = subscript;
        statement->targetSubscriptVariable = subscriptVariable;
        // The statement joins the innermost open block, so an assignment inside an if or while
        // runs only when that block runs.
        statement->parent = program.currentBlock;
        statement->line = program.lineNumber;
        if (!parseExpression(*statement, 0, false)) return false;
        program.currentBlock->children.push_back(std::move(statement));
        return true;
    }
    if (target.type == ValueType::Texture) return parseTextureInitialiser(target);
    // curve, string, mesh, material: every string literal up to ";".
    while (!atStatementEnd()) {
        // Tokens other than quotes are passed over, so commas and words around the literals are
        // ignored.
        if (scanExpressionToken().kind != TokenKind::Quote) continue;
        const std::string_view literal = readStringLiteral();
        switch (target.type) {
        case ValueType::Curve: appendCurve(target, literal); break;
        case ValueType::String: setString(target, literal); break;
        case ValueType::Mesh: appendMesh(target, literal); break;
        case ValueType::Material: appendMaterial(target, literal); break;
        default: break;
        }
    }
    return true;
}

// Reads textureLoad(file, name, bump, saturation), textureMake(name, width, height) and plain name
// literals, mixed in any order up to ';'. Each completed call or plain literal appends one texture
// name, and commas count the argument position.
bool ChunkParser::parseTextureInitialiser(Variable& target) {
    enum class Mode { None, Load, Make };
    struct Call {
        std::string file, name;
        int bump = 0;
        float saturation = 1.0f;
        int width = 0, height = 0;
    };
    Mode mode = Mode::None;
    int argument = 0;
    Call call;
    while (!atStatementEnd()) {
        const Token token = scanExpressionToken();
        switch (token.kind) {
        case TokenKind::Word: {
            float number = 0.0f;
            const bool isNumber = readNumber(token.word, number);
            if (token.word == "textureLoad" || token.word == "textureMake") {
                mode = token.word == "textureLoad" ? Mode::Load : Mode::Make;
                argument = 0;
                call = Call{};
            } else if (mode == Mode::Load && argument == 2) {
                // A non-numeric bump word counts as 1; an omitted bump stays 0.
                call.bump = isNumber ? truncToInt(number) : 1;
            } else if (mode == Mode::Load && argument == 3) {
                call.saturation = isNumber ? number : 1.0f;
            } else if (mode == Mode::Make && argument == 1) {
                call.width = isNumber ? truncToInt(number) : 0;
            } else if (mode == Mode::Make && argument == 2) {
                call.height = isNumber ? truncToInt(number) : 0;
            }
            break;
        }
        // '(' restarts argument counting for the call just named.
        case TokenKind::OpenBrace: argument = 0; break;
        case TokenKind::CloseBrace:
            if (mode == Mode::Load) {
                // Without a name argument, the texture is registered under its file name.
                const std::string& name = call.name.empty() ? call.file : call.name;
                appendTextureName(target, name);
                // A file name containing ".png" anywhere goes to the PNG loader; any other goes to
                // the JPEG loader, which takes no saturation.
                if (call.file.find(".png") != std::string::npos)
                    textureFromPng(call.bump != 0, name, call.file, call.saturation);
                else
                    textureFromJpeg(call.bump != 0, name, call.file);
            } else if (mode == Mode::Make) {
                appendTextureName(target, call.name);
                textureCreate(false, call.width, call.name, call.height, nullptr, GL_RGBA);
            }
            mode = Mode::None;  // one call, one texture
            break;
        case TokenKind::Quote: {
            const std::string_view literal = readStringLiteral();
            if (mode == Mode::Load && argument == 0) {
                call.file = literal;
            } else if (mode == Mode::Load && argument == 1) {
                call.name = literal;
            } else if (mode == Mode::Make && argument == 0) {
                call.name = literal;
            } else if (mode == Mode::None) {
                // Outside a call, "in0" to "in5" name the effect's inputs by position. An index
                // past inNames still appends an entry, with an empty name.
                const bool isInput =
                    literal.size() == 3 && literal.substr(0, 2) == "in" && literal[2] >= '0' && literal[2] <= '5';
                if (isInput) {
                    const size_t entry = static_cast<size_t>(literal[2] - '0');
                    appendTextureName(target, entry < inNames.size() ? std::string_view(inNames[entry]) : "");
                } else {
                    appendTextureName(target, literal);
                }
            }
            break;
        }
        case TokenKind::Operator: break;
        }
        // Blanks before a comma do not hide it.
        while (at(' ') || at('\t') || at('\n') || at('\r')) ++cursor;
        // Each comma advances the argument position. Commas are noticed only here, right after a
        // token.
        if (at(',')) ++argument;
    }
    return true;
}

// [SECTION] Statement forms

bool ChunkParser::parseDeclaration(std::string_view typeWord, ValueType type) {
    const std::string_view name = scanStatementWord();
    // The declared name may not be a type keyword or a built-in; the message names the type word.
    if (valueTypeFromKeyword(name) != ValueType::None || findBuiltin(name) >= 0)
        return fail(kNameExpectedMessage, typeWord);
    int32_t size = 1;
    if (at('[')) {
        const std::string_view sizeWord = scanStatementWord();
        // Checked before any conversion to int, which would fold huge, infinite
        // and NaN sizes into small ones.
        double requested = 1.0;
        float number = 0.0f;
        // The size is a number or the first element of an existing int or float variable, read
        // once at parse time. A variable of another type leaves the size at 1.
        if (readNumber(sizeWord, number)) {
            requested = number;
        } else if (const Variable* variable = findVariable(table, sizeWord)) {
            if (variable->type == ValueType::Int)
                requested = variable->ints[0];
            else if (variable->type == ValueType::Float)
                requested = variable->floats[0];
        } else {
            return fail(kInvalidSubscriptMessage, sizeWord);
        }
        skipPastClosingBracket();
        if (!std::isfinite(requested) || std::trunc(requested) > kMaxArraySize)
            return fail(kArraySizeMessage, sizeWord);
        // Sizes below 1, including negative ones, become 1; a size of 2.7 declares 2 elements.
        size = requested < 1.0 ? 1 : static_cast<int32_t>(requested);
    }
    Variable* variable = createVariable(table, name, type, size);
    // A null from createVariable is reported as a redefinition of the name.
    if (!variable) return fail(kRedefinitionMessage, name);
    const size_t equals = findEquals();
    if (equals == std::string::npos) return true;
    cursor = equals + 1;
    // A declaration's initialiser always targets element 0.
    return parseInitialiser(*variable, 0, nullptr);
}

// Also reached with an empty word when a chunk begins with a stop such as '-'. Without an '=' that
// does nothing.
bool ChunkParser::parseAssignment(std::string_view name) {
    int32_t subscript = 0;
    Variable* subscriptVariable = nullptr;
    if (at('[') && !readSubscript(subscript, subscriptVariable)) return false;
    const size_t equals = findEquals();
    if (equals == std::string::npos) return true;  // a lone word: nothing to do
    // The subscript is read before the target is looked up, so a bad subscript is reported first,
    // and an unknown target only when an '=' follows.
    Variable* target = findVariable(table, name);
    if (!target) return fail(kUndefinedParameterMessage, name);
    cursor = equals + 1;
    return parseInitialiser(*target, subscript, subscriptVariable);
}

bool ChunkParser::readConditionOperand(Variable*& operand, int32_t& subscript, Variable*& subscriptVariable) {
    const std::string_view word = scanStatementWord();
    float number = 0.0f;
    if (readNumber(word, number)) {
        // A numeric operand becomes a float constant held in program.constants, so test reads both
        // sides the same way.
        Variable& constant = program.constants.emplace_back();
        constant.type = ValueType::Float;
        constant.count = 1;
        constant.floatStorage.assign(1, number);
        constant.floats = constant.floatStorage.data();
        operand = &constant;
        return true;
    }
    operand = findVariable(table, word);
    if (!operand) return fail(kVariableNotFoundMessage, word);
    if (at('[')) return readSubscript(subscript, subscriptVariable);
    return true;
}

ScriptProgram::OpenBlock ChunkParser::openBlockAt(size_t position) const {
    ScriptProgram::OpenBlock open;
    int32_t linesAfter = 0;
    for (size_t i = position; i < text.size(); ++i)
        if (text[i] == '\n') ++linesAfter;
    open.line = program.lineNumber - linesAfter;
    const size_t lineStart = text.rfind('\n', position);
    open.column = static_cast<int32_t>(position - (lineStart == std::string::npos ? 0 : lineStart + 1)) + 1;
    // The whole chunk without comments is kept as the message's context.
    open.header = text;
    return open;
}

bool ChunkParser::parseCondition(std::string_view keyword, StatementKind kind) {
    // The keyword has just been scanned, so it ends at the cursor.
    const size_t keywordAt = cursor - keyword.size();
    if (scanExpressionToken().kind != TokenKind::OpenBrace) return fail(kExpectedOpeningBraceMessage, keyword);
    auto statement = std::make_unique<Statement>();
    statement->kind = kind;
    statement->line = program.lineNumber;
    if (!readConditionOperand(statement->left, statement->leftSubscript, statement->leftSubscriptVariable))
        return false;
    skipBlanks();
    struct CompareWord {
        const char* text;
        CompareType type;
    };
    // Two-character forms first.
    static constexpr CompareWord kCompares[] = {
        {"==", CompareType::Equal},    {"<=", CompareType::LessOrEqual}, {">=", CompareType::GreaterOrEqual},
        {"!=", CompareType::NotEqual}, {"<", CompareType::Less},         {">", CompareType::Greater},
    };
    // Trying the two-character forms first keeps "<=" from being read as "<" with "=" left over.
    bool found = false;
    for (const CompareWord& compare : kCompares) {
        const std::string_view word = compare.text;
        if (std::string_view(text).substr(cursor, word.size()) == word) {
            statement->compare = compare.type;
            cursor += word.size();
            found = true;
            break;
        }
    }
    if (!found) return fail(kInvalidCompareMessage, keyword);
    skipBlanks();
    if (!readConditionOperand(statement->right, statement->rightSubscript, statement->rightSubscriptVariable))
        return false;
    if (scanExpressionToken().kind != TokenKind::CloseBrace) return fail(kExpectedBraceCloseMessage, keyword);
    int depth = 0;
    // Counts the enclosing blocks up to the root; opening a block at depth kMaxNestingDepth or
    // deeper is refused.
    for (const Statement* block = program.currentBlock; block->parent; block = block->parent) ++depth;
    if (depth >= kMaxNestingDepth) return fail(kNestedTooDeepMessage);
    statement->parent = program.currentBlock;
    Statement* block = statement.get();
    program.currentBlock->children.push_back(std::move(statement));
    // Later chunks go into this block until a '}' chunk closes it. openBlocks grows and shrinks in
    // step, so its last entry always describes currentBlock.
    program.currentBlock = block;
    program.openBlocks.push_back(openBlockAt(keywordAt));
    return true;
}

bool ChunkParser::parse() {
    const std::string_view word = scanStatementWord();
    if (word.empty()) {
        // A '{' not preceded by if or while is refused. A block's opener arrives in the same chunk
        // as its condition, which parseCondition reads without reaching the '{'.
        if (at('{')) return fail(kUnexpectedSectionOpenMessage);
        if (at('}')) {
            // A '}' at the root has no block to close.
            if (!program.currentBlock->parent) return fail(kUnexpectedSectionEndMessage);
            program.currentBlock = program.currentBlock->parent;
            program.openBlocks.pop_back();
            return true;
        }
        return parseAssignment(word);
    }
    if (const ValueType type = valueTypeFromKeyword(word); type != ValueType::None) return parseDeclaration(word, type);
    if (findBuiltin(word) >= 0) {
        // A statement that starts with a built-in is re-read from the chunk's start as an
        // expression without a target, whose value is dropped at run time.
        cursor = 0;
        auto statement = std::make_unique<Statement>();
        statement->parent = program.currentBlock;
        statement->line = program.lineNumber;
        if (!parseExpression(*statement, 0, false)) return false;
        program.currentBlock->children.push_back(std::move(statement));
        return true;
    }
    if (word == "if") return parseCondition(word, StatementKind::If);
    if (word == "while") return parseCondition(word, StatementKind::While);
    return parseAssignment(word);
}

}  // namespace

// [SECTION] Public entry points

bool parseChunk(ScriptProgram& program, VariableTable& table, std::string_view chunk,
                const std::vector<std::string>& inNames) {
    // Lines are counted over the raw chunk, comments included, before parsing, so messages report
    // the line where the chunk ends.
    for (const char c : chunk)
        if (c == '\n') ++program.lineNumber;
    ChunkParser parser{program, table, inNames, removeComments(chunk)};
    bool blank = true;
    for (const char c : parser.text) blank = blank && isBlankChunkChar(c);
    // A chunk holding only whitespace once comments are removed adds nothing.
    if (blank) return true;
    return parser.parse();
}

bool parseScript(ScriptProgram& program, VariableTable& table, std::string_view text,
                 const std::vector<std::string>& inNames) {
    size_t chunkStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A 0xFF byte ends a chunk without being part of it, while ';', '{' and '}' end a chunk
        // and stay as its last character.
        if (static_cast<unsigned char>(c) == 0xFF) {
            if (!parseChunk(program, table, text.substr(chunkStart, i - chunkStart), inNames)) return false;
            chunkStart = i + 1;
        } else if (c == ';' || c == '{' || c == '}') {
            if (!parseChunk(program, table, text.substr(chunkStart, i + 1 - chunkStart), inNames)) return false;
            chunkStart = i + 1;
        }
    }
    // An unclosed block is detected only after all chunks are parsed. The message points at the
    // innermost block still open, at the position openBlockAt recorded.
    if (program.openBlocks.empty()) return true;
    const ScriptProgram::OpenBlock& open = program.openBlocks.back();
    const char* keyword = program.currentBlock->kind == StatementKind::While ? "while" : "if";
    return showParseError(program, kUnclosedBlockMessage, open.line, open.column, open.header, keyword);
}
