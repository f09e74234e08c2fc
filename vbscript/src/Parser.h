#pragma once

// The parser: tokens to the statement tree of a Program, then the binding of
// names (Resolve.cpp). Throws ScriptError (compilation errors) with the
// position of the offending token.

#include "Ast.h"
#include "Lexer.h"

#include <string_view>

namespace vbscript {

std::unique_ptr<Program> compileProgram(std::string_view source);

class Parser {
public:
    explicit Parser(std::vector<Token> tokens);
    std::unique_ptr<Program> parse();

private:
    // ParseStmt.cpp
    void topLevel();
    void declaration(bool inClass, ClassDef* cls);
    void parseClass();
    void parseProc(Proc::Kind kind, bool isPublic, bool isDefault, ClassDef* cls);
    Block block(std::initializer_list<std::string_view> ends, int missing);
    StmtPtr statement();
    StmtPtr simpleStatement();
    StmtPtr ifStatement(const Token& start);
    StmtPtr selectStatement(const Token& start);
    StmtPtr forStatement(const Token& start);
    StmtPtr doStatement(const Token& start);
    StmtPtr whileStatement(const Token& start);
    StmtPtr dimStatement(const Token& start, SK kind);
    StmtPtr constStatement(const Token& start);
    StmtPtr callOrAssign();
    void endOfStatement();

    // ParseExpr.cpp
    ExprPtr expression();
    ExprPtr binaryLevel(int level);
    ExprPtr unary();
    ExprPtr power();
    ExprPtr postfix();
    ExprPtr primary();
    std::vector<ExprPtr> argumentList(); // after '(' up to ')'
    ExprPtr nameExpr(const Token& t);

    const Token& peek(int ahead = 0) const;
    const Token& next();
    bool accept(std::string_view keyword);
    bool acceptPunct(std::string_view p);
    const Token& expectName();
    void expect(std::string_view keyword, int error);
    void expectPunct(std::string_view p, int error);
    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(int error, const Token& at) const;
    template <class T> std::unique_ptr<T> node(const Token& at)
    {
        auto n = std::make_unique<T>();
        n->line = at.line;
        n->col = at.col;
        return n;
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::unique_ptr<Program> program_;
    Proc* proc_ = nullptr; // the procedure being parsed
    int withDepth_ = 0;
    int singleLineIf_ = 0;
    int loopDepth_[2] = {0, 0}; // Do, For
};

// Resolve.cpp: binds names once the whole program is known.
void resolveProgram(Program& program);
bool isReservedName(std::string_view lower);

} // namespace vbscript
